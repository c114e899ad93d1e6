// The one dialog for every question, notice and small input of the program: a
// message box with a free choice of buttons, a password entry in three modes
// and a prompt for one value. The free functions build the dialog for one
// purpose, show it modally, free it and hand back the result.
//
// Scripting the dialogs from tests (also from other areas' tests):
//   SetMessageBoxHook(hook) installs a function that is called, from the event
//   loop, every time a TwTvMessage has become visible - including the nested
//   warning of a failed password check and the dialog reappearing after it. The
//   hook drives the real widgets (QTest::keyClicks on box.edPassword,
//   box.FindButton(mrOk)->click(), box.close() for the close box, Enter/Escape
//   key presses on the dialog) and must eventually end the dialog. Without a
//   hook, QApplication::activeModalWidget() also finds the visible dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class TtvTranslator;

// Selects the icon and, without a headline, the headline.
enum TMessageKind : unsigned char {
    mkWarning = 0,
    mkError = 1,
    mkInformation = 2,
    mkConfirmation = 3,
    mkMessage = 4,
};

// Selects the page and the fields shown.
enum TMessageMode : unsigned char {
    mmMessage = 0,
    mmPassword = 1,
    mmNewPassword = 2,
    mmChangePassword = 3,
    mmText = 4,
    mmNumber = 5,
    mmOption = 6,
    mmChoice = 7,
};

// Button set: a flag word; buttons always appear in the order of the bits.
using TMessageButtons = unsigned short;
constexpr TMessageButtons mbYes = 1;
constexpr TMessageButtons mbNo = 2;
constexpr TMessageButtons mbOK = 4;
constexpr TMessageButtons mbCancel = 8;
constexpr TMessageButtons mbAbort = 16;
constexpr TMessageButtons mbRetry = 32;
constexpr TMessageButtons mbIgnore = 64;
constexpr TMessageButtons mbAll = 128;
constexpr TMessageButtons mbNoToAll = 256;
constexpr TMessageButtons mbYesToAll = 512;
constexpr TMessageButtons mbHelp = 1024;
constexpr TMessageButtons mbYesNo = mbYes | mbNo;
constexpr TMessageButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMessageButtons mbOKCancel = mbOK | mbCancel;

// Result codes. 0: no result (the Help button); the close box gives mrCancel.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

// Window title of every dialog of this unit (the project name once the program
// information is loaded).
extern QString MessageBoxCaption;
// 1: buttons right-aligned (applied to every dialog); any other value: left.
extern unsigned char MessageButtonAlignment;

class TwTvMessage : public QDialog {
    Q_OBJECT
public:
    explicit TwTvMessage(QWidget* owner = nullptr);
    ~TwTvMessage() override;

    TMessageButtons Buttons() const { return FButtons; }
    // Rebuilds the buttons for the set (left to right in bit order) and aligns them.
    void SetButtons(TMessageButtons buttons);
    unsigned char Kind() const { return FKind; }
    void SetKind(unsigned char kind);
    unsigned char Mode() const { return FMode; }
    // Shows the mode's page and fields; unknown modes show those of mmText.
    void SetMode(unsigned char mode);
    unsigned char ButtonAlignment() const { return FButtonAlignment; }
    void SetButtonAlignment(unsigned char alignment);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int helpContext) { FHelpContext = helpContext; }

    QString Headline() const;
    void SetHeadline(const QString& headline);
    QString MessageText() const;
    void SetMessageText(const QString& text);

    // The last button with this result code, or nullptr.
    QPushButton* FindButton(int resultCode) const;
    // Gives the button of that result code another caption (a question whose
    // answers are actions); the buttons are laid out again to fit it.
    void SetButtonCaption(int resultCode, const QString& caption);
    const std::vector<QPushButton*>& ButtonList() const { return FButtonList; }
    // The button Enter presses / Escape presses, or nullptr.
    QPushButton* DefaultButton() const;
    QPushButton* EscapeButton() const;

    // Shows the dialog modally and returns the result code.
    int Execute();

    // Validation of the OK button in the password modes; true when it may close.
    bool ValidatePassword();

    QString ExpectedPassword;
    // Off: the password mode takes any entry and leaves the check to the caller.
    bool CheckExpectedPassword = true;
    int MinPasswordLength = 0;
    // New and change modes: the longest password the fields take (0: no limit),
    // shown next to the field. A limit also refuses blanks at either end, which
    // a field of that width would not keep.
    void SetMaxPasswordLength(int length);
    int MaxPasswordLength() const { return FMaxPasswordLength; }
    // New and change modes: puts the widget under the new password (between it
    // and the confirmation) and makes the dialog taller by its height.
    void SetPasswordMeter(QWidget* meter);
    QWidget* PasswordMeter() const { return FPasswordMeter; }

    // The controls, named as in the form.
    QWidget* pnTop;
    QLabel* txHeadline;
    QWidget* pnMessage;
    QFrame* bvTopLine;
    QFrame* bvBottomLine;
    QWidget* pbIcon;
    QStackedWidget* nbContent;
    QLabel* txMessage;
    QLabel* txPasswordMessage;
    QLabel* txOldPassword;
    QLineEdit* edOldPassword;
    QLabel* txPassword;
    QLineEdit* edPassword;
    QLabel* txPassword2;
    QLineEdit* edPassword2;
    QLabel* txPasswordLimit;
    QLabel* txParameterMessage;
    QLabel* txParameter;
    QLineEdit* edParameter;
    QCheckBox* cbParameter;
    QComboBox* cbParameterList;
    QWidget* pnButtons;
    TtvTranslator* Translator;

public slots:
    void done(int result) override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FMaxPasswordLength = 0;
    QWidget* FPasswordMeter = nullptr;
    void AlignButtons();
    void LayoutFields();
    void ButtonClicked(QPushButton* button);
    void PaintIcon(QWidget* target);
    void FailCheck(const char* headlineIdent, const QString& text, QLineEdit* field, bool selectBeforeShow);

    TMessageButtons FButtons = 0;
    unsigned char FKind = mkInformation;
    unsigned char FMode = mmMessage;
    unsigned char FButtonAlignment = 0;
    int FHelpContext = 0;
    std::vector<QPushButton*> FButtonList;
    bool FFinished = false;
};

// Called every time a message dialog has become visible (see the top of this file).
using TMessageBoxHook = std::function<void(TwTvMessage& box)>;
// Installs the hook (an empty function removes it) and returns the previous one.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);

// Ends every message dialog that is running, innermost first, with mrCancel -
// also one that is hidden for a moment while it shows a failed password check's
// warning (for the inactivity timeout).
void CancelMessageBoxes();

// Builds the dialog without showing it; x and y >= 0 place it there (kept inside
// the work area's right and bottom edges). The caller owns the result.
std::unique_ptr<TwTvMessage> CreateMessageBox(const QString& headline, const QString& text,
                                              unsigned char mode, unsigned char kind, TMessageButtons buttons,
                                              int helpContext, int x, int y);
int ShowMessageBoxAt(const QString& headline, const QString& text, unsigned char kind,
                     TMessageButtons buttons, int helpContext, int x, int y);
int ShowMessageBox(const QString& headline, const QString& text, unsigned char kind, TMessageButtons buttons,
                   int helpContext = 0);
int ShowMessageText(const QString& text, unsigned char kind, TMessageButtons buttons, int helpContext = 0);

// True exactly when the dialog ends with OK; outputs are written only then.
bool CheckPasswordBox(const QString& headline, const QString& text, const QString& expectedPassword,
                      int helpContext = 0);
// A password prompt that takes any entry: for callers that can tell a right
// password only by trying it. Outputs are written only on OK.
bool InputPasswordBox(const QString& headline, const QString& text, QString& password, int helpContext = 0);
// The warning a password prompt shows for a wrong entry.
void ShowWrongPasswordBox();
// The new and change prompts show, under the new password, a widget the
// program makes for the field (its strength meter; this library has no
// estimate of its own). The factory creates it as a child of parent and keeps
// it told of the field's text. An empty factory shows none. Returns the previous one.
using TPasswordMeterFactory = std::function<QWidget*(QWidget* parent, QLineEdit* password)>;
TPasswordMeterFactory SetPasswordMeterFactory(TPasswordMeterFactory factory);

// maxLength: the longest new password (0: no limit); with a limit, blanks at
// either end are refused too.
bool NewPasswordBox(const QString& headline, const QString& text, QString& password, int minLength,
                    int helpContext = 0, int maxLength = 0);
bool ChangePasswordBox(const QString& headline, const QString& text, const QString& currentPassword,
                       QString& newPassword, int minLength, int helpContext = 0, int maxLength = 0);
// maxLength: the longest text that can be typed (0: no limit).
bool InputTextBox(const QString& headline, const QString& text, const QString& label, QString& value,
                  int helpContext = 0, int maxLength = 0);
// Digits only can be typed; on OK the text is converted, anything but a whole number gives 0.
bool InputNumberBox(const QString& headline, const QString& text, const QString& label, int& value,
                    int helpContext = 0);
bool InputOptionBox(const QString& headline, const QString& text, const QString& optionCaption, bool& state,
                    int helpContext = 0);
// index: the selected item, -1 for none.
bool InputChoiceBox(const QString& headline, const QString& text, const QString& label,
                    const QStringList& items, int& index, int helpContext = 0);
