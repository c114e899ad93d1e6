// The network lock between two processes: a second instance finds the file
// in use, warns and opens it read-only; once the first instance has let go,
// the read-only mode can be switched off. The other instance is this test
// program started again with "--hold"; nothing here waits without a limit.
#include "mw_script.h"
#include "tr_app.h"
#include "tr_filelock.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The first instance: opens the file with the lock and keeps it until its
// standard input closes.
int HoldFile(int argc, char** argv) {
    TTresafeApp app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(2), file = args.value(3), password = args.value(4);
    TwMain::TOptions options;
    options.UserSettingsFile = folder + "/holder-user.ini";
    options.ProgramSettingsFile = folder + "/program.ini";
    TwMain window(options);
    const bool open = window.OpenFile(file, password);
    std::cout << (open && window.LockHandle() >= 0 ? "locked" : "failed") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

} // namespace

class TestLifecycleLock : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceOpensReadOnly();
};

void TestLifecycleLock::secondInstanceOpensReadOnly() {
    TWindowFixture fixture;
    fixture.Program().WriteBool("Options", "NetworkLock", true);
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});

    QProcess holder;
    holder.setProgram(QCoreApplication::applicationFilePath());
    holder.setArguments({"--hold", fixture.Dir.path(), bank, "geheim1"});
    holder.start();
    QVERIFY(holder.waitForStarted(10000));
    QVERIFY(holder.waitForReadyRead(60000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

    auto window = fixture.Create();
    TDialogScript script;
    script.Button(mrOk).Password("geheim1").Button(mrOk);
    QVERIFY(window->OpenFile(bank));
    QCOMPARE(script.Headlines, (QStringList{"Datei bereits geöffnet", "Masterpasswort eingeben."}));
    QVERIFY(window->IsReadOnly());
    QCOMPARE(window->StatusText(1), QStringLiteral("Nur lesen"));
    QCOMPARE(window->LockHandle(), -1);
    QVERIFY(!window->Action("acSaveFile")->isEnabled());

    // Still in use: switching read-only off warns again and stays on.
    window->SetReadOnly(false);
    QCOMPARE(script.Headlines.last(), QStringLiteral("Datei bereits geöffnet"));
    QVERIFY(window->IsReadOnly());

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(60000));
    QCOMPARE(holder.exitCode(), 0);

    window->SetReadOnly(false);
    QVERIFY(!window->IsReadOnly());
    QVERIFY(window->LockHandle() >= 0);
    QVERIFY(IsFileInUse(bank));
    QCOMPARE(script.Unexpected, 0);
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--hold")
        return HoldFile(argc, argv);
    TTresafeApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestLifecycleLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_lifecycle_lock.moc"
