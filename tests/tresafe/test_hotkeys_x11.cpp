// The global shortcut keys on a real X server, against real second processes:
// this binary started again as a paste target (a window with a text field, or
// one without) or as a second instance that tries to take the same keys.
#include "mw_script.h"
#include "tr_cattree.h"
#include "tr_clipboard.h"
#include "tr_hotkeys.h"
#include "tr_hotkeyservice.h"
#include "tr_opt.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

// ---- the other processes ----

int RunTarget(const char* kind) {
    QWidget window;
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

    bool Start(const char* kind) {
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
