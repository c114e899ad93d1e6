// The document lifecycle of the main window: opening (names, failures,
// passwords), the save question, saving under the key file extension,
// backups, read-only mode, recent files, import and export, the master
// password and the inactivity timeout.
#include "mw_script.h"
#include "tr_app.h"
#include "tr_filelock.h"
#include "tr_htmlview.h"

#include <QAction>
#include <QDialog>
#include <QtTest>

#include <sys/stat.h>

class TestLifecycle : public QObject {
    Q_OBJECT
private slots:
    void openFailures_data();
    void openFailures();
    void openPassword_data();
    void openPassword();
    void querySave_data();
    void querySave();
    void newDocument();
    void saveUnderKeyFileExtension();
    void saveAsAnyNameThenSave();
    void backups();
    void saveErrorKeepsDocument();
    void readOnlyAttribute();
    void readOnlyWithChanges_data();
    void readOnlyWithChanges();
    void readOnlyStaysForNextFile();
    void recentFileAsksFirst();
    void openDialogReadOnlyBox();
    void importAndExport();
    void changeMasterPassword();
    void clearRecentFiles_data();
    void clearRecentFiles();
    void timeout_data();
    void timeout();
    void timeoutCancelsDialogsAndSaves();
    void timeoutSparesDocumentWithoutKeys();
};

void TestLifecycle::openFailures_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<bool>("listed");
    QTest::newRow("missing") << QString() << "Datei nicht gefunden." << false;
    QTest::newRow("damaged header") << "kein Schlüssel"
                                    << "Dateiheader beschädigt" << true;
}

void TestLifecycle::openFailures() {
    QFETCH(QString, content);
    QFETCH(QString, headline);
    QFETCH(bool, listed);
    TWindowFixture fixture;
    const QString path = fixture.Path("Bank.trl");
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }
    auto window = fixture.Create();
    TDialogScript script;
    script.Button(mrOk);
    QVERIFY(!window->OpenFile(fixture.Path("Bank")));
    QCOMPARE(script.Headlines, QStringList{headline});
    if (content.isNull())
        QVERIFY(script.Texts.first().contains("Die Datei " + path + " wurde nicht gefunden."));
    QVERIFY(!window->IsFileOpen());
    QCOMPARE(window->FileName(), QString());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tresoria"));
    QCOMPARE(window->RecentFiles().value(0) == path, listed);
}

void TestLifecycle::openPassword_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("accept");
    QTest::newRow("given and right") << "geheim1" << false << true;
    QTest::newRow("given and wrong, typed") << "Geheim1" << true << true;
    QTest::newRow("none, cancelled") << "" << true << false;
}

void TestLifecycle::openPassword() {
    QFETCH(QString, given);
    QFETCH(bool, prompt);
    QFETCH(bool, accept);
    TWindowFixture fixture;
    fixture.Program().WriteBool("Options", "NetworkLock", true);
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}, {"Post", "bert"}}, {"Geld"});
    auto window = fixture.Create();
    TDialogScript script;
    if (prompt)
        script.Password(accept ? "geheim1" : "", {}, {}, accept ? mrOk : mrCancel);
    QCOMPARE(window->OpenFile(bank, given), accept);
    QCOMPARE(script.Headlines, prompt ? QStringList{"Masterpasswort eingeben."} : QStringList{});
    QCOMPARE(window->IsFileOpen(), accept);
    QCOMPARE(window->FileName(), accept ? bank : QString());
    // The lock is held exactly while the document is open.
    QCOMPARE(window->LockHandle() >= 0, accept);
    QCOMPARE(IsFileInUse(bank), accept);
    QCOMPARE(window->Keys().Count(), accept ? 2 : 0);
    QCOMPARE(window->RecentFiles().first(), bank);
    QCOMPARE(window->HeaderCaption(), accept ? QStringLiteral("Alle") : QStringLiteral("Tresoria"));
    // An opened document greets with the keys overview, before any tree node is focused.
    auto* view = window->findChild<THtmlView*>("hvKeys");
    QVERIFY(view);
    QCOMPARE(view->PageName(), accept ? QStringLiteral("HT_KEYS") : QStringLiteral("HT_HOME"));
    if (accept) {
        window->CloseFile();
        QCOMPARE(window->LockHandle(), -1);
        QVERIFY(!IsFileInUse(bank));
        QCOMPARE(window->HeaderCaption(), QStringLiteral("Tresoria"));
    }
}

void TestLifecycle::querySave_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Ja") << int(mrYes) << true << true;
    QTest::newRow("Nein") << int(mrNo) << true << false;
    QTest::newRow("Abbrechen") << int(mrCancel) << false << false;
}

void TestLifecycle::querySave() {
    QFETCH(int, answer);
    QFETCH(bool, result);
    QFETCH(bool, saved);
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    TDialogScript script;
    QVERIFY(window->QuerySave()); // nothing changed: no question
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);
    script.Button(answer);
    QCOMPARE(window->QuerySave(), result);
    QCOMPARE(script.Headlines, QStringList{"Die Schlüsseldatei wurde verändert."});
    QCOMPARE(KeyCountOf(bank), saved ? 0 : 1);
    QVERIFY(window->IsFileOpen());
}

void TestLifecycle::newDocument() {
    TWindowFixture fixture;
    auto window = fixture.Create();
    TDialogScript script;
    // Cancelled: nothing happens.
    script.Password({}, {}, {}, mrCancel);
    window->NewFile();
    QVERIFY(!window->IsFileOpen());
    // A new document is modified from the start; its first save asks for a name.
    script.Password("neu12");
    window->NewFile();
    QVERIFY(window->IsFileOpen());
    QVERIFY(window->Keys().Modified());
    QCoreApplication::processEvents();
    QCOMPARE(window->StatusText(1), QStringLiteral("Geändert"));
    QCOMPARE(window->FileName(), QString());
    const QString name = fixture.Path("Neu.trl");
    script.Button(mrYes).File(name);
    window->Action("acCloseFile")->trigger();
    QVERIFY(script.Done());
    QCOMPARE(script.FileTitles, QStringList{"Datei speichern"});
    QVERIFY(!window->IsFileOpen());
    TSecretList saved;
    QCOMPARE(saved.LoadFromFile(QFile::encodeName(name).toStdString()), 0);
    QCOMPARE(saved.MasterPassword(), AnsiString("neu12"));
}

void TestLifecycle::saveUnderKeyFileExtension() {
    TWindowFixture fixture;
    const QString old = fixture.Path("Liste.key");
    WriteKeyFile(old, "geheim1", {{"Bank", "anna"}});
    QFile oldFile(old);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    const QByteArray before = oldFile.readAll();
    oldFile.close();
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(old, "geheim1"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tresoria - Liste.key"));
    QVERIFY(window->SaveFile());
    QCOMPARE(window->FileName(), fixture.Path("Liste.trl"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tresoria - Liste.trl"));
    QCOMPARE(KeyCountOf(fixture.Path("Liste.trl")), 1);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    QCOMPARE(oldFile.readAll(), before);
}

void TestLifecycle::saveAsAnyNameThenSave() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    TDialogScript script;
    script.File(fixture.Path("x.txt"));
    QVERIFY(window->SaveFileAs());
    QCOMPARE(KeyCountOf(fixture.Path("x.txt")), 1); // a key file, whatever the name says
    QCOMPARE(window->FileName(), fixture.Path("x.txt"));
    QVERIFY(window->SaveFile());
    QCOMPARE(KeyCountOf(fixture.Path("x.trl")), 1);
    // Saving does not touch the list of recent files.
    QCOMPARE(window->RecentFiles(), QStringList{bank});
}

void TestLifecycle::backups() {
    TWindowFixture fixture;
    fixture.Program().WriteBool("Options", "BackupFiles", true);
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}, {"C", "c"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);
    QVERIFY(window->SaveFile());
    QCOMPARE(KeyCountOf(fixture.Path("Bank.bak")), 3);
    window->Keys().Delete(0);
    QVERIFY(window->SaveFile());
    QCOMPARE(KeyCountOf(fixture.Path("Bank.bak")), 2);
    QCOMPARE(KeyCountOf(bank), 1);
}

void TestLifecycle::saveErrorKeepsDocument() {
    TWindowFixture fixture;
    fixture.Program().WriteBool("Options", "NetworkLock", true);
    QVERIFY(QDir(fixture.Dir.path()).mkdir("sub"));
    const QString bank = fixture.Path("sub/Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    auto window = fixture.Create();
    window->show();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);
    QVERIFY(QDir(fixture.Path("sub")).removeRecursively());
    QVERIFY_THROWS_EXCEPTION(Exception, window->SaveFile());
    QVERIFY(window->IsFileOpen());
    QVERIFY(window->Keys().Modified());
    // Closing the window with "Ja" reports the error and keeps the window.
    TDialogScript script;
    script.Button(mrYes).Button(mrOk);
    QVERIFY(!window->close());
    QCOMPARE(script.Headlines.value(1), QStringLiteral("Folgender Fehler ist aufgetreten"));
    QVERIFY(window->isVisible());
    QVERIFY(window->Keys().Modified());
}

void TestLifecycle::readOnlyAttribute() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    QVERIFY(::chmod(QFile::encodeName(bank).constData(), 0444) == 0);
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    QVERIFY(window->IsReadOnly());
    QCOMPARE(window->StatusText(1), QStringLiteral("Nur lesen"));
    QVERIFY(window->Action("acReadOnly")->isChecked());
    TDialogScript script;
    script.Button(mrOk);
    window->Action("acReadOnly")->trigger();
    QCOMPARE(script.Headlines, QStringList{"Schreibschutz aktiv."});
    QVERIFY(window->IsReadOnly());
    QVERIFY(window->Action("acReadOnly")->isChecked());
}

void TestLifecycle::readOnlyWithChanges_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("Ja saves") << int(mrYes) << true;
    QTest::newRow("Nein keeps it off") << int(mrNo) << false;
}

void TestLifecycle::readOnlyWithChanges() {
    QFETCH(int, answer);
    QFETCH(bool, readOnly);
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);
    TDialogScript script;
    script.Button(answer);
    window->Action("acReadOnly")->trigger();
    QCOMPARE(script.Headlines, QStringList{"Die Schlüsseldatei wurde verändert."});
    QCOMPARE(window->IsReadOnly(), readOnly);
    QCOMPARE(window->Action("acReadOnly")->isChecked(), readOnly);
    QCOMPARE(KeyCountOf(bank), readOnly ? 1 : 2);
}

void TestLifecycle::readOnlyStaysForNextFile() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl"), post = fixture.Path("Post.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    WriteKeyFile(post, "geheim2", {{"B", "b"}, {"C", "c"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(post, "geheim2"));
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->SetReadOnly(true);
    TDialogScript script;
    script.Password("geheim2");
    QCOMPARE(window->RecentFiles().value(1), post);
    window->OpenRecentFile(1);
    QCOMPARE(window->FileName(), post);
    QVERIFY(window->IsReadOnly());
    // Switching off reads the file again: another station may have saved it.
    WriteKeyFile(post, "geheim3", {{"B", "b"}});
    script.Password("geheim3");
    window->SetReadOnly(false);
    QVERIFY(!window->IsReadOnly());
    QCOMPARE(window->Keys().Count(), 1);
    QCOMPARE(script.Headlines.size(), 2);
}

void TestLifecycle::recentFileAsksFirst() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl"), post = fixture.Path("Post.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    WriteKeyFile(post, "geheim2", {{"B", "b"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(post, "geheim2"));
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);
    TDialogScript script;
    script.Button(mrCancel);
    window->OpenRecentFile(1);
    QCOMPARE(script.Headlines, QStringList{"Die Schlüsseldatei wurde verändert."});
    QCOMPARE(window->FileName(), bank);
    QVERIFY(window->Keys().Modified());
}

void TestLifecycle::openDialogReadOnlyBox() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    auto window = fixture.Create();
    TDialogScript script;
    script.File(bank, true).Password("geheim1");
    QVERIFY(window->OpenFileDialog());
    QCOMPARE(script.FileTitles, QStringList{"Datei öffnen"});
    QVERIFY(window->IsReadOnly());
    // A cancelled dialog changes nothing.
    script.File({});
    QVERIFY(!window->OpenFileDialog());
    QVERIFY(window->IsFileOpen());
    QVERIFY(script.Done());
}

void TestLifecycle::importAndExport() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl"), other = fixture.Path("Andere.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    WriteKeyFile(other, "anders1", {{"Post", "bert"}, {"Bank", "neu"}});
    QFile broken(fixture.Path("kaputt.trl"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("nichts");
    broken.close();
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    TDialogScript script;
    script.File(other).Password("anders1");
    window->ImportFile();
    QCOMPARE(script.FileTitles, QStringList{"Datei importieren"});
    QCOMPARE(window->Keys().Count(), 2);
    QVERIFY(window->Keys().Modified());

    // A file that cannot be read is reported and adds nothing.
    script.File(fixture.Path("kaputt.trl")).Button(mrOk);
    window->ImportFile();
    QCOMPARE(script.Headlines.last(), QStringLiteral("Dateiheader beschädigt"));
    QCOMPARE(window->Keys().Count(), 2);

    // The export dialog proposes the document's name with ".txt".
    script.File(fixture.Path("Bank.txt"));
    window->ExportFile();
    QFile text(fixture.Path("Bank.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(text.readAll().contains("Post"));
    QVERIFY(script.Done());
    QCOMPARE(script.Unexpected, 0);
}

void TestLifecycle::changeMasterPassword() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    TDialogScript script;
    script.Password("neues1", "neues1", "geheim1");
    window->Action("acMasterpassword")->trigger();
    QCOMPARE(script.Headlines, QStringList{"Masterpasswort ändern."});
    QCOMPARE(window->Keys().MasterPassword(), AnsiString("neues1"));
    QCOMPARE(window->Keys().Items(0)->Login(), AnsiString("anna"));
    QVERIFY(window->Keys().Modified());
    QCOMPARE(KeyCountOf(bank), 1); // not saved by this step
}

void TestLifecycle::clearRecentFiles_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("Ja") << int(mrYes) << 0;
    QTest::newRow("Nein") << int(mrNo) << 1;
}

void TestLifecycle::clearRecentFiles() {
    QFETCH(int, answer);
    QFETCH(int, left);
    TWindowFixture fixture;
    fixture.User().WriteString("History", "File1", fixture.Path("Bank.trl"));
    auto window = fixture.Create();
    TDialogScript script;
    script.Button(answer);
    window->ClearRecentFiles();
    QCOMPARE(script.Headlines, QStringList{"Aufzeichnungliste löschen"});
    QCOMPARE(window->RecentFiles().size(), left);
}

void TestLifecycle::timeout_data() {
    QTest::addColumn<int>("minutes");
    QTest::newRow("1 minute") << 1;
    QTest::newRow("60 minutes") << 60;
}

void TestLifecycle::timeout() {
    QFETCH(int, minutes);
    TWindowFixture fixture;
    fixture.Program().WriteInteger("Security", "CloseInactiveFiles", minutes);
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    QVERIFY(window->Inactivity().IsActive());
    QVERIFY(window->OpenFile(bank, "geheim1"));
    // A key press anywhere in the program is activity.
    fixture.Now = fixture.Now.addSecs(30);
    QTest::keyClick(window.get(), Qt::Key_X);
    window->Inactivity().Tick();
    QCOMPARE(window->StatusText(2), QStringLiteral("Timeout in %1 Sek.").arg(minutes * 60));
    fixture.Now = fixture.Now.addSecs(minutes * 60);
    window->Inactivity().Tick();
    QCOMPARE(window->StatusText(2), QStringLiteral("Timeout in 0 Sek."));
    QVERIFY(window->IsFileOpen());
    fixture.Now = fixture.Now.addSecs(1);
    window->Inactivity().Tick();
    QVERIFY(!window->IsFileOpen());
    QCOMPARE(window->StatusText(2), QString());
}

void TestLifecycle::timeoutCancelsDialogsAndSaves() {
    TWindowFixture fixture;
    fixture.Program().WriteInteger("Security", "CloseInactiveFiles", 1);
    fixture.Program().WriteBool("Security", "SaveInactiveFiles", true);
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);

    // A dialog is open when the time is up: it ends as cancelled, then the
    // document is saved and closed.
    QDialog dialog(window.get());
    int dialogResult = -1;
    QTimer::singleShot(0, [&] {
        fixture.Now = fixture.Now.addSecs(61);
        window->Inactivity().Tick();
    });
    dialogResult = dialog.exec();
    QCOMPARE(dialogResult, int(QDialog::Rejected));
    window->Inactivity().Tick();
    QVERIFY(!window->IsFileOpen());
    QCOMPARE(KeyCountOf(bank), 1);
}

void TestLifecycle::timeoutSparesDocumentWithoutKeys() {
    TWindowFixture fixture;
    fixture.Program().WriteInteger("Security", "CloseInactiveFiles", 1);
    auto window = fixture.Create();
    TDialogScript script;
    script.Password("neu12");
    window->NewFile();
    fixture.Now = fixture.Now.addSecs(3600);
    window->Inactivity().Tick();
    QVERIFY(window->IsFileOpen());
    QCOMPARE(window->StatusText(2), QString());
}

int main(int argc, char** argv) {
    TTresafeApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestLifecycle test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_lifecycle.moc"
