/*
 * Runs a frameless strip that stays on top of other windows and spans the top of the work area of
 * the screen the main window was on. It offers two exchangeable tool bars: one picks a category
 * and a key and copies its login, password, reference or current one-time code through
 * TClipboardSecret by clicking TTaskbarLink widgets; the other picks a TAN list, shows how many
 * codes are left and asks the main window for the next TAN. The combos are filled from the host's
 * document when it opens and cleared when it closes. Open() must run first: it fixes the screen,
 * fills the lists and places the window. From then on, screen changes and work-area changes move
 * the strip again through FollowScreen() and Place().
 */
#include "tr_taskbar.h"

#include "tr_pages.h"

#include "tl_utils.h"
#include "tr_class.h"
#include "tr_clipboard.h"
#include "tr_dockwindow.h"
#include "tr_document.h"
#include "tr_host.h"
#include "tr_images.h"
#include "tr_keylist.h"
#include "tr_text.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {
constexpr int kLinkWidth = 120;
constexpr int kComboWidth = 128;
constexpr int kComboVisibleItems = 16;
constexpr int kStripHeight = 27;
constexpr int kPictureSize = 16;
constexpr int kPictureGap = 4;
// How long a link stays highlighted after its click copied.
constexpr int kFlashMs = 600;
} // namespace

// ---- TTaskbarLink ----

TTaskbarLink::TTaskbarLink(const QIcon& icon, QWidget* parent) : QWidget(parent), FIcon(icon) {
    // The underline and the pointing cursor make the widget look and act like a link.
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    // The links share the width the strip has left; none gets less than designed.
    setMinimumWidth(kLinkWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The timer fires once and ends the highlight that Flash() starts; restarting it during a
    // flash lengthens the highlight again.
    FFlashTimer = new QTimer(this);
    FFlashTimer->setSingleShot(true);
    FFlashTimer->setInterval(kFlashMs);
    connect(FFlashTimer, &QTimer::timeout, this, [this] {
        FFlash = false;
        update();
    });
}

void TTaskbarLink::Flash() {
    FFlash = true;
    FFlashTimer->start();
    update();
}

void TTaskbarLink::SetValue(const QString& shown, const QString& value) {
    // What is shown and what is copied can differ: the password link shows a mask but holds the
    // password.
    FText = shown;
    FValue = value;
    SetHint(shown + QStringLiteral(" (Klicken zum Kopieren in die Zwischenablage)"));
}

void TTaskbarLink::Clear() {
    FText.clear();
    FValue.clear();
    SetHint({});
}

void TTaskbarLink::SetHint(const QString& hint) {
    FHint = hint;
    // Key values are shown as they are, never as rich text; in one line.
    setToolTip(hint.isEmpty() ? QString() : Qt::convertFromPlainText(hint, Qt::WhiteSpacePre));
    setAccessibleName(FText);
    update();
}

QSize TTaskbarLink::sizeHint() const {
    // The height fits both the 16-pixel picture and a line of text, plus 4: with a 13-pixel font
    // it is 20.
    return {kLinkWidth, std::max(kPictureSize, fontMetrics().height()) + 4};
}

void TTaskbarLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (FFlash)
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    const QRect picture(0, (height() - kPictureSize) / 2, kPictureSize, kPictureSize);
    FIcon.paint(&painter, picture, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // The text starts after the picture and its gap (16 + 4 = 20 pixels) and is cut off with an
    // ellipsis when it does not fit.
    const QRect textArea(kPictureSize + kPictureGap, 0, width() - kPictureSize - kPictureGap, height());
    painter.setPen(palette().color(FFlash ? QPalette::HighlightedText : QPalette::Link));
    // No accelerator characters: an ampersand is just an ampersand.
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(FText, Qt::ElideRight, textArea.width()));
}

void TTaskbarLink::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Only a left-button release inside the widget counts, so dragging off the link before letting
    // go copies nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

// ---- TwTaskbar ----

TwTaskbar::TwTaskbar(TMainHost& host, TClipboardSecret& clipboard)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FHost(host),
      FClipboard(clipboard) {
    setObjectName(QStringLiteral("wTaskbar"));
    setWindowIcon(ProgramIcon());
    // The strip is shown without taking the focus away from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The strip is seldom the active window: its hints show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Closing the strip brings the main window back; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    AddAction("acClose", QStringLiteral("Schließen"), {}, QKeySequence(Qt::Key_F7), 37);
    QAction* keys = AddAction("acKeys", QStringLiteral("Schlüssel"), {}, QKeySequence(Qt::Key_F5), 17);
    QAction* tans = AddAction("acTans", QStringLiteral("TAN-Listen"), {}, QKeySequence(Qt::Key_F6), 18);
    QAction* edit = AddAction("acEditKey", QStringLiteral("Schlüssel &bearbeiten..."),
                              QStringLiteral("Den markierten Schlüssel bearbeiten"), {}, 14);
    QAction* go = AddAction("acGoto", QStringLiteral("&Gehe zur Internet-Adresse..."),
                            QStringLiteral("Zur Internet-Adresse (z.B. Homepage) des aktuellen Schlüssels gehen"),
                            QKeySequence(Qt::CTRL | Qt::Key_G), 15);
    QAction* next = AddAction("acNextTan", QStringLiteral("Nächste &TAN..."),
                              QStringLiteral("Die nächste noch nicht verbrauchte TAN anzeigen und ggf. verbrauchen"),
                              QKeySequence(Qt::CTRL | Qt::Key_T), 28);
    // The key bar is shown first, so its action starts checked; ShowBar keeps the two actions
    // mutually exclusive.
    keys->setCheckable(true);
    keys->setChecked(true);
    tans->setCheckable(true);
    connect(Action("acClose"), &QAction::triggered, this, [this] { FHost.ToggleTaskbar(); });
    connect(keys, &QAction::triggered, this, [this] { ShowBar(true); });
    connect(tans, &QAction::triggered, this, [this] { ShowBar(false); });
    connect(edit, &QAction::triggered, this, &TwTaskbar::EditKey);
    connect(go, &QAction::triggered, this, &TwTaskbar::Goto);
    connect(next, &QAction::triggered, this, &TwTaskbar::NextTan);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* doTaskbar = new QWidget(this);
    doTaskbar->setObjectName(QStringLiteral("doTaskbar"));
    auto* row = new QHBoxLayout(doTaskbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addWidget(doTaskbar, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    column->addWidget(line);

    auto bar = [&](const char* name, const QString& title) {
        auto* toolBar = new QToolBar(title, doTaskbar);
        toolBar->setObjectName(QLatin1String(name));
        toolBar->setMovable(false);
        toolBar->setFloatable(false);
        toolBar->setIconSize(QSize(kPictureSize, kPictureSize));
        toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        row->addWidget(toolBar);
        return toolBar;
    };
    auto label = [](QToolBar* toolBar, const QString& text) {
        auto* caption = new QLabel(text, toolBar);
        caption->setTextFormat(Qt::PlainText);
        caption->setContentsMargins(4, 0, 4, 0);
        toolBar->addWidget(caption);
    };
    auto withText = [](QToolBar* toolBar, QAction* action) {
        toolBar->addAction(action);
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    };

    tbTaskbarMenu = bar("tbTaskbarMenu", QString());
    for (QAction* action : {Action("acClose"), keys, tans})
        withText(tbTaskbarMenu, action);

    tbKeys = bar("tbKeys", QStringLiteral("Schlüssel"));
    label(tbKeys, QStringLiteral("Schlüssel"));
    cbKeyCat = AddCombo(tbKeys, QStringLiteral("cbKeyCat"), QStringLiteral("Gewünschte Kategorie auswählen"));
    tbKeys->addSeparator();
    cbKey = AddCombo(tbKeys, QStringLiteral("cbKey"), QStringLiteral("Gewünschten Schlüssel auswählen"));
    tbKeys->addSeparator();
    tbKeys->addAction(edit);
    tbKeys->addAction(go);
    txUser = AddLink(tbKeys, QStringLiteral("txUser"), 31);
    // The strip shows txPasswort through SetValue with the masked text, while a click copies the
    // value it holds.
    txPasswort = AddLink(tbKeys, QStringLiteral("txPasswort"), 30);
    txReferenz = AddLink(tbKeys, QStringLiteral("txReferenz"), 32);
    txEinmalcode = AddLink(tbKeys, QStringLiteral("txEinmalcode"), 38);
    txEinmalcode->setAccessibleName(QStringLiteral("Einmalcode"));
    // A tool bar shows and hides its widgets through their actions.
    FOtpLink = tbKeys->actions().constLast();
    FOtpLink->setVisible(false);
    // Ticking once a second keeps the shown code and its remaining seconds current.
    FOtpTimer.setInterval(1000);
    connect(&FOtpTimer, &QTimer::timeout, this, &TwTaskbar::ShowOtpCode);

    tbTanlists = bar("tbTanlists", QStringLiteral("TAN-Listen"));
    label(tbTanlists, QStringLiteral("TAN-Listen"));
    cbTanLists = AddCombo(tbTanlists, QStringLiteral("cbTanLists"), QString());
    tbTanlists->addSeparator();
    withText(tbTanlists, next);
    txCodesLeft = new QLabel(tbTanlists);
    txCodesLeft->setObjectName(QStringLiteral("txCodesLeft"));
    txCodesLeft->setTextFormat(Qt::RichText);
    txCodesLeft->setContentsMargins(6, 0, 4, 0);
    tbTanlists->addWidget(txCodesLeft);
    tbTanlists->hide();
    // The key bar takes the free width (its links share it); the TAN bar
    // keeps its size and the rest stays empty.
    row->setStretchFactor(tbKeys, 1);
    row->addStretch(0);
    txCountdown = new QLabel(doTaskbar);
    txCountdown->setObjectName(QStringLiteral("txCountdown"));
    txCountdown->setContentsMargins(6, 0, 6, 0);
    txCountdown->hide();
    row->addWidget(txCountdown);
    connect(&FClipboard, &TClipboardSecret::CountdownChanged, this, [this](int seconds) {
        // A negative number of seconds means no countdown is running, so the label is hidden and
        // emptied.
        txCountdown->setVisible(seconds >= 0);
        txCountdown->setText(seconds >= 0 ? ClipboardCountdownText(seconds) : QString());
        txCountdown->setAccessibleName(txCountdown->text());
    });

    connect(cbKeyCat, &QComboBox::activated, this, &TwTaskbar::CategoryChosen);
    connect(cbKey, &QComboBox::activated, this, [this] {
        ShowSelectedKey();
        FHost.ResetInactivity();
    });
    connect(cbTanLists, &QComboBox::activated, this, &TwTaskbar::TanListChosen);
    // Reacting to every index change, not only to the user's choice, also updates the count when
    // Fill() or Clear() changes the selection.
    connect(cbTanLists, &QComboBox::currentIndexChanged, this, &TwTaskbar::ShowCodesLeft);

    // Lists of a closed document must not stay on screen (the inactivity
    // timeout closes it while the strip is shown).
    connect(&FHost.Document(), &TwDocument::closed, this, &TwTaskbar::Clear);
    connect(&FHost.Document(), &TwDocument::opened, this, &TwTaskbar::Fill);

    // The strip is never lower than 27 pixels, nor lower than its contents need.
    setFixedHeight(std::max(kStripHeight, sizeHint().height()));
}

TwTaskbar::~TwTaskbar() = default;

QAction* TwTaskbar::AddAction(const QString& name, const QString& caption, const QString& hint,
                              const QKeySequence& shortcut, int picture) {
    auto* action = new QAction(ImagesIcon(picture), caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // The shortcut works anywhere in the strip, since the action is also added to the window
    // itself below.
    action->setShortcutContext(Qt::WindowShortcut);
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    addAction(action);
    // FActions lets Action() find the action again by its object name.
    FActions.append(action);
    return action;
}

QAction* TwTaskbar::Action(const QString& name) const {
    for (QAction* action : FActions)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

QComboBox* TwTaskbar::AddCombo(QToolBar* bar, const QString& name, const QString& hint) {
    auto* combo = new QComboBox(bar);
    combo->setObjectName(name);
    combo->setEditable(false);
    combo->setFixedWidth(kComboWidth);
    combo->setMaxVisibleItems(kComboVisibleItems);
    // The popup is at least as wide as the combo; Fill() and FillKeys() widen it further to their
    // longest entry.
    combo->view()->setMinimumWidth(kComboWidth);
    combo->setToolTip(hint);
    bar->addWidget(combo);
    return combo;
}

TTaskbarLink* TwTaskbar::AddLink(QToolBar* bar, const QString& name, int picture) {
    auto* link = new TTaskbarLink(ImagesIcon(picture), bar);
    link->setObjectName(name);
    bar->addWidget(link);
    connect(link, &TTaskbarLink::Clicked, this, [this, link] { CopyLink(link); });
    return link;
}

void TwTaskbar::Open(const QString& caption) {
    setWindowTitle(caption);
    // The work area of the screen the main window was on.
    if (QWidget* owner = FHost.DialogOwner(); owner && owner->screen())
        setScreen(owner->screen());
    Fill();
    // The window manager reads type and states when the window is mapped.
    MarkAsDockWindow(this);
    FollowScreen();
    // Where no window type was set (Wayland) the native window does not exist yet.
    winId();
    connect(windowHandle(), &QWindow::screenChanged, this, &TwTaskbar::FollowScreen);
    Place();
    show();
}

void TwTaskbar::FollowScreen() {
    // The previous screen's connections are dropped, so only the current screen's geometry changes
    // call Place().
    disconnect(FScreenGeometry);
    disconnect(FScreenArea);
    if (QScreen* current = screen()) {
        FScreenGeometry = connect(current, &QScreen::geometryChanged, this, &TwTaskbar::Place);
        FScreenArea = connect(current, &QScreen::availableGeometryChanged, this, &TwTaskbar::Place);
    }
    Place();
}

void TwTaskbar::Place() {
    // Qt's available geometry on X11 is the window manager's work area
    // (_NET_WORKAREA), and follows it when it changes.
    const QRect area = DesktopWorkArea(this);
    // Only x, y and width follow the work area; the height stays the strip's fixed height.
    setGeometry(area.x(), area.y(), area.width(), height());
}

// ---- filling ----

void TwTaskbar::Fill() {
    // Clearing first keeps a second Fill() from adding the entries twice; with no open document
    // the strip stays empty.
    Clear();
    if (!FHost.Document().IsOpen())
        return;
    TSecretList& keys = FHost.Keys();
    // The category combo holds "Alle" first, then one entry per category, then "Nicht abgelegt"
    // last; CategoryChosen maps these entries back to filter values.
    cbKeyCat->addItem(QStringLiteral("Alle"));
    for (const AnsiString& name : keys.Categories())
        cbKeyCat->addItem(FromAnsi(name));
    cbKeyCat->addItem(QStringLiteral("Nicht abgelegt"));
    cbKeyCat->setCurrentIndex(0);
    FCategoryFilter = -1;
    FillKeys();
    TTanListList& lists = keys.TanLists();
    for (int i = 0; i < lists.Count(); ++i)
        cbTanLists->addItem(FromAnsi(lists.Items(i)->Name()));
    // With no TAN lists the combo has no current entry, and ShowCodesLeft then shows nothing.
    cbTanLists->setCurrentIndex(cbTanLists->count() > 0 ? 0 : -1);
    for (QComboBox* combo : {cbKeyCat, cbTanLists})
        combo->view()->setMinimumWidth(std::max(kComboWidth, combo->view()->sizeHintForColumn(0) + 24));
}

void TwTaskbar::Clear() {
    for (QComboBox* combo : {cbKeyCat, cbKey, cbTanLists})
        combo->clear();
    FCategoryFilter = -1;
    for (TTaskbarLink* link : {txUser, txPasswort, txReferenz})
        link->Clear();
    FOtp.reset();
    FOtpTimer.stop();
    txEinmalcode->Clear();
    FOtpLink->setVisible(false);
    txCodesLeft->clear();
}

void TwTaskbar::FillKeys() {
    cbKey->clear();
    TSecretList& keys = FHost.Keys();
    if (FKeyOrder) {
        // When a key order is set, it supplies the key indexes for the category filter; otherwise
        // keys appear in collection order, filtered by category. In both cases each entry carries
        // its key index as item data.
        for (int i : FKeyOrder(FCategoryFilter))
            cbKey->addItem(FromAnsi(keys.Items(i)->Description()), i);
    } else {
        for (int i = 0; i < keys.Count(); ++i) {
            const TSecret* key = keys.Items(i);
            if (FCategoryFilter == -1 || key->Category() == FCategoryFilter)
                cbKey->addItem(FromAnsi(key->Description()), i);
        }
    }
    cbKey->setCurrentIndex(cbKey->count() > 0 ? 0 : -1);
    cbKey->view()->setMinimumWidth(std::max(kComboWidth, cbKey->view()->sizeHintForColumn(0) + 24));
    ShowSelectedKey();
}

int TwTaskbar::SelectedKey() const {
    const int entry = cbKey->currentIndex();
    if (entry < 0)
        return -1;
    const int index = cbKey->itemData(entry).toInt();
    // The stored index is checked against the current key count, so an entry that no longer
    // matches a key gives -1 instead of a key.
    return index >= 0 && index < FHost.Keys().Count() ? index : -1;
}

void TwTaskbar::ShowSelectedKey() {
    const int index = SelectedKey();
    // Without a selected key all links are emptied and the one-time code is dropped, which also
    // hides its link and stops its timer.
    if (index < 0) {
        for (TTaskbarLink* link : {txUser, txPasswort, txReferenz})
            link->Clear();
        FOtp.reset();
        ShowOtpCode();
        return;
    }
    const TSecret* key = FHost.Keys().Items(index);
    const QString login = FromAnsi(key->Login());
    const QString password = FromAnsi(key->Password());
    const QString reference = FromAnsi(key->Reference());
    txUser->SetValue(login, login);
    // Like the key list, the strip never shows a password: the link shows the
    // mask and copies the password.
    txPasswort->SetValue(PasswordForDisplay(password, false), password);
    txReferenz->SetValue(reference, reference);
    // The one-time code comes from the key's remarks; for a key without one, ShowOtpCode hides the
    // link.
    FOtp = OtpOfRemarks(key->Remarks());
    ShowOtpCode();
    emit KeySelected(index);
}

// ---- choices and commands ----

void TwTaskbar::CategoryChosen(int entry) {
    const int last = cbKeyCat->count() - 1;
    // Without at least two entries the combo has not been filled, and nothing is filtered.
    if (entry < 0 || last < 1)
        return;
    // Entry 0 ("Alle") gives -1, the last entry ("Nicht abgelegt") gives 0, and any other entry
    // its own number: with three categories, entries 1 to 3 give 1 to 3 and entry 4 gives 0.
    FCategoryFilter = entry == 0 ? -1 : entry == last ? 0 : entry;
    emit CategorySelected(FCategoryFilter);
    FillKeys();
    FHost.ResetInactivity();
}

void TwTaskbar::TanListChosen(int entry) {
    if (entry >= 0 && entry < FHost.Keys().TanLists().Count())
        emit TanListSelected(entry);
    FHost.ResetInactivity();
}

void TwTaskbar::ShowOtpCode() {
    if (!FOtp) {
        FOtpTimer.stop();
        txEinmalcode->Clear();
        FOtpLink->setVisible(false);
        return;
    }
    // The code and its remaining seconds are computed from the same clock reading, so they match
    // each other.
    const std::int64_t now = FOtpClock();
    const QString code = QString::fromStdString(OtpCode(*FOtp, now));
    // The link shows the code with its seconds left, e.g. "123456 (17 s)", but copies the code
    // alone.
    txEinmalcode->SetValue(QStringLiteral("%1 (%2 s)").arg(code).arg(OtpSecondsLeft(*FOtp, now)), code);
    FOtpLink->setVisible(true);
    if (!FOtpTimer.isActive())
        FOtpTimer.start();
}

void TwTaskbar::ShowCodesLeft() {
    const int entry = cbTanLists->currentIndex();
    const TTanListList& lists = FHost.Keys().TanLists();
    // With a closed document or no valid entry the label is emptied instead of keeping an old
    // list's count.
    txCodesLeft->setText(FHost.Document().IsOpen() && entry >= 0 && entry < lists.Count()
                             ? CodesRunningOut(*lists.Items(entry))
                             : QString());
}

void TwTaskbar::CopyLink(TTaskbarLink* link) {
    // The program's one clipboard owner: it becomes the last copied text,
    // carries the clipboard managers' secret hint and is removed again in time.
    // The code of this very second, not the one shown a moment ago.
    if (link == txEinmalcode)
        ShowOtpCode();
    // Copying needs a selected key, so links that were emptied for lack of one do nothing when
    // clicked.
    if (SelectedKey() >= 0) {
        FClipboard.Copy(link->Value());
        link->Flash();
    }
    FHost.ResetInactivity();
}

void TwTaskbar::Goto() {
    const int index = SelectedKey();
    if (index < 0)
        return;
    // Keys without a web address do nothing; any other address goes through KeyWebAddress before
    // it is opened.
    const QString place = FromAnsi(FHost.Keys().Items(index)->URL());
    if (!place.isEmpty())
        OpenUrl(KeyWebAddress(place));
    FHost.ResetInactivity();
}

void TwTaskbar::EditKey() {
    const int index = SelectedKey();
    // The combo entry is taken before the command runs, so its text can be updated afterwards if
    // the command renamed the key.
    const int entry = cbKey->currentIndex();
    if (index < 0)
        return;
    // The window's command edits the key selected in its list: make sure it
    // is this one, and run it only while it is enabled (not read-only).
    emit KeySelected(index);
    // The command reports whether it ran; when it is disabled nothing is refreshed.
    if (!FHost.RunCommand(QStringLiteral("acEditKey")))
        return;
    // The document may have been closed meanwhile (inactivity timeout).
    if (entry >= cbKey->count() || SelectedKey() != index)
        return;
    cbKey->setItemText(entry, FromAnsi(FHost.Keys().Items(index)->Description()));
    cbKey->setCurrentIndex(entry);
    ShowSelectedKey();
}

void TwTaskbar::NextTan() {
    const int entry = cbTanLists->currentIndex();
    if (entry < 0 || entry >= FHost.Keys().TanLists().Count())
        return;
    // Only while the window's command is enabled (not read-only). The strip
    // shows its list already: the window shows it too and takes the next TAN
    // from it without asking for a list again.
    QAction* next = FHost.Action(QStringLiteral("acGetNextTan"));
    if (!next || !next->isEnabled())
        return;
    // The list is selected before the request, so the window already shows that list when it takes
    // the next TAN; the count is shown again afterwards because taking a TAN can change it.
    emit TanListSelected(entry);
    emit NextTanRequested(entry);
    ShowCodesLeft();
}

void TwTaskbar::ShowBar(bool keys) {
    // Exactly one of the two bars is visible at a time, and the checked action marks which one.
    Action(QStringLiteral("acKeys"))->setChecked(keys);
    Action(QStringLiteral("acTans"))->setChecked(!keys);
    tbTanlists->setVisible(!keys);
    tbKeys->setVisible(keys);
    FHost.ResetInactivity();
}

void TwTaskbar::closeEvent(QCloseEvent* event) {
    // The system's close command (Alt+F4) closes the strip like acClose.
    event->accept();
    FHost.ToggleTaskbar();
}
