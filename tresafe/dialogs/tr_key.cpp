/*
 * Implements the key properties dialog and two helper widgets. TAnsiMemo is a plain text editor
 * that refuses text outside ANSI and text past a stored length in which each line break counts two
 * bytes; TSymbolComboBox shows the key symbols as pictures. TwKeyProperties has three pages:
 * fields, remarks and history. EditKey or NewKey sets the target, FillControls loads the controls
 * and exec runs the dialog; on acceptance Store writes back only when Changed finds a difference,
 * and puts the old password into the history when it changed. The history page switches between a
 * list and a text editor that takes over Ok and Cancel.
 */
#include "tr_key.h"
#include "tr_dlgframe.h"

#include "tl_ctrls.h"
#include "tl_utils.h"
#include "tr_class.h"
#include "tr_text.h"
#include "tr_meter.h"
#include "tr_otp.h"
#include "tr_otpedit.h"
#include "tr_placement.h"
#include "tr_pwgen.h"
#include "tr_symbols.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Indexes of the tab pages in the order the constructor adds them.
constexpr int kPageProperties = 0;
constexpr int kPageRemarks = 1;
constexpr int kPageHistory = 2;
// Indexes in the history stack: the list page is added first and the editor second.
constexpr int kHistoryList = 0;
constexpr int kHistoryEditor = 1;
constexpr int kSymbolHeight = 16;

// Line breaks are two bytes in the key file.
int StoredLength(const QString& text) {
    // "a\nb" has size 3 and one break, so its stored length is 4.
    return static_cast<int>(text.size() + text.count('\n'));
}

QString StoredToMemo(const std::string& text) {
    // Stored text uses CR LF, while the memo works with LF only.
    QString result = FromAnsi(text);
    result.replace("\r\n", "\n");
    return result;
}

std::string MemoToStored(const QString& text) {
    QString result = text;
    result.replace("\r\n", "\n");
    // Any existing CR LF is first brought to LF, so no break turns into CR CR LF. Text that ToAnsi
    // cannot convert becomes an empty string.
    result.replace('\n', "\r\n");
    return ToAnsi(result).value_or(std::string());
}

std::string EditToStored(const QLineEdit* edit) {
    // Text that cannot be converted gives an empty string.
    return ToAnsi(edit->text()).value_or(std::string());
}

QString ShortDate(const QDate& date) {
    return date.toString(FormatSettings().ShortDateFormat);
}

// The long time format without a time zone.
QString LongTime(const QTime& time) {
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Removing every 't' drops the time zone from the locale format; trimmed clears the space left
    // before it.
    format.remove('t');
    return QLocale::system().toString(time, format.trimmed());
}

// Draws each list item as the symbol whose number is the row, on the highlight colour when
// selected; each item is a 16-pixel square.
class TSymbolDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->fillRect(option.rect, (option.state & QStyle::State_Selected) ? option.palette.highlight()
                                                                               : option.palette.base());
        DrawKeySymbol(*painter, option.rect, index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {kSymbolHeight, kSymbolHeight};
    }
};

} // namespace

// ---- TAnsiMemo ----

TAnsiMemo::TAnsiMemo(int maxStoredLength, QWidget* parent)
    : QPlainTextEdit(parent), FMaxStoredLength(maxStoredLength) {
    // Tab moves the focus on instead of inserting a tab character.
    setTabChangesFocus(true);
}

bool TAnsiMemo::MayInsert(const QString& text) const {
    // True when the text is ANSI and replacing the selection with it keeps the stored length
    // within the limit. With limit 10 and 9 stored bytes, an inserted "\n" would give 11 and is
    // refused.
    if (!IsAnsiText(text))
        return false;
    // selectedText marks line breaks with the paragraph separator; replacing it with LF lets
    // StoredLength count each one as two.
    const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    return StoredLength(toPlainText()) - StoredLength(selected) + StoredLength(text) <= FMaxStoredLength;
}

void TAnsiMemo::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With an enter button set, plain Enter (keypad flag allowed) presses that button, and
    // Ctrl+Enter inserts a break if it fits, else beeps. Enter with other modifiers falls through
    // to the checks below.
    if (enter && FEnterButton) {
        if (!(event->modifiers() & ~Qt::KeypadModifier)) {
            FEnterButton->click();
            return;
        }
        if (event->modifiers() & Qt::ControlModifier) {
            if (MayInsert("\n"))
                insertPlainText("\n");
            else
                Beep();
            return;
        }
    }
    QString typed = event->text();
    // Enter inserts a line break whatever event->text holds, so it is checked as "\n".
    if (enter)
        typed = "\n";
    // Only printable input and line breaks are checked; navigation, deletion and other control
    // keys pass through unchecked.
    if (enter || (!typed.isEmpty() && typed.at(0).isPrint())) {
        if (!MayInsert(typed)) {
            Beep();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TAnsiMemo::inputMethodEvent(QInputMethodEvent* event) {
    // A commit that does not fit is dropped: an empty event ends the composition and the original
    // event is not passed on.
    if (!event->commitString().isEmpty() && !MayInsert(event->commitString())) {
        Beep();
        QInputMethodEvent empty;
        QPlainTextEdit::inputMethodEvent(&empty);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void TAnsiMemo::insertFromMimeData(const QMimeData* source) {
    // Pasted or dropped text that does not fit is refused whole, not cut to fit.
    if (source && source->hasText() && !MayInsert(source->text())) {
        Beep();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

// ---- TSymbolComboBox ----

TSymbolComboBox::TSymbolComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new TSymbolDelegate(this));
    // One empty item per symbol; the delegate draws each picture from the item's row number.
    for (int i = 0; i < KeySymbolCount(); ++i)
        addItem(QString());
}

void TSymbolComboBox::paintEvent(QPaintEvent*) {
    // Draws the combo's frame without text or icon, clears the edit field with the base colour,
    // then draws the current symbol at the field's left edge, centred in height.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentIcon = QIcon();
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.fillRect(field, palette().base());
    const QRect symbol(field.left(), field.top() + (field.height() - kSymbolHeight) / 2, kSymbolHeight,
                       kSymbolHeight);
    DrawKeySymbol(painter, symbol, currentIndex());
}

// ---- TwKeyProperties ----

TwKeyProperties::TwKeyProperties(QWidget* owner) : QDialog(owner), FOwner(owner) {
    setObjectName("wKeyProperties");
    setWindowTitle("Eigenschaften");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QWidget* pnTop = CreateHeadlineBand(this, "Schlüssel bearbeiten", &txHeadline);

    pcKeyProperties = new QTabWidget(this);
    pcKeyProperties->setObjectName("pcKeyProperties");

    // Page 1: the fields.
    auto* txProperties = new QWidget;
    txProperties->setObjectName("txProperties");
    auto* form = new QFormLayout(txProperties);
    // Each line edit gets its length limit and an ANSI validator, so the fields only take what the
    // key file can store.
    auto textEdit = [&](const char* name, int limit) {
        auto* edit = new QLineEdit(txProperties);
        edit->setObjectName(name);
        edit->setMaxLength(limit);
        edit->setValidator(new TtvAnsiValidator(edit));
        return edit;
    };
    auto addRow = [&](const char* caption, QWidget* field, QWidget* buddy) {
        auto* label = new QLabel(caption, txProperties);
        label->setBuddy(buddy);
        form->addRow(label, field);
    };
    edDescription = textEdit("edDescription", kTextWidth);
    edLogin = textEdit("edLogin", kTextWidth);
    edPassword = textEdit("edPassword", kTextWidth);
    btGenerate = new QPushButton("&Generieren...", txProperties);
    btGenerate->setObjectName("btGenerate");
    btGenerate->setAutoDefault(false);
    auto* passwordRow = new QWidget(txProperties);
    auto* passwordLayout = new QHBoxLayout(passwordRow);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    // The password stays masked until the user asks to see it.
    edPassword->setEchoMode(QLineEdit::Password);
    btShowPassword = new QToolButton(passwordRow);
    btShowPassword->setObjectName("btShowPassword");
    btShowPassword->setCheckable(true);
    btShowPassword->setText("Anzeigen");
    btShowPassword->setToolTip("Das Passwort im Klartext anzeigen");
    // One toggle unmasks the password, the one-time code secret and the history lines together,
    // and masks them again.
    connect(btShowPassword, &QToolButton::toggled, this, [this](bool shown) {
        edPassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        pnOtpSecret->SetMasked(!shown);
        ShowHistoryLines();
    });
    passwordLayout->addWidget(edPassword, 1);
    passwordLayout->addWidget(btShowPassword);
    passwordLayout->addWidget(btGenerate);
    edReference = textEdit("edReference", kTextWidth);
    edURL = textEdit("edURL", kUrlWidth);
    edCreationDate = new TtvEdit(txProperties);
    edCreationDate->setObjectName("edCreationDate");
    edCreationDate->SetEditStyle(tveDate);
    edExpirationDate = new TtvEdit(txProperties);
    edExpirationDate->setObjectName("edExpirationDate");
    edExpirationDate->SetEditStyle(tveDate);
    cbCategory = new QComboBox(txProperties);
    cbCategory->setObjectName("cbCategory");
    cbIcon = new TSymbolComboBox(txProperties);
    cbIcon->setObjectName("cbIcon");
    pnOtpSecret = new TOtpSecretEdit(txProperties);
    edOtpSecret = pnOtpSecret->edOtpSecret;
    addRow("&Bezeichnung:", edDescription, edDescription);
    addRow("&Login/User-ID:", edLogin, edLogin);
    addRow("&Passwort:", passwordRow, edPassword);
    pnStrength = new TStrengthMeter(txProperties);
    pnStrength->setObjectName("pnStrength");
    form->addRow(QString(), pnStrength);
    // The strength meter follows every change of the password, typed, generated or filled in.
    connect(edPassword, &QLineEdit::textChanged, pnStrength, &TStrengthMeter::SetPassword);
    addRow("&Referenz-Nr.:", edReference, edReference);
    addRow("&Ort:", edURL, edURL);
    addRow("Er&zeugt am:", edCreationDate, edCreationDate);
    addRow("&Läuft ab am:", edExpirationDate, edExpirationDate);
    addRow("&Kategorie:", cbCategory, cbCategory);
    addRow("&Symbol:", cbIcon, cbIcon);
    addRow("Einmal&code-Schlüssel:", pnOtpSecret, edOtpSecret);
    // The check line takes the whole width of the page, so messages fit.
    form->addRow(pnOtpSecret->txOtpCheck);
    pcKeyProperties->addTab(txProperties, "&Eigenschaften");
    // Tab runs through the fields as they read, the password row left to right.
    QWidget* const fieldOrder[] = {edDescription,    edLogin,     edPassword, btShowPassword,
                                   btGenerate,       edReference, edURL,      edCreationDate,
                                   edExpirationDate, cbCategory,  cbIcon,     edOtpSecret};
    // Chains each entry to the next, e.g. edPassword, then btShowPassword, btGenerate and
    // edReference.
    for (std::size_t i = 1; i < std::size(fieldOrder); ++i)
        setTabOrder(fieldOrder[i - 1], fieldOrder[i]);

    // Page 2: remarks.
    auto* tsRemarks = new QWidget;
    tsRemarks->setObjectName("tsRemarks");
    // The remarks are limited to kMaxCountedText stored bytes, each line break counted as CR LF.
    edRemarks = new TAnsiMemo(kMaxCountedText, tsRemarks);
    edRemarks->setObjectName("edRemarks");
    edRemarks->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* remarksLayout = new QVBoxLayout(tsRemarks);
    remarksLayout->addWidget(edRemarks);
    pcKeyProperties->addTab(tsRemarks, "&Anmerkungen");

    // Page 3: history, as a list or in the editor.
    auto* tsHistory = new QWidget;
    tsHistory->setObjectName("tsHistory");
    nbHistory = new QStackedWidget(tsHistory);
    nbHistory->setObjectName("nbHistory");
    auto* listPage = new QWidget;
    listPage->setObjectName("Liste");
    lbHistory = new QListWidget(listPage);
    lbHistory->setObjectName("lbHistory");
    btEditHistory = new QPushButton("&Bearbeiten", listPage);
    btEditHistory->setObjectName("btEditHistory");
    btEditHistory->setAutoDefault(false);
    btClearHistory = new QPushButton("&Löschen", listPage);
    btClearHistory->setObjectName("btClearHistory");
    btClearHistory->setAutoDefault(false);
    auto* listButtons = new QHBoxLayout;
    listButtons->addStretch();
    listButtons->addWidget(btEditHistory);
    listButtons->addWidget(btClearHistory);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(lbHistory, 1);
    listLayout->addLayout(listButtons);
    auto* editorPage = new QWidget;
    editorPage->setObjectName("Editor");
    edHistory = new TAnsiMemo(kMaxCountedText, editorPage);
    edHistory->setObjectName("edHistory");
    edHistory->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* hint = new QLabel(
        "Bearbeiten Sie die Historie und Beenden Sie die Eingabe mit \"Ok\" bzw. \"Abbrechen\".", editorPage);
    hint->setWordWrap(true);
    auto* editorLayout = new QVBoxLayout(editorPage);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addWidget(edHistory, 1);
    editorLayout->addWidget(hint);
    nbHistory->addWidget(listPage);
    nbHistory->addWidget(editorPage);
    auto* historyLayout = new QVBoxLayout(tsHistory);
    historyLayout->addWidget(nbHistory);
    pcKeyProperties->addTab(tsHistory, "&Historie");

    QHBoxLayout* buttons = CreateOkCancelRow(this, btOk, btCancel);
    // In the history editor plain Enter presses Ok, which only closes the editor (see OkClicked);
    // Ctrl+Enter inserts a line break.
    edHistory->SetEnterButton(btOk);

    ArrangeDialog(this, pnTop, pcKeyProperties, buttons);
    // The dialog keeps the size its layout asks for, at least 400 pixels wide, and cannot be
    // resized.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));

    cbIcon->setCurrentIndex(0);
    pcKeyProperties->setCurrentIndex(kPageProperties);
    nbHistory->setCurrentIndex(kHistoryList);

    connect(btOk, &QPushButton::clicked, this, &TwKeyProperties::OkClicked);
    connect(btCancel, &QPushButton::clicked, this, &TwKeyProperties::CancelClicked);
    connect(btGenerate, &QPushButton::clicked, this, &TwKeyProperties::GenerateClicked);
    connect(pcKeyProperties, &QTabWidget::currentChanged, this, [this](int page) {
        // The page cannot change while the history editor is open.
        if (page != kPageHistory && nbHistory->currentIndex() == kHistoryEditor)
            pcKeyProperties->setCurrentIndex(kPageHistory);
    });
    connect(btEditHistory, &QPushButton::clicked, this, &TwKeyProperties::EditHistory);
    connect(btClearHistory, &QPushButton::clicked, this, &TwKeyProperties::ClearHistory);
}

void TwKeyProperties::showEvent(QShowEvent* event) {
    // Placed beside the owner on the first show only; later shows keep the place the window had.
    if (!FPlaced) {
        FPlaced = true;
        PlaceDialog(this, FOwner);
    }
    QDialog::showEvent(event);
}

// Loads the key and runs the dialog modally. Only on acceptance does Store write the controls
// back, and true is returned.
bool TwKeyProperties::EditKey(TSecret* key) {
    txHeadline->setText(
        QString("Bearbeiten Sie die Daten des Schlüssels \"%1\".").arg(FromAnsi(key->Description())));
    FNewKey = false;
    FKey = key;
    FKeys = key->Owner();
    FPresetCategory = -1;
    FillControls();
    if (exec() != QDialog::Accepted)
        return false;
    Store();
    return true;
}

// The new key is created by Store only after Ok, so Cancel leaves the list untouched. category
// preselects the combo.
bool TwKeyProperties::NewKey(TSecretList& keys, int category) {
    txHeadline->setText("Geben Sie die Daten des neuen Schlüssels ein.");
    FNewKey = true;
    FKey = nullptr;
    FKeys = &keys;
    FPresetCategory = category;
    FillControls();
    if (exec() != QDialog::Accepted)
        return false;
    Store();
    return true;
}

void TwKeyProperties::FillControls() {
    // The dialog is reused for several keys, so the history flag starts again for each run.
    FHistoryChanged = false;
    cbCategory->clear();
    // Item 0 stands for no category and the list's names follow, so a combo index is compared and
    // stored as the key's category number directly.
    cbCategory->addItem("nicht eingeordnet");
    for (const std::string& name : FKeys->Categories())
        cbCategory->addItem(FromAnsi(name));
    int category;
    lbHistory->clear();
    if (FNewKey) {
        for (QLineEdit* edit : {edDescription, edLogin, edPassword, edReference, edURL})
            edit->clear();
        edRemarks->clear();
        pnOtpSecret->SetStoredLine({});
        cbIcon->setCurrentIndex(0);
        edCreationDate->SetAsDate(Today());
        edExpirationDate->SetAsDate(0);
        category = FPresetCategory;
    } else {
        edDescription->setText(FromAnsi(FKey->Description()));
        edLogin->setText(FromAnsi(FKey->Login()));
        edPassword->setText(FromAnsi(FKey->Password()));
        edReference->setText(FromAnsi(FKey->Reference()));
        edURL->setText(FromAnsi(FKey->URL()));
        // The one-time code line has its own field; the remarks box never shows it.
        const std::string remarks = FKey->Remarks();
        edRemarks->setPlainText(StoredToMemo(RemarksWithoutOtpLine(remarks)));
        pnOtpSecret->SetStoredLine(OtpLineOf(remarks));
        // A symbol number beyond our pictures leaves no item selected; the
        // key then keeps its number.
        cbIcon->setCurrentIndex(FKey->Icon < cbIcon->count() ? FKey->Icon : -1);
        edCreationDate->SetAsDate(FKey->CreationDate());
        edExpirationDate->SetAsDate(FKey->ExpirationDate());
        for (const std::string& line : FKey->History)
            AddHistoryLine(FromAnsi(line));
        category = FKey->Category();
    }
    // A category number past the list falls back to item 0.
    cbCategory->setCurrentIndex(category < cbCategory->count() ? category : 0);
    // Typing starts in the first field, not on the page tabs.
    pcKeyProperties->setCurrentIndex(kPageProperties);
    edDescription->setFocus();
}

bool TwKeyProperties::Changed() const {
    // A new key always counts as changed, so that Store fills it.
    if (FNewKey)
        return true;
    const TSecret& key = *FKey;
    return key.Description() != EditToStored(edDescription) || key.Login() != EditToStored(edLogin) ||
           key.Password() != EditToStored(edPassword) || key.Reference() != EditToStored(edReference) ||
           key.URL() != EditToStored(edURL) || key.Remarks() != ComposedRemarks() ||
           cbCategory->currentIndex() != key.Category() ||
           (cbIcon->currentIndex() >= 0 && cbIcon->currentIndex() != key.Icon) ||
           edCreationDate->AsDate() != key.CreationDate() ||
           edExpirationDate->AsDate() != key.ExpirationDate() || FHistoryChanged;
}

std::string TwKeyProperties::ComposedRemarks() const {
    const std::string line = pnOtpSecret->LineToStore(edDescription->text());
    if (!FNewKey) {
        // Untouched remarks stay byte for byte, wherever their line stands.
        const std::string stored = FKey->Remarks();
        if (line == OtpLineOf(stored) &&
            edRemarks->toPlainText() == StoredToMemo(RemarksWithoutOtpLine(stored)))
            return stored;
    }
    // Otherwise the memo is turned back into CR LF text and the code line joined to it.
    return RemarksWithOtpLine(MemoToStored(edRemarks->toPlainText()), line);
}

QString TwKeyProperties::HistoryLine(const QString& oldPassword, double oldCreation, const QDateTime& now) {
    // The line reads "old password (from - until)". The from part appears only when the old
    // creation day number is above zero; until is the short date and long time of now.
    QString line = oldPassword + " (";
    if (oldCreation > 0)
        line += ShortDate(DayNumberToDate(oldCreation)) + " - ";
    line += ShortDate(now.date()) + ' ' + LongTime(now.time()) + ')';
    return line;
}

QStringList TwKeyProperties::HistoryLines() const {
    QStringList lines;
    for (int i = 0; i < lbHistory->count(); ++i)
        lines << lbHistory->item(i)->data(Qt::UserRole).toString();
    return lines;
}

QString TwKeyProperties::MaskedHistoryLine(const QString& line) {
    // A line reads "password (dates)"; a line without the dates is taken
    // for a password as a whole.
    const qsizetype dates = line.endsWith(u')') ? line.lastIndexOf(QStringLiteral(" (")) : -1;
    const QString password = dates >= 0 ? line.left(dates) : line;
    return PasswordForDisplay(password, false) + (dates >= 0 ? line.mid(dates) : QString());
}

void TwKeyProperties::AddHistoryLine(const QString& line) {
    auto* item = new QListWidgetItem(lbHistory);
    // The real line stays in UserRole while the shown text may be masked; HistoryLines and
    // ShowHistoryLines read the role.
    item->setData(Qt::UserRole, line);
    item->setText(btShowPassword->isChecked() ? line : MaskedHistoryLine(line));
}

void TwKeyProperties::ShowHistoryLines() {
    for (int i = 0; i < lbHistory->count(); ++i) {
        QListWidgetItem* item = lbHistory->item(i);
        const QString line = item->data(Qt::UserRole).toString();
        item->setText(btShowPassword->isChecked() ? line : MaskedHistoryLine(line));
    }
}

void TwKeyProperties::Store() {
    if (FNewKey) {
        // The list takes ownership of the new key and FKey keeps a plain pointer to it. Changed is
        // true for a new key, so the fields are always written.
        auto key = std::make_unique<TSecret>(FKeys);
        FKey = key.get();
        FKeys->Add(std::move(key));
    }
    if (!Changed())
        return;
    TSecret& key = *FKey;
    // An edited or cleared history replaces the key's lines first, so a line for a changed
    // password comes after them.
    if (FHistoryChanged) {
        key.History.clear();
        for (const QString& line : HistoryLines())
            key.History.push_back(ToAnsi(line).value_or(std::string()));
    }
    const std::string password = EditToStored(edPassword);
    // The old password goes to the history with its creation day and the time now. The creation
    // field is set to today before it is read below, so the new password is dated today.
    if (key.Password() != password) {
        const QString line =
            HistoryLine(FromAnsi(key.Password()), key.CreationDate(), QDateTime::currentDateTime());
        key.History.push_back(ToAnsi(line).value_or(std::string()));
        edCreationDate->SetAsDate(Today());
    }
    key.SetDescription(EditToStored(edDescription));
    key.SetLogin(EditToStored(edLogin));
    key.SetPassword(password);
    key.SetReference(EditToStored(edReference));
    key.SetURL(EditToStored(edURL));
    key.SetRemarks(ComposedRemarks());
    // A combo index of -1 is stored as category 0.
    key.SetCategory(static_cast<unsigned char>(std::max(0, cbCategory->currentIndex())));
    if (cbIcon->currentIndex() >= 0)
        key.Icon = static_cast<unsigned char>(cbIcon->currentIndex());
    key.SetCreationDate(edCreationDate->AsDate());
    key.SetExpirationDate(edExpirationDate->AsDate());
    // The list is only marked modified when Changed found a difference.
    FKeys->SetModified(true);
}

bool TwKeyProperties::HistoryEditorOpen() const {
    return pcKeyProperties->currentIndex() == kPageHistory && nbHistory->currentIndex() == kHistoryEditor;
}

void TwKeyProperties::OkClicked() {
    if (HistoryEditorOpen()) {
        // In the editor Ok takes the text over: one trailing line break is dropped, each line
        // becomes a list entry, and empty text clears the history. The dialog stays open.
        QString text = edHistory->toPlainText();
        if (text.endsWith('\n'))
            text.chop(1);
        lbHistory->clear();
        if (!text.isEmpty())
            for (const QString& line : text.split('\n'))
                AddHistoryLine(line);
        FHistoryChanged = true;
        CloseHistoryEditor();
        return;
    }
    // An invalid one-time code secret brings back the fields page with the secret selected for
    // retyping.
    if (!pnOtpSecret->IsValid()) {
        Beep();
        pcKeyProperties->setCurrentIndex(kPageProperties);
        edOtpSecret->setFocus();
        edOtpSecret->selectAll();
        return;
    }
    // The line comes on top of the remarks the box already held to their limit.
    if (static_cast<int>(ComposedRemarks().size()) > kMaxCountedText) {
        Beep();
        pcKeyProperties->setCurrentIndex(kPageRemarks);
        edRemarks->setFocus();
        return;
    }
    // A date the key file cannot hold would fail half-way through storing.
    // A date that names no day would be stored as none.
    const std::pair<TtvEdit*, QString> dates[] = {{edCreationDate, QStringLiteral("Erzeugt am")},
                                                  {edExpirationDate, QStringLiteral("Läuft ab am")}};
    // The fields are checked in turn; the first that fails is shown through CheckDateField, and
    // the dialog stays open.
    for (const auto& [edit, name] : dates) {
        if (edit->HoldsDateOrNothing() && StorableDate(edit->AsDate()))
            continue;
        pcKeyProperties->setCurrentIndex(kPageProperties);
        CheckDateField(edit, name);
        return;
    }
    accept();
}

void TwKeyProperties::CancelClicked() {
    // In the editor Cancel drops the edited text and returns to the unchanged list; the dialog
    // stays open.
    if (HistoryEditorOpen()) {
        CloseHistoryEditor();
        return;
    }
    QDialog::reject();
}

void TwKeyProperties::reject() {
    // Escape and closing the window go through CancelClicked, so they too only close the editor
    // while it is open.
    CancelClicked();
}

void TwKeyProperties::CloseHistoryEditor() {
    nbHistory->setCurrentIndex(kHistoryList);
    pcKeyProperties->setTabEnabled(kPageProperties, true);
    pcKeyProperties->setTabEnabled(kPageRemarks, true);
    lbHistory->setFocus();
}

void TwKeyProperties::EditHistory() {
    edHistory->setPlainText(HistoryLines().join('\n'));
    nbHistory->setCurrentIndex(kHistoryEditor);
    // The page cannot change while the editor is open.
    pcKeyProperties->setTabEnabled(kPageProperties, false);
    pcKeyProperties->setTabEnabled(kPageRemarks, false);
    edHistory->setFocus();
}

void TwKeyProperties::ClearHistory() {
    // The key's history is only emptied by Store, after Ok; Cancel keeps it.
    lbHistory->clear();
    FHistoryChanged = true;
}

void TwKeyProperties::GenerateClicked() {
    // The key file stores a password of at most 40 characters: a longer one
    // would be cut when stored.
    TwGeneratePassword generator(this, kTextWidth);
    if (generator.Execute()) {
        edPassword->setText(generator.GetPassword());
        // A generated password is dated today, as Store does for any changed password.
        edCreationDate->SetAsDate(Today());
    }
}
