// The global shortcut keys on a real X server, against real second processes:
// this binary started again as a paste target (a window with a text field, one
// without, or one that pastes like a terminal), a real xterm, or a second
// instance that tries to take the same keys.
#include "mw_script.h"
#include "tr_cattree.h"
#include "tr_clipboard.h"
#include "tr_hotkeys.h"
#include "tr_hotkeyservice.h"
#include "tr_keylist.h"
#include "tr_opt.h"
#include "tr_otp.h"
#include "tr_otpview.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

// ---- the other processes ----

// Pastes the clipboard with Ctrl+Shift+V only, as terminals do, and reports
// every other key it gets (a Ctrl+V would reach the shell as a control key).
class TTerminalLike : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers modifiers =
            event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (event->key() == Qt::Key_V && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
            std::printf("text:%s\n", qPrintable(QGuiApplication::clipboard()->text()));
        // The modifiers of our shortcut reach it as the person presses them.
        else if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift &&
                 event->key() != Qt::Key_Alt)
            std::printf("key:%s\n", qPrintable(QKeySequence(event->keyCombination()).toString()));
        std::fflush(stdout);
    }
};

int RunTarget(const char* kind) {
    TTerminalLike terminal;
    QWidget plain;
    QWidget& window = std::strcmp(kind, "terminal") == 0 ? terminal : plain;
    window.setWindowTitle(QStringLiteral("Ziel"));
    window.resize(300, 80);
    QWidget* focus = &window;
    if (std::strcmp(kind, "edit") == 0) {
        auto* edit = new QLineEdit(&window);
        edit->setGeometry(10, 10, 280, 30);
        QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) {
            std::printf("text:%s\n", qPrintable(text));
            std::fflush(stdout);
        });
        focus = edit;
    } else {
        window.setFocusPolicy(Qt::StrongFocus);
    }
    window.show();
    window.activateWindow();
    focus->setFocus();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.isActiveWindow() && QApplication::focusWidget() == focus) {
            poll.stop();
            std::printf("ready\n");
            std::fflush(stdout);
        }
    });
    poll.start(20);
    return QApplication::exec();
}

int RunSecondInstance(bool hold) {
    THotKeyGrabs grabs;
    const bool grabbed = grabs.Grab(THotKeyGrabs::AtomOf("tresafeHotKeyPassword"),
                                    QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P));
    std::printf(grabbed ? "grabbed\n" : "refused\n");
    std::fflush(stdout);
    // Holding, it keeps the combination until it is ended.
    return hold ? QApplication::exec() : 0;
}

// ---- helpers of the test ----

struct TTarget {
    QProcess Process;
    QString Output;

    bool Start(const char* kind, const QString& resourceName = {}) {
        // Qt names its windows' WM_CLASS instance after RESOURCE_NAME.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!resourceName.isEmpty())
            environment.insert(QStringLiteral("RESOURCE_NAME"), resourceName);
        Process.setProcessEnvironment(environment);
        Process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--target"), QLatin1String(kind)});
        return Process.waitForStarted() && WaitFor(QStringLiteral("ready"));
    }
    bool WaitFor(const QString& line, int ms = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Process.waitForReadyRead(10);
            Output += QString::fromLocal8Bit(Process.readAllStandardOutput());
            if (Output.split(u'\n').contains(line))
                return true;
        }
        return false;
    }
    ~TTarget() {
        Process.kill();
        Process.waitForFinished();
    }
};

QString SecondInstance() {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--second")});
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// An xterm whose shell takes what arrives at its terminal, byte by byte and
// without echo (as a password prompt does), and writes the first `count`
// bytes to a file. Reading bytes, not a line, leaves no Enter to race the
// paste: xterm inserts the text only once our answer to its request came.
struct TXterm {
    QTemporaryDir Dir;
    QProcess Process;
    QString Window;

    QString File() const { return Dir.filePath(QStringLiteral("line")); }
    bool Start(int count) {
        Process.start(QStringLiteral("xterm"),
                      {QStringLiteral("-geometry"), QStringLiteral("60x5+0+0"), QStringLiteral("-e"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("stty -icanon -echo; head -c %1 > \"$0\"").arg(count), File()});
        if (!Process.waitForStarted())
            return false;
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--class"), QStringLiteral("XTerm")});
        if (!search.waitForFinished(10000))
            return false;
        Window = QString::fromLatin1(search.readAllStandardOutput()).split(u'\n').value(0).trimmed();
        // The focus on xterm, and the pointer over it, where a person's
        // keys would go.
        return !Window.isEmpty() &&
               QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("windowfocus"), QStringLiteral("--sync"), Window}) == 0 &&
               QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("mousemove"), QStringLiteral("--window"), Window,
                                  QStringLiteral("20"), QStringLiteral("20")}) == 0;
    }
    QString Line() const {
        QFile file(File());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    ~TXterm() {
        Process.kill();
        Process.waitForFinished();
    }
};

void PressKeys(const char* keys) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(keys)});
}

// Runs the event loop for a while, as the user would wait.
void Wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

class TestHotKeys : public QObject {
    Q_OBJECT
private slots:
    void pasteIntoOtherProgram();
    void pasteIntoTerminals();
    void pasteOneTimeCode();
    void settingsDialogSuspendsAndReports();
};

void TestHotKeys::pasteIntoOtherProgram() {
    QVERIFY2(THotKeyGrabs::UnavailableReason().isEmpty(), qPrintable(THotKeyGrabs::UnavailableReason()));
    TWindowFixture fixture;
    fixture.User().WriteString("Options", "Shortcuts", "1");
    fixture.User().WriteString("Options", "ReferenceShortcut", "");
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Items(0)->SetPassword("Pw-4711");
    auto* tree = window->findChild<TCategoryTree*>("stCategories");
    tree->setCurrentIndex(tree->Model().AllNode());
    QCoreApplication::processEvents();
    QVERIFY(window->Action("acCopyPassword")->isEnabled());

    // An empty text leaves that one shortcut out.
    QVERIFY(window->UserHotKey() != 0);
    QVERIFY(window->PasswordHotKey() != 0);
    QCOMPARE(window->ReferenceHotKey(), 0u);
    QVERIFY(window->HotKeys()->IsRegistered(window->PasswordHotKey()));
    // A second instance gets none of them; the first keeps them.
    QCOMPARE(SecondInstance(), QStringLiteral("refused"));
    QVERIFY(window->HotKeys()->IsRegistered(window->PasswordHotKey()));

    {
        // A focused text field takes the password; then the clipboard holds the placeholder.
        TTarget target;
        QVERIFY(target.Start("edit"));
        PressKeys("ctrl+alt+p");
        QVERIFY2(target.WaitFor(QStringLiteral("text:Pw-4711")), qPrintable(target.Output));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString(kClipboardPlaceholder), 3000);
    }
    {
        // A window that takes no text leaves the value on the clipboard.
        TTarget target;
        QVERIFY(target.Start("plain"));
        PressKeys("ctrl+alt+p");
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("Pw-4711"), 3000);
        Wait(1500);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Pw-4711"));
    }

    // Switching the shortcuts off in the settings releases them at once.
    TwOptions dialog(*window, window.get());
    dialog.LoadSettings();
    QVERIFY(dialog.cbSystemShortcuts->isChecked());
    dialog.cbSystemShortcuts->setChecked(false);
    dialog.StoreSettings();
    QCOMPARE(window->PasswordHotKey(), 0u);
    QCOMPARE(SecondInstance(), QStringLiteral("grabbed"));
}

// Terminals do not paste with Ctrl+V: xterm takes Shift+Insert and pastes the
// primary selection, which holds the secret only until xterm fetched it; most
// others take Ctrl+Shift+V.
void TestHotKeys::pasteIntoTerminals() {
    TWindowFixture fixture;
    fixture.User().WriteString("Options", "Shortcuts", "1");
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Items(0)->SetPassword("Pw-4711 $x");
    auto* tree = window->findChild<TCategoryTree*>("stCategories");
    tree->setCurrentIndex(tree->Model().AllNode());
    QCoreApplication::processEvents();
    QVERIFY(window->HotKeys()->IsRegistered(window->PasswordHotKey()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    {
        TXterm xterm;
        QVERIFY(xterm.Start(10));
        PressKeys("ctrl+alt+p");
        // Accepted once xterm fetched the text: the clipboard gets the
        // placeholder and the primary selection is empty again.
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QString(kClipboardPlaceholder), 3000);
        QCOMPARE(clipboard->text(QClipboard::Selection), QString());
        // The shell behind xterm got the password.
        QTRY_COMPARE_WITH_TIMEOUT(xterm.Line(), QStringLiteral("Pw-4711 $x"), 3000);
    }
    {
        TTarget target;
        QVERIFY(target.Start("terminal", QStringLiteral("konsole")));
        PressKeys("ctrl+alt+p");
        QVERIFY2(target.WaitFor(QStringLiteral("text:Pw-4711 $x")), qPrintable(target.Output));
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QString(kClipboardPlaceholder), 3000);
        QVERIFY2(!target.Output.contains(QStringLiteral("key:")), qPrintable(target.Output));
        // A terminal that pastes the clipboard never sees the secret in the selection.
        QCOMPARE(clipboard->text(QClipboard::Selection), QString());
    }
}

// The fourth shortcut pastes the selected key's one-time code valid now; it is
// off until a combination is chosen.
void TestHotKeys::pasteOneTimeCode() {
    TWindowFixture fixture;
    fixture.User().WriteString("Options", "Shortcuts", "1");
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    {
        auto window = fixture.Create();
        QCOMPARE(window->OtpHotKey(), 0u);
    }
    fixture.User().WriteString("Options", "OtpShortcut", "Strg+Alt+O");
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    // The secret of the RFC 6238 examples; at 59 s its code is 287082.
    window->Keys().Items(0)->SetRemarks("otpauth://totp/Bank:anna?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    TKeyListPane* keys = window->findChild<TKeyListPane*>();
    keys->OtpView().SetClock([] { return std::int64_t(59); });
    auto* tree = window->findChild<TCategoryTree*>("stCategories");
    tree->setCurrentIndex(tree->Model().AllNode());
    keys->SelectKey(0);
    QCoreApplication::processEvents();
    QVERIFY(window->HotKeys()->IsRegistered(window->OtpHotKey()));
    QVERIFY(window->Action("acCopyOtpCode")->isEnabled());
    TTarget target;
    QVERIFY(target.Start("edit"));
    PressKeys("ctrl+alt+o");
    QVERIFY2(target.WaitFor(QStringLiteral("text:287082")), qPrintable(target.Output));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString(kClipboardPlaceholder), 3000);
}

// The settings dialog releases our grabs while it is open, so that the
// shortcut pressed into a capture field is recorded and nothing is pasted;
// a combination another program holds is reported when Ok registers it.
void TestHotKeys::settingsDialogSuspendsAndReports() {
    TWindowFixture fixture;
    fixture.User().WriteString("Options", "Shortcuts", "1");
    auto window = fixture.Create();
    window->show();
    QVERIFY(window->HotKeys()->IsRegistered(window->PasswordHotKey()));
    QCOMPARE(SecondInstance(), QStringLiteral("refused"));

    QString secondWhileOpen, afterP, afterU;
    {
        TwOptions dialog(*window, window.get());
        QTimer::singleShot(0, [&] {
            // A failed check leaves early: the dialog must not be left waiting.
            struct TClose {
                QDialog& Dialog;
                ~TClose() {
                    if (Dialog.isVisible())
                        Dialog.reject();
                }
            } close{dialog};
            secondWhileOpen = SecondInstance();
            dialog.pgOptionen->setCurrentIndex(dialog.pgOptionen->count() - 1);
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            dialog.edPasswordShortcut->setFocus();
            QTest::keyClick(dialog.edPasswordShortcut, Qt::Key_Backspace);
            // Our own shortcuts, pressed as a person would, are recorded.
            PressKeys("ctrl+alt+p");
            QTRY_COMPARE_WITH_TIMEOUT(dialog.edPasswordShortcut->text(), QStringLiteral("Strg+Alt+P"), 3000);
            afterP = dialog.edPasswordShortcut->text();
            PressKeys("ctrl+alt+u");
            QTRY_COMPARE_WITH_TIMEOUT(dialog.edPasswordShortcut->text(), QStringLiteral("Strg+Alt+U"), 3000);
            afterU = dialog.edPasswordShortcut->text();
            // Nothing was run behind the field's back (a paste would arrive as Strg+V).
            Wait(300);
            afterU = dialog.edPasswordShortcut->text();
            dialog.btCancel->click();
        });
        QVERIFY(!dialog.EditSettings());
    }
    QCOMPARE(secondWhileOpen, QStringLiteral("grabbed"));
    QCOMPARE(afterP, QStringLiteral("Strg+Alt+P"));
    QCOMPARE(afterU, QStringLiteral("Strg+Alt+U"));
    // Cancelled: ours again.
    QVERIFY(window->HotKeys()->IsRegistered(window->PasswordHotKey()));
    QCOMPARE(SecondInstance(), QStringLiteral("refused"));

    // Another program takes Strg+Alt+P while the dialog is open: Ok reports
    // that it could not be registered, and the others are in place.
    QProcess holder;
    QString held;
    TDialogScript boxes;
    boxes.Button(mrOk);
    {
        TwOptions dialog(*window, window.get());
        QTimer::singleShot(0, [&] {
            holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold")});
            if (holder.waitForReadyRead(10000))
                held = QString::fromLocal8Bit(holder.readAllStandardOutput()).trimmed();
            dialog.btOk->click();
        });
        QVERIFY(dialog.EditSettings());
    }
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(held, QStringLiteral("grabbed"));
    QCOMPARE(boxes.Headlines, QStringList{"Tastenkombinationen"});
    QVERIFY2(boxes.Texts.value(0).contains("Strg+Alt+P (Passwort)"), qPrintable(boxes.Texts.value(0)));
    QCOMPARE(window->PasswordHotKey(), 0u);
    QVERIFY(window->HotKeys()->IsRegistered(window->UserHotKey()));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--target") == 0)
        return RunTarget(argv[2]);
    if (argc > 1 && std::strcmp(argv[1], "--second") == 0)
        return RunSecondInstance(false);
    if (argc > 1 && std::strcmp(argv[1], "--hold") == 0)
        return RunSecondInstance(true);
    TestHotKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_hotkeys_x11.moc"
