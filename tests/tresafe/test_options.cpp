// The settings dialog on real settings files, the capture of shortcut keys,
// the shortcut texts, administrator defaults and the clipboard countdown.
#include "mw_script.h"
#include "tl_ini.h"
#include "tr_clipboard.h"
#include "tr_host.h"
#include "tr_opt.h"
#include "tr_settings.h"
#include "tr_shortcut.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The window as the dialog sees it, with settings files in a temporary folder.
class TFakeSettingsHost : public TSettingsHost {
public:
    // Both settings files live in the temporary folder, which is empty at first, so every test
    // starts without stored values.
    explicit TFakeSettingsHost(const QTemporaryDir& dir)
        : User(dir.filePath("user.ini"), TtvIniFileOptions(0)),
          Program(dir.filePath("program.ini"), TtvIniFileOptions(0)) {}

    TtvIniFile& UserSettings() override { return User; }
    TtvIniFile& ProgramSettings() override { return Program; }
    int RecentFilesMaxCount() const override { return MaxCount; }
    // Each call is written to Calls, so tests can check which host methods the dialog used and in
    // what order.
    void SetRecentFilesMaxCount(int count) override {
        MaxCount = count;
        Calls << QStringLiteral("MRU %1").arg(count);
    }
    // Writes the theme to the user file only when asked to store it. It always reports success.
    bool ActivateTheme(const QString& name, bool store) override {
        Calls << QStringLiteral("Theme ") + name;
        if (store)
            User.WriteString("Options", "Theme", name);
        return true;
    }
    void UnregisterHotKeys() override { Calls << "Unregister"; }
    // Records the stored "Shortcuts" flag at the moment of registration, so a test can see that
    // registering used the values already stored. It returns Refused as the combinations that
    // could not be registered.
    QStringList RegisterHotKeys() override {
        Calls << "Register";
        RegisteredWith = User.ReadBool("Options", "Shortcuts", false);
        return Refused;
    }
    QString HotKeysUnavailableReason() const override { return Reason; }
    QString ProgramFile() const override { return QStringLiteral("/opt/tresoria/tresafe"); }

    TtvIniFile User;
    TtvIniFile Program;
    // What RecentFilesMaxCount reports until the dialog sets a new count.
    int MaxCount = 4;
    QStringList Calls;
    bool RegisteredWith = false;
    QString Reason;
    // What RegisterHotKeys reports as not registered.
    QStringList Refused;
};

} // namespace

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void shortcutTexts_data();
    void shortcutTexts();
    void unreadableShortcutTexts_data();
    void unreadableShortcutTexts();
    void captureRules_data();
    void captureRules();
    void escapeCancels();
    void shortcutsOthersNeedOrTwiceRefused_data();
    void shortcutsOthersNeedOrTwiceRefused();
    void hotKeysSuspendedWhileOpen();
    void refusedRegistrationReported();
    void loadShowsStoredValues();
    void inactivityOffStoresFifteen();
    void doubleClickActionOneStoresZero();
    void storesEveryValueAndRegistersAnew();
    void defaultsWithoutFiles();
    void dependencyRules();
    void unavailableShortcutsSayWhy();
    void administratorDefaults();
    void clipboardCountdown();
    void clipboardTakenByOthers();
    void clipboardNeverCleared();
};

void TestOptions::shortcutTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Modifiers are passed as int through the data table and cast back in shortcutTexts.
    const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::newRow("default") << "Strg+Alt+U" << int(Qt::Key_U) << ctrlAlt;
    QTest::newRow("all modifiers") << "Umsch+Strg+Alt+F12" << int(Qt::Key_F12)
                                   << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("function key alone") << "F9" << int(Qt::Key_F9) << 0;
    QTest::newRow("digit") << "Strg+Alt+7" << int(Qt::Key_7) << ctrlAlt;
    // The last "+" is the key itself, after the "+" that separates it from the modifiers.
    QTest::newRow("plus as key") << "Strg+Alt++" << int(Qt::Key_Plus) << ctrlAlt;
    QTest::newRow("umlaut") << "Strg+Alt+Ä" << int(Qt::Key_Adiaeresis) << ctrlAlt;
    const struct {
        const char* name;
        Qt::Key key;
    } named[] = {{"Einfg", Qt::Key_Insert}, {"Entf", Qt::Key_Delete},     {"Pos1", Qt::Key_Home},
                 {"Ende", Qt::Key_End},     {"BildAuf", Qt::Key_PageUp}, {"BildAb", Qt::Key_PageDown},
                 {"Links", Qt::Key_Left},   {"Leer", Qt::Key_Space}};
    // Each named key gets Shift and Ctrl, so its name is checked both in the text and back.
    for (const auto& n : named)
        QTest::newRow(n.name) << QStringLiteral("Umsch+Strg+") + QString::fromUtf8(n.name) << int(n.key)
                              << int(Qt::ShiftModifier | Qt::ControlModifier);
}

void TestOptions::shortcutTexts() {
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const QKeyCombination combination{Qt::KeyboardModifiers(modifiers), Qt::Key(key)};
    // Text and combination must map onto each other both ways.
    QCOMPARE(ShortCutToText(combination), text);
    QCOMPARE(TextToShortCut(text), combination);
    // Typed by hand in another case, it means the same.
    QCOMPARE(TextToShortCut(text.toLower()), combination);
}

void TestOptions::unreadableShortcutTexts_data() {
    QTest::addColumn<QString>("text");
    // Cases: an empty text, a missing key after the separator, an unknown key name, F-numbers the
    // parser rejects, an unknown modifier and two letters as the key. Each must give key 0.
    for (const char* text : {"", "Strg+Alt+", "Strg+Alt+Foo", "F13", "F0", "Hyper+U", "Strg+Alt+UV"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestOptions::unreadableShortcutTexts() {
    QFETCH(QString, text);
    QCOMPARE(TextToShortCut(text).key(), Qt::Key(0));
}

void TestOptions::captureRules_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::newRow("Ctrl+Alt+K") << int(Qt::Key_K) << ctrlAlt << "Strg+Alt+K";
    // The field starts as "Strg+Alt+P". A letter, digit or punctuation key without Ctrl or Alt,
    // Enter and a lone modifier leave it unchanged. F9 alone, Shift+Delete and Ctrl with a digit
    // are accepted. Backspace empties the field.
    QTest::newRow("K alone") << int(Qt::Key_K) << 0 << "Strg+Alt+P";
    QTest::newRow("Shift+K") << int(Qt::Key_K) << int(Qt::ShiftModifier) << "Strg+Alt+P";
    QTest::newRow("digit") << int(Qt::Key_4) << 0 << "Strg+Alt+P";
    QTest::newRow("number pad digit") << int(Qt::Key_4) << int(Qt::KeypadModifier) << "Strg+Alt+P";
    QTest::newRow("punctuation") << int(Qt::Key_NumberSign) << 0 << "Strg+Alt+P";
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "Strg+Alt+P";
    QTest::newRow("F9 alone") << int(Qt::Key_F9) << 0 << "F9";
    QTest::newRow("Shift+Entf") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << "Umsch+Entf";
    QTest::newRow("Ctrl+digit") << int(Qt::Key_4) << int(Qt::ControlModifier) << "Strg+4";
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << "Strg+Alt+P";
    QTest::newRow("Alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier) << "Strg+Alt+P";
    QTest::newRow("Backspace empties") << int(Qt::Key_Backspace) << 0 << "";
}

void TestOptions::captureRules() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    TShortcutEdit edit;
    edit.setText("Strg+Alt+P");
    edit.show();
    // One captured key press, then plain typing that must leave the text as it is.
    QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Characters never reach the text.
    QTest::keyClicks(&edit, "abc");
    QCOMPARE(edit.text(), expected);
    // The cursor must end at the end of whatever text the field shows.
    QCOMPARE(edit.cursorPosition(), expected.size());
}

void TestOptions::escapeCancels() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    TwOptions dialog(host, nullptr);
    dialog.LoadSettings();
    dialog.show();
    dialog.edLoginShortcut->setFocus();
    // Escape in a capture field is not captured: it rejects and hides the whole dialog.
    QTest::keyClick(dialog.edLoginShortcut, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestOptions::shortcutsOthersNeedOrTwiceRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // A message here is the single message box the dialog must show when OK is pressed.
    QTest::addColumn<QString>("message"); // empty: taken
    const auto othersNeed = [](const QString& text, const QString& command) {
        return QStringLiteral("Die Tastenkombination \"%1\" für \"%2\" wird von anderen Programmen zum "
                              "Bearbeiten oder für ihre Fenster gebraucht. Wählen Sie eine andere, zum Beispiel "
                              "mit Strg+Alt.")
            .arg(text, command);
    };
    // Qt's letter keys are consecutive, so the key is derived from the letter: 'C' gives Qt::Key_A
    // + 2, which is Qt::Key_C. Each of these Ctrl+letter combinations must be refused on the
    // password field.
    for (const char letter : QByteArray("CVXZYASFPNOWQ"))
        QTest::newRow(qPrintable(QStringLiteral("Strg+") + QChar(letter)))
            << "edPasswordShortcut" << int(Qt::Key_A + (letter - 'A')) << int(Qt::ControlModifier)
            << othersNeed(QStringLiteral("Strg+") + QChar(letter), "Passwort");
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Text;
    } others[] = {{Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "Umsch+Strg+V"},
                  {Qt::Key_Insert, Qt::ShiftModifier, "Umsch+Einfg"},
                  {Qt::Key_Insert, Qt::ControlModifier, "Strg+Einfg"},
                  {Qt::Key_F4, Qt::AltModifier, "Alt+F4"},
                  {Qt::Key_Tab, Qt::AltModifier, "Alt+Tab"}};
    // Combinations with Shift, Ctrl or Alt on other keys are refused the same way on the login
    // field.
    for (const auto& other : others)
        QTest::newRow(other.Text) << "edLoginShortcut" << int(other.Key) << int(other.Modifiers)
                                  << othersNeed(other.Text, "Login/User-ID");
    // Ctrl+Alt+P is the password field's default, so choosing it for the reference field as well
    // must be refused.
    QTest::newRow("one combination for two commands")
        << "edReferenceShortCut" << int(Qt::Key_P) << int(Qt::ControlModifier | Qt::AltModifier)
        << "Die Tastenkombination \"Strg+Alt+P\" ist für \"Passwort\" und \"Referenz-Nr.\" gewählt. Jede "
           "Tastenkombination kann nur einen Befehl auslösen.";
    // The one-time code's shortcut, off by default, follows the same rules.
    QTest::newRow("Einmalcode: Strg+V") << "edOtpShortcut" << int(Qt::Key_V) << int(Qt::ControlModifier)
                                        << othersNeed("Strg+V", "Einmalcode");
    QTest::newRow("Einmalcode: same as Passwort")
        << "edOtpShortcut" << int(Qt::Key_P) << int(Qt::ControlModifier | Qt::AltModifier)
        << "Die Tastenkombination \"Strg+Alt+P\" ist für \"Passwort\" und \"Einmalcode\" gewählt. Jede "
           "Tastenkombination kann nur einen Befehl auslösen.";
    // Ctrl+Alt+K is neither reserved nor taken, so OK is accepted and no message is shown.
    QTest::newRow("free") << "edPasswordShortcut" << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::AltModifier)
                          << "";
}

void TestOptions::shortcutsOthersNeedOrTwiceRefused() {
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, message);
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    // The shortcuts are switched on, because dependencyRules shows the capture fields are disabled
    // otherwise.
    host.User.WriteBool("Options", "Shortcuts", true);
    TDialogScript boxes;
    // The script answers the message box with OK, but only when a message is expected; otherwise
    // no box may appear.
    if (!message.isEmpty())
        boxes.Button(mrOk);
    TwOptions dialog(host, nullptr);
    auto* edit = dialog.findChild<TShortcutEdit*>(field);
    QVERIFY(edit);
    const QString before = edit->text();
    QString recorded;
    bool stayedOpen = false;
    QWidget* focused = nullptr;
    QWidget* page = nullptr;
    // The timer fires once EditSettings runs its modal loop, so all the typing and clicking
    // happens inside the open dialog. The first page is shown before OK, so the test can see
    // whether the dialog turns back to the page that holds the refused field.
    QTimer::singleShot(0, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        recorded = edit->text();
        dialog.pgOptionen->setCurrentIndex(0);
        dialog.btOk->click();
        stayedOpen = dialog.isVisible();
        focused = dialog.focusWidget();
        page = dialog.pgOptionen->currentWidget();
        if (dialog.isVisible())
            dialog.btCancel->click();
    });
    // EditSettings returns true only when OK was accepted, which is the case exactly when no
    // message is expected.
    QCOMPARE(dialog.EditSettings(), message.isEmpty());
    QCOMPARE(boxes.Texts, message.isEmpty() ? QStringList() : QStringList{message});
    if (message.isEmpty())
        return;
    // Refused: still open on the Tastatur page, the field focused; nothing stored.
    QVERIFY(recorded != before);
    QVERIFY(stayedOpen);
    QCOMPARE(focused, static_cast<QWidget*>(edit));
    QVERIFY(page && page->isAncestorOf(edit));
    // A refusal must leave the user file without a stored password shortcut.
    QVERIFY(!TIniFile(host.User.FileName()).ValueExists("Options", "PasswordShortcut"));
}

// While the dialog is open the program's own shortcut keys are released: one
// pressed into a capture field is recorded, not run. They come back on
// "Abbrechen" as on "Ok".
void TestOptions::hotKeysSuspendedWhileOpen() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    // Run once with Cancel and once with OK. While the dialog is open only "Unregister" may have
    // happened; when it closes, "Register" must be the last call and happen once.
    for (bool ok : {false, true}) {
        host.Calls.clear();
        TwOptions dialog(host, nullptr);
        QStringList whileOpen;
        QTimer::singleShot(0, [&] {
            whileOpen = host.Calls;
            (ok ? dialog.btOk : dialog.btCancel)->click();
        });
        QCOMPARE(dialog.EditSettings(), ok);
        QCOMPARE(whileOpen, QStringList{"Unregister"});
        QCOMPARE(host.Calls.last(), QStringLiteral("Register"));
        QCOMPARE(host.Calls.count("Register"), 1);
    }
}

void TestOptions::refusedRegistrationReported() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    // With one refused registration, OK must show a single box headed "Tastenkombinationen" that
    // lists the entry between blank lines.
    host.Refused = QStringList{"Strg+Alt+P (Passwort)"};
    TDialogScript boxes;
    boxes.Button(mrOk);
    TwOptions dialog(host, nullptr);
    QTimer::singleShot(0, [&] { dialog.btOk->click(); });
    QVERIFY(dialog.EditSettings());
    QCOMPARE(boxes.Headlines, QStringList{"Tastenkombinationen"});
    QVERIFY2(boxes.Texts.value(0).contains("\n\nStrg+Alt+P (Passwort)\n\n"), qPrintable(boxes.Texts.value(0)));
}

void TestOptions::loadShowsStoredValues() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    host.MaxCount = 7;
    host.User.WriteString("Options", "DoubleClickAction", "2");
    host.User.WriteString("Options", "CurrencySymbol", "CHF");
    host.User.WriteString("Options", "Shortcuts", "1");
    // An empty stored login shortcut stays empty. The password and reference shortcuts, which are
    // not stored, show their defaults.
    host.User.WriteString("Options", "LoginShortcut", "");
    host.User.WriteString("Options", "ClipboardSeconds", "12");
    // The stored 90 must show as 60 in the minutes field, with the timer on. "SaveInactiveFiles" 1
    // selects saving.
    host.Program.WriteString("Security", "CloseInactiveFiles", "90");
    host.Program.WriteString("Security", "SaveInactiveFiles", "1");
    host.Program.WriteString("Options", "NetworkLock", "1");
    host.Program.WriteString("Options", "SealedFormat", "0");
    TwOptions dialog(host, nullptr);
    dialog.LoadSettings();
    QCOMPARE(dialog.pgOptionen->currentIndex(), 0);
    QCOMPARE(dialog.cbDoppelklick->currentText(), QStringLiteral("zur Internet-Adresse gehen"));
    QCOMPARE(dialog.edCurrency->text(), QStringLiteral("CHF"));
    QCOMPARE(dialog.edMRUItems->value(), 7);
    QVERIFY(dialog.cbNetworkLock->isChecked());
    QVERIFY(!dialog.cbBackupFiles->isChecked());
    QVERIFY(dialog.cbTimerAktiv->isChecked());
    QCOMPARE(dialog.edTimerMinuten->value(), 60);
    QVERIFY(dialog.rbTimerSpeichern->isChecked());
    QVERIFY(dialog.cbSystemShortcuts->isChecked());
    QCOMPARE(dialog.edLoginShortcut->text(), QString());
    QCOMPARE(dialog.edPasswordShortcut->text(), QStringLiteral("Strg+Alt+P"));
    QCOMPARE(dialog.edReferenceShortCut->text(), QStringLiteral("Strg+Alt+R"));
    QVERIFY(!dialog.cbSealedFormat->isChecked());
    QCOMPARE(dialog.edClipboardSeconds->value(), 12);
    // The theme box lists every style Qt offers and selects the one the application uses, compared
    // without regard to case.
    QCOMPARE(dialog.cbTbxTheme->currentText().toLower(), QApplication::style()->name().toLower());
    QCOMPARE(dialog.cbTbxTheme->count(), QStyleFactory::keys().size());
}

void TestOptions::inactivityOffStoresFifteen() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    // A stored 0 means the timer is off; the minutes field then shows 15 and is disabled until the
    // box is checked. Storing after checking it writes 15.
    host.Program.WriteString("Security", "CloseInactiveFiles", "0");
    TwOptions dialog(host, nullptr);
    dialog.LoadSettings();
    QVERIFY(!dialog.cbTimerAktiv->isChecked());
    QCOMPARE(dialog.edTimerMinuten->value(), 15);
    QVERIFY(!dialog.edTimerMinuten->isEnabled());
    dialog.cbTimerAktiv->click();
    QVERIFY(dialog.edTimerMinuten->isEnabled());
    dialog.StoreSettings();
    QCOMPARE(TIniFile(host.Program.FileName()).ReadString("Security", "CloseInactiveFiles", ""), QStringLiteral("15"));
}

void TestOptions::doubleClickActionOneStoresZero() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    // A stored "1" selects the first entry. Storing writes that entry's value "0", not the "1"
    // that was read.
    host.User.WriteString("Options", "DoubleClickAction", "1");
    TwOptions dialog(host, nullptr);
    dialog.LoadSettings();
    QCOMPARE(dialog.cbDoppelklick->currentIndex(), 0);
    QCOMPARE(dialog.cbDoppelklick->currentText(), QStringLiteral("Schlüssel bearbeiten"));
    dialog.StoreSettings();
    QCOMPARE(TIniFile(host.User.FileName()).ReadString("Options", "DoubleClickAction", ""), QStringLiteral("0"));
}

void TestOptions::storesEveryValueAndRegistersAnew() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    TwOptions dialog(host, nullptr);
    dialog.LoadSettings();
    dialog.cbRegisterFiles->setChecked(true);
    // Entry 1 of the double-click box is stored as "2", as the expected user values show.
    dialog.cbDoppelklick->setCurrentIndex(1);
    dialog.cbBackupFiles->setChecked(true);
    dialog.edCurrency->clear();
    dialog.edMRUItems->setValue(9);
    dialog.cbNetworkLock->setChecked(true);
    dialog.cbTimerAktiv->setChecked(true);
    dialog.edTimerMinuten->setValue(5);
    dialog.rbTimerSpeichern->setChecked(true);
    dialog.cbTbxTheme->setCurrentIndex(0);
    dialog.cbSystemShortcuts->setChecked(true);
    dialog.edLoginShortcut->clear();
    // The password and one-time code shortcuts are set by key presses, the way a user captures
    // them.
    QTest::keyClick(dialog.edPasswordShortcut, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(dialog.edOtpShortcut, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    dialog.cbSealedFormat->setChecked(false);
    dialog.edClipboardSeconds->setValue(0);
    dialog.StoreSettings();

    const TIniFile user(host.User.FileName());
    const TIniFile program(host.Program.FileName());
    const QStringList userValues = user.ReadSectionValues("Options");
    // The user values are compared as a whole list, so their order and the empty currency and
    // login values are checked too.
    QCOMPARE(userValues,
             (QStringList{"RegisterFiles=1", "DoubleClickAction=2", "CurrencySymbol=", "MRUItems=9",
                          "Theme=" + QStyleFactory::keys().value(0), "Shortcuts=1",
                          "LoginShortcut=", "PasswordShortcut=Strg+Alt+K", "ReferenceShortcut=Strg+Alt+R",
                          "OtpShortcut=Strg+Alt+O", "ClipboardSeconds=0"}));
    QCOMPARE(program.ReadSectionValues("Options"), (QStringList{"BackupFiles=1", "NetworkLock=1", "SealedFormat=0"}));
    QCOMPARE(program.ReadSectionValues("Security"), (QStringList{"CloseInactiveFiles=5", "SaveInactiveFiles=1"}));
    // The window's list and theme change in order, and the shortcuts are
    // registered anew from what was stored.
    QCOMPARE(host.Calls, (QStringList{"MRU 9", "Theme " + QStyleFactory::keys().value(0), "Unregister", "Register"}));
    QVERIFY(host.RegisteredWith);
}

void TestOptions::defaultsWithoutFiles() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    TwOptions dialog(host, nullptr);
    dialog.LoadSettings();
    QVERIFY(!dialog.cbRegisterFiles->isChecked());
    QCOMPARE(dialog.cbDoppelklick->currentIndex(), 0);
    // Without a stored value the currency comes from the system locale's symbol.
    QCOMPARE(dialog.edCurrency->text(), QLocale::system().currencySymbol(QLocale::CurrencySymbol));
    QVERIFY(!dialog.cbSystemShortcuts->isChecked());
    QCOMPARE(dialog.edLoginShortcut->text(), QStringLiteral("Strg+Alt+U"));
    // The one-time code's shortcut is off until one is chosen.
    QCOMPARE(dialog.edOtpShortcut->text(), QString());
    QVERIFY(dialog.cbSealedFormat->isChecked());
    // The clipboard is cleared after 30 seconds by default, and files closed on inactivity are not
    // saved.
    QCOMPARE(dialog.edClipboardSeconds->value(), 30);
    QVERIFY(dialog.rbTimerNichtSpeichern->isChecked());
    // Typed currency letters become capitals, at most three.
    dialog.edCurrency->clear();
    // Four letters are typed, but only "USD" remains.
    QTest::keyClicks(dialog.edCurrency, "usdx");
    QCOMPARE(dialog.edCurrency->text(), QStringLiteral("USD"));
}

void TestOptions::dependencyRules() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    TwOptions dialog(host, nullptr);
    dialog.LoadSettings();
    QList<QWidget*> shortcutControls = {dialog.txLoginShortcut,     dialog.edLoginShortcut,
                                        dialog.txPasswordShortcut,  dialog.edPasswordShortcut,
                                        dialog.txReferenceShortcut, dialog.edReferenceShortCut,
                                        dialog.txOtpShortcut,       dialog.edOtpShortcut};
    // With system shortcuts off by default, every label and capture field is disabled until the
    // box is checked.
    for (QWidget* control : shortcutControls)
        QVERIFY(!control->isEnabled());
    dialog.cbSystemShortcuts->click();
    for (QWidget* control : shortcutControls)
        QVERIFY(control->isEnabled());
    // The inactivity timer is off by default, so its labels and radio buttons stay disabled.
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.txTimerZeit, dialog.txTimerZeit2,
                                                            dialog.txTimerSpeichern, dialog.rbTimerSpeichern,
                                                            dialog.rbTimerNichtSpeichern})
        QVERIFY(!control->isEnabled());
}

void TestOptions::unavailableShortcutsSayWhy() {
    QTemporaryDir dir;
    TFakeSettingsHost host(dir);
    {
        TwOptions dialog(host, nullptr);
        dialog.LoadSettings();
        // With an empty reason the explanation label stays hidden; with a reason it is shown with
        // exactly that text.
        QVERIFY(dialog.txHotKeysUnavailable->isHidden());
    }
    host.Reason = QStringLiteral("Geht hier nicht.");
    TwOptions dialog(host, nullptr);
    dialog.LoadSettings();
    QVERIFY(!dialog.txHotKeysUnavailable->isHidden());
    QCOMPARE(dialog.txHotKeysUnavailable->text(), host.Reason);
}

void TestOptions::administratorDefaults() {
    QTemporaryDir dir;
    const QString defaults = dir.filePath("defaults.ini");
    TIniFile(defaults).WriteString("Security", "CloseInactiveFiles", "10");
    TIniFile(defaults).WriteString("Options", "Shortcuts", "1");
    // The settings file falls back to the listed default files in turn; the missing file is passed
    // to check that it does not stop the lookup.
    TSettingsFile file(dir.filePath("own.ini"), TtvIniFileOptions(0), {defaults, dir.filePath("missing.ini")});
    QCOMPARE(file.ReadInteger("Security", "CloseInactiveFiles", 0), 10);
    QVERIFY(file.ReadBool("Options", "Shortcuts", false));
    // A key found in neither file gives the caller's default.
    QCOMPARE(file.ReadString("Options", "Theme", "keiner"), QStringLiteral("keiner"));
    // The file's own value wins and is written to it only.
    file.WriteInteger("Security", "CloseInactiveFiles", 0);
    QCOMPARE(file.ReadInteger("Security", "CloseInactiveFiles", 5), 0);
    QCOMPARE(TIniFile(defaults).ReadInteger("Security", "CloseInactiveFiles", 0), 10);

    // The administrator's file is found along $XDG_CONFIG_DIRS.
    QDir(dir.path()).mkpath("etc/tolvane");
    const QString system = dir.filePath("etc/tolvane/tresafe.ini");
    TIniFile(system).WriteString("Options", "Shortcuts", "1");
    // The first folder has no settings file and the second has one under tolvane, so that one is
    // found. With only the empty folder nothing is found. The variable is removed at the end, so
    // other tests see the normal lookup.
    qputenv("XDG_CONFIG_DIRS", (dir.filePath("none") + ":" + dir.filePath("etc")).toLocal8Bit());
    QCOMPARE(SystemDefaultsFile(), system);
    qputenv("XDG_CONFIG_DIRS", dir.filePath("none").toLocal8Bit());
    QCOMPARE(SystemDefaultsFile(), QString());
    qunsetenv("XDG_CONFIG_DIRS");
}

void TestOptions::clipboardCountdown() {
    QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    TClipboardSecret secret;
    // The clock is replaced by a variable, so the test moves time forward and calls Tick itself.
    secret.SetClock([&] { return now; });
    secret.SetClearSeconds(30);
    QSignalSpy countdown(&secret, &TClipboardSecret::CountdownChanged);
    secret.Copy("pa55wort");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pa55wort"));
    QCOMPARE(secret.RemainingSeconds(), 30);
    // 10 seconds in, the secret stays and 20 remain. At 29.5 seconds, 1 remains. At 30 seconds the
    // placeholder replaces it and -1 means no countdown runs. The signal reports each change once:
    // 30, 20, 1, -1.
    now = now.addSecs(10);
    secret.Tick();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pa55wort"));
    now = now.addMSecs(19500);
    secret.Tick();
    QCOMPARE(secret.RemainingSeconds(), 1);
    now = now.addMSecs(500);
    secret.Tick();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(kClipboardPlaceholder));
    QCOMPARE(secret.RemainingSeconds(), -1);
    QList<int> shown;
    for (const QList<QVariant>& args : countdown)
        shown << args.at(0).toInt();
    QCOMPARE(shown, (QList<int>{30, 20, 1, -1}));
}

void TestOptions::clipboardTakenByOthers() {
    QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    TClipboardSecret secret;
    secret.SetClock([&] { return now; });
    secret.SetClearSeconds(5);
    secret.Copy("pa55wort");
    // Another program's text replaces the secret, so the next Tick stops the countdown and never
    // clears the clipboard.
    QGuiApplication::clipboard()->setText("Einkaufsliste");
    now = now.addSecs(1);
    secret.Tick();
    QCOMPARE(secret.RemainingSeconds(), -1);
    now = now.addSecs(10);
    secret.Tick();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Einkaufsliste"));
}

void TestOptions::clipboardNeverCleared() {
    QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    TClipboardSecret secret;
    secret.SetClock([&] { return now; });
    // Zero seconds turns the clearing off: no countdown starts, and the secret is still there
    // after an hour.
    secret.SetClearSeconds(0);
    secret.Copy("pa55wort");
    QCOMPARE(secret.RemainingSeconds(), -1);
    now = now.addSecs(3600);
    secret.Tick();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pa55wort"));
    // Closing the document still removes it.
    secret.ClearClipboardSecret();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(kClipboardPlaceholder));
}

QTEST_MAIN(TestOptions)
#include "test_options.moc"
