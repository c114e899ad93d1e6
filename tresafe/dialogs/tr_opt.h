// The settings dialog "Einstellungen": four pages of settings read from the
// window's two settings files when it opens and written back on "Ok", plus
// the buttons that register the key file type with the desktop at once.
#pragma once

#include <QDialog>
#include <QLineEdit>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TSettingsHost;

// An edit that takes a key combination instead of text: a key pressed with
// its modifiers replaces the text with the combination's name; Backspace
// empties it; typing keys without Ctrl or Alt and lone modifiers are ignored;
// Escape is left to the dialog.
class TShortcutEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TShortcutEdit(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TwOptions : public QDialog {
    Q_OBJECT
public:
    TwOptions(TSettingsHost& host, QWidget* owner);

    // Loads the controls, shows the dialog and, after "Ok", stores the values
    // and registers the global shortcut keys anew. True exactly after "Ok".
    // While it is open the program's own global shortcut keys are released,
    // so that pressing one records it instead of running it.
    bool EditSettings();

    // The two halves of EditSettings, for the tests. StoreSettings reports
    // combinations that could not be registered in a message.
    void LoadSettings();
    void StoreSettings();

    // Controls, named as in the form.
    QTabWidget* pgOptionen = nullptr;
    QComboBox* cbDoppelklick = nullptr;
    QLineEdit* edCurrency = nullptr;
    QComboBox* cbTbxTheme = nullptr;
    QSpinBox* edMRUItems = nullptr;
    QCheckBox* cbNetworkLock = nullptr;
    QCheckBox* cbTimerAktiv = nullptr;
    QLabel* txTimerZeit = nullptr;
    QSpinBox* edTimerMinuten = nullptr;
    QLabel* txTimerZeit2 = nullptr;
    QLabel* txTimerSpeichern = nullptr;
    QRadioButton* rbTimerNichtSpeichern = nullptr;
    QRadioButton* rbTimerSpeichern = nullptr;
    QCheckBox* cbBackupFiles = nullptr;
    QCheckBox* cbSealedFormat = nullptr;
    QSpinBox* edClipboardSeconds = nullptr;
    QCheckBox* cbRegisterFiles = nullptr;
    QPushButton* btRegister = nullptr;
    QPushButton* btUnregister = nullptr;
    QCheckBox* cbSystemShortcuts = nullptr;
    QLabel* txLoginShortcut = nullptr;
    QLabel* txPasswordShortcut = nullptr;
    QLabel* txReferenceShortcut = nullptr;
    QLabel* txOtpShortcut = nullptr;
    TShortcutEdit* edLoginShortcut = nullptr;
    TShortcutEdit* edPasswordShortcut = nullptr;
    TShortcutEdit* edReferenceShortCut = nullptr;
    TShortcutEdit* edOtpShortcut = nullptr;
    QLabel* txHotKeysUnavailable = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildOptionsPage();
    void BuildSecurityPage();
    void BuildRegistrationPage();
    void BuildKeyboardPage();
    void ApplyTimerRule();
    void ApplyShortcutRule();
    void WriteValues();
    // Ok: the shortcut keys must be ones this program may take for the whole
    // desktop, and each may start one command only.
    void OkClicked();
    bool CheckShortcuts();

    TSettingsHost& FHost;
    QWidget* FOwner;
    bool FPlaced = false;
};
