/*
 * Builds and runs the library's modal message and input dialog. Each TwTvMessage has a fixed size,
 * a white headline band, and a middle area whose stacked pages hold a plain message, password
 * fields, or one value (text, number, option or choice). Below that is a row of buttons chosen
 * from a bit set. CreateMessageBox sets a box up from the current language and the global
 * settings, and CreateInputBox adds the prompt. The Show and Input functions then run the box
 * through Execute, which lists it in Running so that CancelMessageBoxes can reject open dialogs,
 * innermost first. Each button carries its result code and its default and escape roles as dynamic
 * properties.
 */
#include "tl_msgbx.h"

#include "tl_lang.h"
#include "tl_msgbx_icons.h"
#include "tl_utils.h"
#include "tr_codepage.h"
#include "tr_scramble.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <iterator>

// Empty until the program sets it: the dialogs then use the application's title.
QString MessageBoxCaption;
// CreateMessageBox copies this into each new box. The value 1 makes AlignButtons push the buttons
// against the right edge; any other value leaves them packed from the left as SetButtons placed
// them.
unsigned char MessageButtonAlignment = 1;

namespace {

// The dialog's fixed client size. The top and bottom bands each take kBandHeight, which leaves 226
// - 2 * 41 = 144 pixels for the middle panel.
constexpr int kClientWidth = 416;
constexpr int kClientHeight = 226;
constexpr int kBandHeight = 41;
// The minimum button size. SetButtons widens a button only when its caption, measured without the
// '&' mnemonic marker, needs more room.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// Right-aligned buttons end this far from the client area's right edge, the
// same as the gap between them, so that five standard buttons still fit.
constexpr int kRightMargin = 8;

// The dialog's TtvTranslator looks these up by identifier. The %d in LblMaxLength and MsgToShort2
// is replaced with a number by QString::replace, not by a format function.
const TtvTextEntry kTexts[] = {
    {"BtnYes", "&Ja", "&Yes"},
    {"BtnNo", "&Nein", "&No"},
    {"BtnOk", "Ok", "Ok"},
    {"BtnCancel", "Abbrechen", "Cancel"},
    {"BtnAbort", "Abbruch", "Abort"},
    {"BtnRetry", "&Wiederholen", "&Retry"},
    {"BtnIgnore", "&Ignorieren", "&Ignore"},
    {"BtnAll", "&Alle", "&All"},
    {"BtnNoToAll", "Nein für alle", "No for all"},
    {"BtnYesToAll", "Ja für alle", "Yes for all"},
    {"BtnHelp", "&Hilfe", "Help"},
    {"LblPassword", "&Passwort:", "&Password:"},
    {"LblNewPassword", "&neues Passwort:", "&New password:"},
    {"LblPasswordDesign", "&Neues Password:", "&New password:"},
    {"LblOldPassword", "&Bisheriges Passwort:", "Current &password:"},
    {"LblConfirm", "&Bestätigung:", "&Confirm password:"},
    {"LblValue", "&Wert:", "&Value:"},
    {"MsgWrongPassword1", "Das eingegebene Passwort ist nicht korrekt.", "The password is not correct."},
    {"MsgWrongPassword2",
     "Geben Sie das richtige Passwort ein. Achten Sie auf korrekte Groß- und Kleinschreibung und darauf, daß "
     "die "
     "Feststelltaste nicht eingerastet ist.",
     "Please type the correct password. Passwords are case sensitive."},
    {"MsgWrongPassword3", "Das eingegebene bisherige Password ist nicht korrekt.",
     "The current password is not correct."},
    {"MsgWrongConfirmation1", "Das Passwort wurde nicht korrekt bestätigt.",
     "The password was not confirmed."},
    {"MsgWrongConfirmation2",
     "Geben Sie das Passwort in der genau gleichen Schreibweise ein. Achten Sie auf korrekte Groß- und "
     "Kleinschreibung und darauf, daß die Feststelltaste nicht eingerastet ist.",
     "Please confirm the password exactly. Passwords are case sensitive."},
    {"MsgToShort1", "Das Passwort ist zu kurz.", "The password is too short."},
    {"LblMaxLength", "höchstens %d Zeichen", "at most %d characters"},
    {"MsgBlankEnds1", "Das Passwort beginnt oder endet mit einem Leerzeichen.",
     "The password begins or ends with a blank."},
    {"MsgBlankEnds2",
     "Ein Leerzeichen am Anfang oder Ende eines Masterpassworts ginge beim Speichern verloren. Entfernen Sie "
     "es oder setzen Sie es zwischen andere Zeichen.",
     "A blank at either end of a master password would be lost when it is saved. Remove it or put it "
     "between other characters."},
    {"MsgToShort2", "Aus Sicherheitsgründen muß das Masterpasswort mindestens %d Zeichen lang sein.",
     "For security reasons the password must be at least %d characters long."},
};

// Default headlines of the message kinds, by language index.
const char* const kKindHeadlines[][2] = {
    {"Warnung", "Warning"},          {"Fehler", "Error"},      {"Information", "Information"},
    {"Bestätigung", "Confirmation"}, {"Nachricht", "Message"},
};

// Ties a button bit to its caption identifier and to the result code the button returns. Help maps
// to mrNone, which ButtonClicked treats as "stay open".
struct TButtonKind {
    TMessageButtons Bit;
    const char* Ident;
    int Result;
};
// In this order the buttons appear from left to right.
const TButtonKind kButtonKinds[] = {
    {mbYes, "BtnYes", mrYes},
    {mbNo, "BtnNo", mrNo},
    {mbOK, "BtnOk", mrOk},
    {mbCancel, "BtnCancel", mrCancel},
    {mbAbort, "BtnAbort", mrAbort},
    {mbRetry, "BtnRetry", mrRetry},
    {mbIgnore, "BtnIgnore", mrIgnore},
    {mbAll, "BtnAll", mrAll},
    {mbNoToAll, "BtnNoToAll", mrNoToAll},
    {mbYesToAll, "BtnYesToAll", mrYesToAll},
    {mbHelp, "BtnHelp", mrNone},
};

// Yes and OK take Return. When both are in the set, DefaultButton takes the first one in
// kButtonKinds order, which is Yes.
bool IsDefaultButton(TMessageButtons bit) {
    return bit == mbYes || bit == mbOK;
}

// Decides which buttons Escape may press, given the whole set. Cancel and Abort always qualify, No
// only when there is no Cancel, and OK only when none of Cancel, Abort, Ignore or No for all is
// present. For example, in Yes|No|Cancel only Cancel is flagged, in Yes|No it is No, and with OK
// alone it is OK.
bool IsEscapeButton(TMessageButtons bit, TMessageButtons set) {
    switch (bit) {
    case mbCancel:
    case mbAbort:
        return true;
    case mbNo:
        return !(set & mbCancel);
    case mbOK:
        return !(set & (mbCancel | mbAbort | mbIgnore | mbNoToAll));
    default:
        return false;
    }
}

// The dialogs inside Execute, outermost first.
std::vector<QPointer<TwTvMessage>>& Running() {
    // Weak pointers, so a dialog destroyed while still listed shows up as null instead of
    // dangling. Execute pushes and erases its own entry.
    static std::vector<QPointer<TwTvMessage>> running;
    return running;
}

// Empty by default; showEvent tests it before it schedules a call.
TMessageBoxHook& Hook() {
    static TMessageBoxHook hook;
    return hook;
}

// Only NewPasswordBox and ChangePasswordBox consult this factory.
TPasswordMeterFactory& MeterFactory() {
    static TPasswordMeterFactory factory;
    return factory;
}

// Height of the row a password meter takes under the new password.
constexpr int kMeterRowHeight = 20;

// Top-left alignment makes wrapped text start at the label's corner; callers change the alignment
// where a row needs vertical centring.
QLabel* MakeLabel(QWidget* parent, const QRect& geometry, bool wrap) {
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const QRect& geometry, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    return edit;
}

// Keeps a rectangle's right and bottom edges inside the work area.
QPoint PullInside(QPoint topLeft, QSize size, const QRect& area) {
    // Only the right and bottom edges are corrected. For example, a 416-wide box at x 700 in an
    // area from 0 to 1024 moves to x 1024 - 416 = 608.
    if (topLeft.x() + size.width() > area.x() + area.width())
        topLeft.setX(area.x() + area.width() - size.width());
    if (topLeft.y() + size.height() > area.y() + area.height())
        topLeft.setY(area.y() + area.height() - size.height());
    return topLeft;
}

} // namespace

// Returns the previous hook so that a caller can put it back later; an empty function turns the
// hook off.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

// Returns the previous factory so that a caller can put it back; an empty function stops meters
// from being added.
TPasswordMeterFactory SetPasswordMeterFactory(TPasswordMeterFactory factory) {
    return std::exchange(MeterFactory(), std::move(factory));
}

// Builds every page and control once, with fixed pixel geometry; later calls only show, hide, move
// or retext them. The window flags leave out the minimise and maximise buttons and ask for a frame
// of fixed size.
TwTvMessage::TwTvMessage(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TwTvMessage"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(DialogFont());
    // The caption is read here at construction, so a caption set later affects only boxes created
    // afterwards.
    setWindowTitle(MessageBoxCaption.isEmpty() ? QGuiApplication::applicationDisplayName()
                                               : MessageBoxCaption);

    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setGeometry(0, 0, kClientWidth, kBandHeight);
    pnTop->setAutoFillBackground(true);
    QPalette topPalette = pnTop->palette();
    topPalette.setColor(QPalette::Window, Qt::white);
    topPalette.setColor(QPalette::WindowText, Qt::black);
    pnTop->setPalette(topPalette);
    txHeadline = MakeLabel(pnTop, QRect(8, 2, 401, 39), true);
    txHeadline->setObjectName(QStringLiteral("txHeadline"));
    txHeadline->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = txHeadline->font();
    bold.setBold(true);
    txHeadline->setFont(bold);

    // The middle panel sits between the two bands. Its bottom bevel at middleHeight - 2 lines up
    // with the top of the button band.
    const int middleHeight = kClientHeight - 2 * kBandHeight;
    pnMessage = new QWidget(this);
    pnMessage->setObjectName(QStringLiteral("pnMessage"));
    pnMessage->setGeometry(0, kBandHeight, kClientWidth, middleHeight);
    bvTopLine = new QFrame(pnMessage);
    bvTopLine->setFrameShape(QFrame::HLine);
    bvTopLine->setFrameShadow(QFrame::Sunken);
    bvTopLine->setGeometry(0, 0, kClientWidth, 2);
    bvBottomLine = new QFrame(pnMessage);
    bvBottomLine->setFrameShape(QFrame::HLine);
    bvBottomLine->setFrameShadow(QFrame::Sunken);
    bvBottomLine->setGeometry(0, middleHeight - 2, kClientWidth, 2);
    pbIcon = new QWidget(pnMessage);
    pbIcon->setObjectName(QStringLiteral("pbIcon"));
    pbIcon->setGeometry(8, 12, 32, 32);
    // The icon is drawn by this dialog's eventFilter when the widget gets a paint event, rather
    // than by a widget subclass.
    pbIcon->installEventFilter(this);

    nbContent = new QStackedWidget(pnMessage);
    nbContent->setObjectName(QStringLiteral("nbContent"));
    // One pixel narrower than 373, so that it ends at the window's edge.
    nbContent->setGeometry(44, 4, 372, 137);

    // Page order matters: SetMode selects pages by index, 0 for the message, 1 for passwords and 2
    // for parameters.
    auto* pageMessage = new QWidget;
    pageMessage->setObjectName(QStringLiteral("Meldung"));
    txMessage = MakeLabel(pageMessage, QRect(8, 12, 353, 109), true);
    txMessage->setObjectName(QStringLiteral("txMessage"));
    nbContent->addWidget(pageMessage);

    auto* pagePassword = new QWidget;
    pagePassword->setObjectName(QStringLiteral("Passwort"));
    // The old-password row sits above the new password and the confirmation below it. SetMode
    // hides the rows a mode does not use, and txPasswordLimit stays hidden until
    // SetMaxPasswordLength sets a limit.
    txPasswordMessage = MakeLabel(pagePassword, QRect(8, 12, 353, 45), true);
    txOldPassword = MakeLabel(pagePassword, QRect(8, 64, 105, 13), false);
    edOldPassword = MakeEdit(pagePassword, QRect(116, 60, 121, 21), "edOldPassword");
    txPassword = MakeLabel(pagePassword, QRect(8, 88, 105, 13), false);
    edPassword = MakeEdit(pagePassword, QRect(116, 84, 121, 21), "edPassword");
    txPassword2 = MakeLabel(pagePassword, QRect(8, 112, 105, 13), false);
    edPassword2 = MakeEdit(pagePassword, QRect(116, 108, 121, 21), "edPassword2");
    txPasswordLimit = MakeLabel(pagePassword, QRect(242, 84, 128, 21), false);
    txPasswordLimit->setObjectName(QStringLiteral("txPasswordLimit"));
    txPasswordLimit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txPasswordLimit->hide();
    txOldPassword->setBuddy(edOldPassword);
    txPassword->setBuddy(edPassword);
    txPassword2->setBuddy(edPassword2);
    nbContent->addWidget(pagePassword);

    auto* pageParameter = new QWidget;
    pageParameter->setObjectName(QStringLiteral("Parameter"));
    txParameterMessage = MakeLabel(pageParameter, QRect(8, 12, 353, 45), true);
    txParameter = MakeLabel(pageParameter, QRect(8, 88, 105, 13), false);
    edParameter = MakeEdit(pageParameter, QRect(116, 84, 241, 21), "edParameter");
    txParameter->setBuddy(edParameter);
    // The check box and the combo box share the row below the edit. SetMode moves whichever one is
    // visible up onto the edit's row.
    cbParameter = new QCheckBox(pageParameter);
    cbParameter->setObjectName(QStringLiteral("cbParameter"));
    cbParameter->setGeometry(8, 108, 353, 17);
    cbParameterList = new QComboBox(pageParameter);
    cbParameterList->setObjectName(QStringLiteral("cbParameterList"));
    cbParameterList->setEditable(false);
    cbParameterList->setGeometry(116, 108, 241, 21);
    nbContent->addWidget(pageParameter);
    // In number mode the event filter drops non-digits. The validator is the same one the password
    // fields use.
    edParameter->installEventFilter(this);
    edParameter->setValidator(new TtvAnsiValidator(edParameter));

    // Labels sit on the edits' text baseline.
    for (QLabel* label : {txOldPassword, txPassword, txPassword2, txParameter}) {
        // Moving each label 4 pixels up and making it 21 high gives it the edits' top and height,
        // so vertical centring puts both texts on one line.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setGeometry(label->x(), label->y() - 4, label->width(), 21);
    }

    // With the symbol font installed the hidden characters show as round bullets.
    const bool wingdings = QFontDatabase::families().contains(QStringLiteral("Wingdings"));
    for (QLineEdit* edit : {edOldPassword, edPassword, edPassword2}) {
        edit->setEchoMode(QLineEdit::Password);
        if (wingdings)
            edit->setFont(QFont(QStringLiteral("Wingdings")));
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(wingdings ? 108 : 42));
        // The key file holds Windows-1252 text only.
        edit->setValidator(new TtvAnsiValidator(edit));
    }

    pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    pnButtons->setGeometry(0, kClientHeight - kBandHeight, kClientWidth, kBandHeight);

    // The translator is a child of the dialog, so it leaves the registry when the dialog is
    // destroyed. Only these four labels are registered as captions; the other texts are set
    // directly by the code that shows them.
    Translator = new TtvTranslator(this, kTexts);
    Translator->AddCaption(txOldPassword, "text", "LblOldPassword");
    Translator->AddCaption(txPassword, "text", "LblPasswordDesign");
    Translator->AddCaption(txPassword2, "text", "LblConfirm");
    Translator->AddCaption(txParameter, "text", "LblValue");
    // Loaded takes the registry's language here, and CreateMessageBox sets the language again
    // explicitly.
    Translator->Loaded();

    // Defaults for a bare box; CreateMessageBox replaces the headline and the mode.
    SetHeadline(QStringLiteral("Information"));
    SetMode(mmMessage);

    // Centred over the main window (or the screen), then inside the work area.
    const QRect area = DesktopWorkArea(this);
    // Falls back to the work area when there is no main window. The clamps at 0 and PullInside
    // keep the corner on screen. For example, a main window at x -300 and 600 wide gives -300 +
    // (600 - 416) / 2 = -208, which is raised to 0.
    QRect over = area;
    if (QWidget* main = ApplicationMainForm())
        over = main->frameGeometry();
    QPoint topLeft(over.x() + (over.width() - width()) / 2, over.y() + (over.height() - height()) / 2);
    topLeft.setX(std::max(0, topLeft.x()));
    topLeft.setY(std::max(0, topLeft.y()));
    move(PullInside(topLeft, size(), area));
}

TwTvMessage::~TwTvMessage() = default;

// Rebuilds the button row from scratch. The old buttons are deleted, and each set bit, in
// kButtonKinds order, gets a button laid out from x 8 with 8-pixel gaps. The help context is
// copied onto the Help button at this point, so SetHelpContext has to be called first.
void TwTvMessage::SetButtons(TMessageButtons buttons) {
    FButtons = buttons;
    for (QPushButton* button : FButtonList)
        delete button;
    FButtonList.clear();
    int left = 8;
    for (const TButtonKind& kind : kButtonKinds) {
        if (!(buttons & kind.Bit))
            continue;
        auto* button = new QPushButton(Translator->Text(kind.Ident), pnButtons);
        button->setObjectName(QLatin1String(kind.Ident));
        // Standard size, wider only where the desktop's font needs it.
        const int width = std::max(
            kButtonWidth, button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')) + 8);
        button->setGeometry(left, 8, width, kButtonHeight);
        button->setProperty("resultCode", kind.Result);
        button->setProperty("isDefault", IsDefaultButton(kind.Bit));
        button->setProperty("isEscape", IsEscapeButton(kind.Bit, buttons));
        if (kind.Bit == mbHelp)
            button->setProperty("helpContext", FHelpContext);
        button->setAutoDefault(true);
        button->show();
        // The lambda captures the button pointer. The connection goes away with the button, which
        // the next rebuild deletes.
        connect(button, &QPushButton::clicked, this, [this, button] { ButtonClicked(button); });
        FButtonList.push_back(button);
        left += width + 8;
    }
    // setDefault only marks the button Qt draws as the default one; keyPressEvent handles Return
    // itself.
    if (QPushButton* button = DefaultButton())
        button->setDefault(true);
    // Called last because the alignment needs the final button widths.
    AlignButtons();
}

// An unknown result code changes nothing. After the new caption is set, every button is measured
// again, with 16 pixels of padding rather than SetButtons' 8, and the row is packed from x 8
// before it is aligned.
void TwTvMessage::SetButtonCaption(int resultCode, const QString& caption) {
    QPushButton* target = FindButton(resultCode);
    if (target == nullptr)
        return;
    target->setText(caption);
    // The accessible name leaves out the '&', so screen readers do not read the mnemonic marker.
    target->setAccessibleName(QString(caption).remove(u'&'));
    int left = 8;
    for (QPushButton* button : FButtonList) {
        const int width = std::max(
            kButtonWidth, button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')) + 16);
        button->setGeometry(left, 8, width, kButtonHeight);
        left += width + 8;
    }
    AlignButtons();
}

// Right-aligns by walking from the last button leftwards. With three 75-wide buttons the last
// starts at 416 - 8 - 75 = 333, the next at 250 and the first at 167.
void TwTvMessage::AlignButtons() {
    if (FButtonAlignment != 1 || FButtonList.empty())
        return;
    int left = kClientWidth - kRightMargin;
    for (auto it = FButtonList.rbegin(); it != FButtonList.rend(); ++it) {
        left -= (*it)->width();
        (*it)->move(left, (*it)->y());
        left -= 8;
    }
}

// An unchanged value does nothing; otherwise the buttons are aligned again at once.
void TwTvMessage::SetButtonAlignment(unsigned char alignment) {
    if (alignment == FButtonAlignment)
        return;
    FButtonAlignment = alignment;
    AlignButtons();
}

// Only repaints the icon; CreateMessageBox chooses the headline for a kind.
void TwTvMessage::SetKind(unsigned char kind) {
    FKind = kind;
    pbIcon->update();
}

// The modes are used as ranges: mmPassword through mmChangePassword are the password modes, and
// any other value besides mmMessage selects the parameter page. There, mmOption shows only the
// check box and mmChoice only the combo box, each moved onto the edit's row or back to y 108.
void TwTvMessage::SetMode(unsigned char mode) {
    FMode = mode;
    const bool password = mode >= mmPassword && mode <= mmChangePassword;
    if (mode == mmMessage) {
        nbContent->setCurrentIndex(0);
    } else if (password) {
        nbContent->setCurrentIndex(1);
        const bool confirm = mode != mmPassword;
        const bool change = mode == mmChangePassword;
        txOldPassword->setVisible(change);
        edOldPassword->setVisible(change);
        txPassword2->setVisible(confirm);
        edPassword2->setVisible(confirm);
        // The text is set directly, on top of the caption that the translator registered for this
        // label.
        txPassword->setText(Translator->Text(change ? "LblNewPassword" : "LblPassword"));
    } else {
        nbContent->setCurrentIndex(2);
        const bool option = mode == mmOption;
        const bool choice = mode == mmChoice;
        txParameter->setVisible(!option);
        edParameter->setVisible(!option && !choice);
        cbParameter->setVisible(option);
        cbParameterList->setVisible(choice);
        cbParameter->move(cbParameter->x(), option ? edParameter->y() : 108);
        cbParameterList->move(cbParameterList->x(), choice ? edParameter->y() : 108);
    }
    // Repaints because PaintIcon picks a different image for mkMessage in the password and text
    // modes.
    pbIcon->update();
}

QString TwTvMessage::Headline() const {
    return txHeadline->text();
}

void TwTvMessage::SetHeadline(const QString& headline) {
    txHeadline->setText(headline);
}

QString TwTvMessage::MessageText() const {
    return txMessage->text();
}

void TwTvMessage::SetMessageText(const QString& text) {
    txMessage->setText(text);
}

// Returns the last button with that code, or null. The Help button carries mrNone.
QPushButton* TwTvMessage::FindButton(int resultCode) const {
    QPushButton* found = nullptr;
    for (QPushButton* button : FButtonList)
        if (button->property("resultCode").toInt() == resultCode)
            found = button;
    return found;
}

// The first button that SetButtons flagged, so Yes comes before OK; null when neither is present.
QPushButton* TwTvMessage::DefaultButton() const {
    for (QPushButton* button : FButtonList)
        if (button->property("isDefault").toBool())
            return button;
    return nullptr;
}

QPushButton* TwTvMessage::EscapeButton() const {
    for (QPushButton* button : FButtonList)
        if (button->property("isEscape").toBool())
            return button;
    return nullptr;
}

// Help keeps the dialog open. In a password mode, OK closes only if ValidatePassword succeeds, and
// a failing check shows its own warning first.
void TwTvMessage::ButtonClicked(QPushButton* button) {
    const int result = button->property("resultCode").toInt();
    if (result == mrNone)
        return; // Help: stays open
    if (result == mrOk && FMode >= mmPassword && FMode <= mmChangePassword && !ValidatePassword())
        return;
    done(result);
}

// Hides this dialog while a nested warning box runs, then shows it again with the offending field
// selected and focused. If CancelMessageBoxes or done ended this dialog during the warning,
// FFinished is set and the dialog stays hidden. selectBeforeShow also focuses the field before
// show.
void TwTvMessage::FailCheck(const char* headlineIdent, const QString& text, QLineEdit* field,
                            bool selectBeforeShow) {
    setResult(mrNone);
    hide();
    ShowMessageBox(Translator->Text(headlineIdent), text, mkWarning, mbOK);
    if (FFinished)
        return; // ended from outside meanwhile
    if (selectBeforeShow) {
        field->selectAll();
        field->setFocus();
    }
    show();
    activateWindow();
    field->selectAll();
    field->setFocus();
}

// Zero or a negative length means no limit: the edits then get 32767 and the hint is hidden.
// Otherwise the hint's %d gets the number, so 20 gives "höchstens 20 Zeichen". edOldPassword keeps
// its own limit.
void TwTvMessage::SetMaxPasswordLength(int length) {
    FMaxPasswordLength = length > 0 ? length : 0;
    const int limit = FMaxPasswordLength > 0 ? FMaxPasswordLength : 32767; // QLineEdit's own limit
    edPassword->setMaxLength(limit);
    edPassword2->setMaxLength(limit);
    const QString hint =
        Translator->Text("LblMaxLength").replace(QLatin1String("%d"), QString::number(FMaxPasswordLength));
    txPasswordLimit->setText(FMaxPasswordLength > 0 ? hint : QString());
    txPasswordLimit->setVisible(FMaxPasswordLength > 0);
    // Read with the field by screen readers.
    edPassword->setAccessibleDescription(FMaxPasswordLength > 0 ? hint : QString());
}

// Accepts only the first meter that is not null. The meter is reparented onto the password page
// just under the new-password edit. The confirmation row, the dialog, the middle panel, the page
// area, the bottom bevel and the button band then grow or move down by one 20-pixel row.
void TwTvMessage::SetPasswordMeter(QWidget* meter) {
    if (!meter || FPasswordMeter)
        return;
    FPasswordMeter = meter;
    meter->setParent(edPassword->parentWidget());
    meter->setGeometry(edPassword->x(), edPassword->y() + edPassword->height() + 2, 241, kMeterRowHeight - 4);
    meter->show();
    // The confirmation moves down by one row, and with it everything below.
    for (QWidget* below : std::initializer_list<QWidget*>{txPassword2, edPassword2})
        below->move(below->x(), below->y() + kMeterRowHeight);
    setFixedSize(width(), height() + kMeterRowHeight);
    pnMessage->resize(pnMessage->width(), pnMessage->height() + kMeterRowHeight);
    nbContent->resize(nbContent->width(), nbContent->height() + kMeterRowHeight);
    bvBottomLine->move(bvBottomLine->x(), bvBottomLine->y() + kMeterRowHeight);
    pnButtons->move(pnButtons->x(), pnButtons->y() + kMeterRowHeight);
    // The taller box may now reach past the bottom of the work area, so it is pulled back inside.
    move(PullInside(pos(), size(), DesktopWorkArea(this)));
}

// Runs the checks in order and stops at the first failure, which shows a warning and returns false
// so the dialog stays open. The order is: the expected password in mmPassword when
// CheckExpectedPassword is set, the current password in mmChangePassword, then for new and changed
// passwords the confirmation, the minimum length and blanks at either end.
bool TwTvMessage::ValidatePassword() {
    if (FMode == mmPassword && CheckExpectedPassword && edPassword->text() != ExpectedPassword) {
        FailCheck("MsgWrongPassword1", Translator->Text("MsgWrongPassword2"), edPassword, false);
        return false;
    }
    if (FMode == mmChangePassword && edOldPassword->text() != ExpectedPassword) {
        FailCheck("MsgWrongPassword3", Translator->Text("MsgWrongPassword2"), edOldPassword, false);
        return false;
    }
    if (FMode == mmNewPassword || FMode == mmChangePassword) {
        if (edPassword->text() != edPassword2->text()) {
            FailCheck("MsgWrongConfirmation1", Translator->Text("MsgWrongConfirmation2"), edPassword2, true);
            return false;
        }
        // size() counts UTF-16 code units; for example, "abc" fails when MinPasswordLength is 4.
        if (MinPasswordLength > 0 && edPassword->text().size() < MinPasswordLength) {
            FailCheck("MsgToShort1",
                      Translator->Text("MsgToShort2")
                          .replace(QLatin1String("%d"), QString::number(MinPasswordLength)),
                      edPassword, true);
            return false;
        }
        const QString typed = edPassword->text();
        if (FMaxPasswordLength > 0 && !typed.isEmpty() && (typed.front() == u' ' || typed.back() == u' ')) {
            FailCheck("MsgBlankEnds1", Translator->Text("MsgBlankEnds2"), edPassword, true);
            return false;
        }
    }
    return true;
}

// Runs its own event loop, which finished ends, instead of calling QDialog::exec. The dialog stays
// listed in Running for the whole loop so that CancelMessageBoxes can reach it. If done already
// ran during show, the loop is skipped. The result is whatever done set, or mrNone.
int TwTvMessage::Execute() {
    FFinished = false;
    setResult(mrNone);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    Running().push_back(this);
    show();
    if (!FFinished)
        loop.exec(QEventLoop::DialogExec);
    // Removes this dialog's entry and leaves the outer dialogs listed.
    std::erase(Running(), QPointer<TwTvMessage>(this));
    return result();
}

// FFinished lets Execute and FailCheck notice a dialog that ended while they were not waiting in
// the loop.
void TwTvMessage::done(int result) {
    FFinished = true;
    QDialog::done(result);
}

void TwTvMessage::reject() {
    // The close box, and dialogs cancelled from outside, answer Cancel.
    done(mrCancel);
}

void TwTvMessage::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
}

// Only plain keys, with the keypad flag allowed, are handled here; with Ctrl, Alt or Shift held
// the key goes on to QDialog.
void TwTvMessage::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & ~(Qt::KeypadModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Return presses the focused button if it is one of the row's buttons, and otherwise the
        // default button, even when an edit has focus. With neither, Return is consumed and does
        // nothing.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* button = focused && focused->parentWidget() == pnButtons ? focused : DefaultButton();
        if (button)
            button->click();
        return;
    }
    // Escape clicks the escape button, so the press goes through ButtonClicked. Without one,
    // Escape does nothing here, and the close box still answers Cancel through reject.
    case Qt::Key_Escape:
        if (QPushButton* button = EscapeButton())
            button->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Measures the visible labels of the current page without '&' and moves the fields right when a
// label needs more than 100 pixels: a 120-pixel label gives left 8 + 120 + 8 = 136. The parameter
// edit, the choice list and the meter keep their right edge at 357, so they get narrower. The
// labels end 3 pixels before the fields.
void TwTvMessage::LayoutFields() {
    // The edits start at 116 unless a label needs more room in the desktop's font.
    int labels = 0;
    for (QLabel* label : {txOldPassword, txPassword, txPassword2, txParameter})
        if (!label->isHidden() && label->parentWidget() == nbContent->currentWidget())
            labels =
                std::max(labels, label->fontMetrics().horizontalAdvance(QString(label->text()).remove(u'&')));
    const int left = std::max(116, 8 + labels + 8);
    for (QWidget* field : std::initializer_list<QWidget*>{edOldPassword, edPassword, edPassword2}) {
        field->move(left, field->y());
    }
    for (QWidget* field : std::initializer_list<QWidget*>{edParameter, cbParameterList, FPasswordMeter}) {
        if (field)
            field->setGeometry(left, field->y(), 116 + 241 - left, field->height());
    }
    for (QLabel* label : {txOldPassword, txPassword, txPassword2, txParameter})
        label->resize(left - 8 - 3, label->height());
    // The length hint stays beside the field when wider labels push the
    // fields right: they give up the room it needs rather than cover it.
    if (!txPasswordLimit->isHidden()) {
        const int hint = txPasswordLimit->fontMetrics().horizontalAdvance(txPasswordLimit->text()) + 2;
        // Field width is what is left after the hint, clamped to 80..121. For example, a 372-wide
        // page, left 116 and a 100-pixel hint leave 372 - 8 - 116 - 5 - 100 = 143, which is cut to
        // 121.
        const int fieldWidth = std::clamp(nbContent->width() - 8 - left - 5 - hint, 80, 121);
        for (QLineEdit* field : {edOldPassword, edPassword, edPassword2})
            field->resize(fieldWidth, field->height());
        const int hintLeft = left + fieldWidth + 5;
        txPasswordLimit->setGeometry(hintLeft, txPasswordLimit->y(), nbContent->width() - hintLeft,
                                     txPasswordLimit->height());
    }
}

// Layout runs before the dialog appears, so the measurements use the final texts. Focus goes to
// the mode's first field only when nothing has focus yet. The hook is put off to the next turn of
// the event loop and skipped if the dialog has since been hidden or finished.
void TwTvMessage::showEvent(QShowEvent* event) {
    LayoutFields();
    QDialog::showEvent(event);
    QWidget* first = nullptr;
    switch (FMode) {
    case mmMessage:
        first = DefaultButton();
        break;
    case mmPassword:
    case mmNewPassword:
        first = edPassword;
        break;
    case mmChangePassword:
        first = edOldPassword;
        break;
    case mmOption:
        first = cbParameter;
        break;
    case mmChoice:
        first = cbParameterList;
        break;
    default:
        first = edParameter;
    }
    if (first && !focusWidget())
        first->setFocus();
    if (Hook()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !FFinished && Hook())
                Hook()(*this);
        });
    }
}

// Paints the icon widget itself, and in number mode filters the parameter edit's key presses; all
// other events go to QDialog.
bool TwTvMessage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pbIcon && event->type() == QEvent::Paint) {
        PaintIcon(pbIcon);
        return true;
    }
    if (watched == edParameter && event->type() == QEvent::KeyPress && FMode == mmNumber) {
        // Whole numbers only: printable characters other than digits are dropped;
        // control keys and clipboard shortcuts pass.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        // A one-character text with a code of at least 32 is a printable character, and it is
        // swallowed unless it is a digit.
        if (!shortcut && text.size() == 1 && text[0].unicode() >= 32 && !(text[0] >= u'0' && text[0] <= u'9'))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Kinds up to mkConfirmation use their own image index. mkMessage takes image 4 in the password
// modes and 3 in the modes from mmText on. Any other combination leaves the area filled with the
// window colour.
void TwTvMessage::PaintIcon(QWidget* target) {
    QPainter painter(target);
    painter.fillRect(target->rect(), palette().window());
    int image = -1;
    if (FKind <= mkConfirmation)
        image = FKind;
    else if (FKind == mkMessage && FMode >= mmPassword && FMode <= mmChangePassword)
        image = 4;
    else if (FKind == mkMessage && FMode >= mmText)
        image = 3;
    if (image >= 0)
        painter.drawPixmap(0, 0, MessageIcon(image));
}

// ---------------------------------------------------------------------------

void CancelMessageBoxes() {
    // Works on a copy, because rejecting a dialog ends its Execute, which can change Running. The
    // innermost dialogs go first, and entries for dialogs already destroyed are null and skipped.
    const std::vector<QPointer<TwTvMessage>> running = Running();
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (*it)
            (*it)->reject();
}

// The order matters: the language is set before SetButtons reads the captions, the help context
// before the buttons copy it, and the buttons before SetButtonAlignment. A non-negative x and y
// replace the centred position and are kept inside the work area. An empty headline takes the
// kind's default in the registry's language, and kinds past the table keep "Information".
std::unique_ptr<TwTvMessage> CreateMessageBox(const QString& headline, const QString& text,
                                              unsigned char mode, unsigned char kind, TMessageButtons buttons,
                                              int helpContext, int x, int y) {
    // Not a child of the main window: the caller owns the dialog, the main window
    // only stays beneath it.
    auto box = std::make_unique<TwTvMessage>(nullptr);
    if (QWidget* main = ApplicationMainForm(); main && main->windowHandle()) {
        // winId creates the native window, so windowHandle is not null when the transient parent
        // is set.
        box->winId();
        box->windowHandle()->setTransientParent(main->windowHandle());
    }
    box->Translator->SetLanguage(TranslatorList().CurrentLanguageName());
    box->SetHelpContext(helpContext);
    box->SetKind(kind);
    box->SetButtons(buttons);
    box->SetMessageText(text);
    box->SetButtonAlignment(MessageButtonAlignment);
    box->SetMode(mode);
    if (x >= 0 && y >= 0)
        box->move(PullInside(QPoint(x, y), box->size(), DesktopWorkArea(box.get())));
    if (!headline.isEmpty())
        box->SetHeadline(headline);
    else if (kind < std::size(kKindHeadlines))
        box->SetHeadline(
            QString::fromUtf8(kKindHeadlines[kind][TranslatorList().CurrentLanguage() == 1 ? 1 : 0]));
    return box;
}

int ShowMessageBoxAt(const QString& headline, const QString& text, unsigned char kind,
                     TMessageButtons buttons, int helpContext, int x, int y) {
    // The box is destroyed when this function returns, after Execute has given its result.
    auto box = CreateMessageBox(headline, text, mmMessage, kind, buttons, helpContext, x, y);
    return box->Execute();
}

int ShowMessageBox(const QString& headline, const QString& text, unsigned char kind, TMessageButtons buttons,
                   int helpContext) {
    // -1 for both coordinates keeps the centred position.
    return ShowMessageBoxAt(headline, text, kind, buttons, helpContext, -1, -1);
}

int ShowMessageText(const QString& text, unsigned char kind, TMessageButtons buttons, int helpContext) {
    return ShowMessageBoxAt(QString(), text, kind, buttons, helpContext, -1, -1);
}

namespace {
// The prompt goes to the page's own label rather than txMessage, and every input box gets OK and
// Cancel.
std::unique_ptr<TwTvMessage> CreateInputBox(const QString& headline, const QString& text, unsigned char mode,
                                            int helpContext) {
    auto box = CreateMessageBox(headline, QString(), mode, mkMessage, mbOKCancel, helpContext, -1, -1);
    if (mode >= mmPassword && mode <= mmChangePassword)
        box->txPasswordMessage->setText(text);
    else
        box->txParameterMessage->setText(text);
    return box;
}
} // namespace

bool CheckPasswordBox(const QString& headline, const QString& text, const QString& expectedPassword,
                      int helpContext) {
    // Only OK counts, and OK closes the box only after the typed text matched expectedPassword.
    auto box = CreateInputBox(headline, text, mmPassword, helpContext);
    box->ExpectedPassword = expectedPassword;
    return box->Execute() == mrOk;
}

bool InputPasswordBox(const QString& headline, const QString& text, QString& password, int helpContext) {
    auto box = CreateInputBox(headline, text, mmPassword, helpContext);
    // With the comparison off, OK accepts whatever was typed, an empty entry included.
    box->CheckExpectedPassword = false;
    if (box->Execute() != mrOk)
        return false;
    password = box->edPassword->text();
    return true;
}

void ShowWrongPasswordBox() {
    // The same words, in the language in effect, as the prompt's own check.
    const TtvTranslator texts(nullptr, kTexts);
    ShowMessageBox(texts.Text("MsgWrongPassword1"), texts.Text("MsgWrongPassword2"), mkWarning, mbOK);
}

bool NewPasswordBox(const QString& headline, const QString& text, QString& password, int minLength,
                    int helpContext, int maxLength) {
    auto box = CreateInputBox(headline, text, mmNewPassword, helpContext);
    // The meter is built for the page area and the edit it rates; a factory that returns null
    // leaves the layout unchanged.
    if (MeterFactory())
        box->SetPasswordMeter(MeterFactory()(box->nbContent, box->edPassword));
    // These are set before Execute because ValidatePassword reads them when OK is pressed.
    box->MinPasswordLength = minLength;
    box->SetMaxPasswordLength(maxLength);
    if (box->Execute() != mrOk)
        return false;
    password = box->edPassword->text();
    return true;
}

bool ChangePasswordBox(const QString& headline, const QString& text, const QString& currentPassword,
                       QString& newPassword, int minLength, int helpContext, int maxLength) {
    auto box = CreateInputBox(headline, text, mmChangePassword, helpContext);
    if (MeterFactory())
        box->SetPasswordMeter(MeterFactory()(box->nbContent, box->edPassword));
    // ValidatePassword compares the current password before it checks the new one.
    box->ExpectedPassword = currentPassword;
    box->MinPasswordLength = minLength;
    box->SetMaxPasswordLength(maxLength);
    if (box->Execute() != mrOk)
        return false;
    newPassword = box->edPassword->text();
    return true;
}

bool InputTextBox(const QString& headline, const QString& text, const QString& label, QString& value,
                  int helpContext, int maxLength) {
    auto box = CreateInputBox(headline, text, mmText, helpContext);
    box->txParameter->setText(label);
    // A maxLength of 0 or less keeps QLineEdit's own limit. The limit is set before the text, so a
    // value that is too long gets cut.
    if (maxLength > 0)
        box->edParameter->setMaxLength(maxLength);
    box->edParameter->setText(value);
    if (box->Execute() != mrOk)
        return false;
    value = box->edParameter->text();
    return true;
}

bool InputNumberBox(const QString& headline, const QString& text, const QString& label, int& value,
                    int helpContext) {
    auto box = CreateInputBox(headline, text, mmNumber, helpContext);
    box->txParameter->setText(label);
    box->edParameter->setText(QString::number(value));
    if (box->Execute() != mrOk)
        return false;
    // The text goes through Utf8ToAnsi, which gives an empty string when it fails, and then
    // through TextToIntDef with 0 as the default.
    value = TextToIntDef(Utf8ToAnsi(box->edParameter->text().toStdString()).value_or(AnsiString()), 0);
    return true;
}

bool InputOptionBox(const QString& headline, const QString& text, const QString& optionCaption, bool& state,
                    int helpContext) {
    auto box = CreateInputBox(headline, text, mmOption, helpContext);
    box->cbParameter->setText(optionCaption);
    // Cancel leaves state untouched.
    box->cbParameter->setChecked(state);
    if (box->Execute() != mrOk)
        return false;
    state = box->cbParameter->isChecked();
    return true;
}

bool InputChoiceBox(const QString& headline, const QString& text, const QString& label,
                    const QStringList& items, int& index, int helpContext) {
    auto box = CreateInputBox(headline, text, mmChoice, helpContext);
    box->txParameter->setText(label);
    box->cbParameterList->addItems(items);
    // An out-of-range index shows no selection, and OK then returns -1 in index.
    box->cbParameterList->setCurrentIndex(index >= 0 && index < items.size() ? index : -1);
    if (box->Execute() != mrOk)
        return false;
    index = box->cbParameterList->currentIndex();
    return true;
}
