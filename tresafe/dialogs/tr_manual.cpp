/*
 * Provides the manual window and the F1 lookup that opens it at the right section. The manual's
 * HTML is read once from a Qt resource when the window is built. A table maps widget object names,
 * with an optional required parent name, to anchors, and ManualSectionFor walks from the focus
 * widget up through its parents until one matches. ShowManual reuses a manual that is the focus
 * window itself or a direct child of it, and only otherwise creates one. An application-wide event
 * filter, installed once, turns a plain F1 press into a ShowManual call.
 */
#include "tr_manual.h"

#include "tl_msgbx.h"
#include "tr_dlgsettings.h"
#include "tr_placement.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Manual");
const QString kManualResource = QStringLiteral(":/manual/tresafe.html");

// Widgets (by object name) that have a section of their own; parent, where
// given, is the name the widget's parent must have (THtmlView is "hvKeys"
// everywhere, but only the one in the info area shows the start pages).
struct TSectionRule {
    const char* Name;
    const char* Parent;
    const char* Anchor;
};
const TSectionRule kRules[] = {
    {"wManual", nullptr, "handbuch"},
    {"wKeyProperties", nullptr, "schluessel"},
    {"wGeneratePassword", nullptr, "passwort-generieren"},
    {"wHealthReport", nullptr, "passwoerter-pruefen"},
    {"wOptions", nullptr, "einstellungen"},
    {"wNewTANList", nullptr, "neue-tan-liste"},
    {"wTanProperties", nullptr, "tan-eigenschaften"},
    {"wTanListBulkEdit", nullptr, "tans-erfassen"},
    {"wImportColumns", nullptr, "import"},
    {"wImportPreview", nullptr, "import"},
    {"wTaskbar", nullptr, "taskleiste"},
    {"stCategories", nullptr, "kategorien"},
    {"pnKeyList", nullptr, "schluesselliste"},
    {"TANListe", nullptr, "tan-listen"},
    {"hvKeys", "nbInfoArea", "startseiten"},
    {"wMain", nullptr, "hauptfenster"},
};
const char* const kPasswordPromptAnchor = "masterpasswort";

// Message boxes are matched by mode, not by name: modes from mmPassword to mmChangePassword
// inclusive give the password prompt's anchor, and any other mode gives empty, so ManualSectionFor
// goes on to the box's parent.
QString RuleAnchor(const QWidget* widget) {
    if (const auto* box = qobject_cast<const TwTvMessage*>(widget)) {
        if (box->Mode() >= mmPassword && box->Mode() <= mmChangePassword)
            return QLatin1String(kPasswordPromptAnchor);
        return {};
    }
    const QString name = widget->objectName();
    // Rules are tried in table order and the first match wins; a rule whose parent condition fails
    // lets later rules with the same name still match.
    for (const TSectionRule& rule : kRules) {
        if (name != QLatin1String(rule.Name))
            continue;
        // Example: an hvKeys whose parent is not nbInfoArea gets no anchor here, so the walk
        // continues upward, say to wMain and its anchor.
        if (rule.Parent &&
            (!widget->parentWidget() || widget->parentWidget()->objectName() != QLatin1String(rule.Parent)))
            continue;
        return QLatin1String(rule.Anchor);
    }
    return {};
}

// F1 in any window of the program.
class TManualKey : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on qApp, the filter sees every event of every object; anything other than a key
    // press on a widget passes through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only F1 alone, or F1 from the keypad, is taken; Shift+F1 and other combinations reach
        // the widget as usual.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Every widget on the way to the window sees the same press: answer the first only.
        if (key->isAutoRepeat())
            return true;
        // The focus widget is used rather than the watched object, because it decides the section;
        // the watched widget stands in only when nothing has the focus.
        QWidget* focus = QApplication::focusWidget();
        ShowManual(focus ? focus : static_cast<QWidget*>(watched));
        return true;
    }
};

} // namespace

TwManual::TwManual(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("wManual"));
    setWindowTitle(QStringLiteral("Handbuch"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // Closing destroys the window, so a later ShowManual builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);

    hvManual = new QTextBrowser(this);
    hvManual->setObjectName(QStringLiteral("hvManual"));
    hvManual->setAccessibleName(QStringLiteral("Handbuch"));
    // The manual's own links lead to its sections; it has no others.
    hvManual->setOpenLinks(true);
    hvManual->setOpenExternalLinks(false);
    QFile file(kManualResource);
    // If the resource cannot be read, FHtml stays empty, the browser is blank and HasSection is
    // false for every anchor.
    if (file.open(QIODevice::ReadOnly))
        FHtml = QString::fromUtf8(file.readAll());
    hvManual->setHtml(FHtml);

    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("btClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(hvManual, 1);
    layout->addLayout(buttons);
    // The default size is 90 average characters by 36 lines in the browser's font.
    const int lineHeight = hvManual->fontMetrics().lineSpacing();
    RestoreDialogSize(this, kSection,
                      QSize(hvManual->fontMetrics().averageCharWidth() * 90, lineHeight * 36));
}

bool TwManual::HasSection(const QString& anchor) const {
    // A plain text search of the raw HTML: an anchor written in any other form, such as with other
    // quotes or attributes, counts as missing.
    return !anchor.isEmpty() && FHtml.contains(QStringLiteral("<a name=\"%1\">").arg(anchor));
}

void TwManual::ShowSection(const QString& anchor) {
    // An unknown anchor is kept as empty, so Section() then reports the beginning.
    FSection = HasSection(anchor) ? anchor : QString();
    if (FSection.isEmpty())
        hvManual->moveCursor(QTextCursor::Start);
    else
        hvManual->scrollToAnchor(FSection);
}

void TwManual::done(int result) {
    // Every way of closing, whether the button, Escape or the window frame, goes through done, so
    // the size is stored each time.
    StoreDialogSize(this, kSection);
    QDialog::done(result);
}

QString ManualSectionFor(const QWidget* widget) {
    // The widget itself is checked first, then each parent up to its top window.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString anchor = RuleAnchor(w);
        if (!anchor.isEmpty())
            return anchor;
    }
    return {};
}

QStringList ManualSections() {
    // The password prompt's anchor comes first, then each table anchor once in table order, so the
    // shared import anchor appears only once.
    QStringList anchors{QLatin1String(kPasswordPromptAnchor)};
    for (const TSectionRule& rule : kRules)
        if (!anchors.contains(QLatin1String(rule.Anchor)))
            anchors << QLatin1String(rule.Anchor);
    return anchors;
}

TwManual* ShowManual(QWidget* focus) {
    // A null focus gives no window, so the manual is created without an owner and opens at the
    // beginning.
    const QString anchor = focus ? ManualSectionFor(focus) : QString();
    QWidget* window = focus ? focus->window() : nullptr;
    auto* manual = qobject_cast<TwManual*>(window);
    if (!manual && window)
        manual = window->findChild<TwManual*>(QString(), Qt::FindDirectChildrenOnly);
    if (!manual) {
        manual = new TwManual(window);
        manual->show();
        PlaceDialog(manual, window);
    }
    manual->ShowSection(anchor);
    manual->raise();
    manual->activateWindow();
    return manual;
}

void InstallManualKey() {
    // The filter is parented to qApp and lives until the application ends.
    static TManualKey* key = nullptr;
    if (key)
        return;
    key = new TManualKey(qApp);
    qApp->installEventFilter(key);
}
