// The document lifecycle of the main window: opening (names, failures,
// passwords), the save question, saving under the key file extension,
// backups, read-only mode, recent files, import and export, the master
// password and the inactivity timeout.
#include "mw_script.h"
#include "tr_app.h"
#include "tr_busy.h"
#include "tr_clipboard.h"
#include "tr_document.h"
#include "tr_docview.h"
#include "tr_filelock.h"
#include "tr_htmlview.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

// Drives the main window through its document lifecycle as a Qt Test suite. Each private slot
// builds a TWindowFixture, writes key files into its directory and creates a window. It queues
// answers in a TDialogScript before calling the window method that raises dialogs. Slots ending in
// _data supply rows, and QTest runs the matching slot once per row, read back with QFETCH. The
// script records box headlines, texts and file dialog titles, so each test compares the exact
// sequence of questions. Time moves by advancing fixture.Now and calling Inactivity().Tick(),
// never by waiting.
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
    void longMasterPasswordOpensWhatItSaved_data();
    void longMasterPasswordOpensWhatItSaved();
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
    void timeoutTellsOnWelcomePage_data();
    void timeoutTellsOnWelcomePage();
    void timeoutClosesDialogsAndDocument_data();
    void timeoutClosesDialogsAndDocument();
    void timeoutClosesDocumentWithoutKeys();
    void statusWaitsForPassword();
    void cutOffFileOpensReadOnly();
    void sealedFileAsksAgainAfterRefusal();
    void formatQuestion_data();
    void formatQuestion();
    void formatShownInStatusAndStartPage();
    void sealedLoadLeavesTheWindowResponsive();
};

// Two rows. A null content string means no file is written, so the open finds nothing. Written
// text that is not a key file gives a damaged header. The listed column says whether the path then
// heads the recent files: a missing file does not, an existing damaged one does.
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
    // Only the "missing" row passes QString(), which is null; every other row's content is written
    // as UTF-8.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }
    auto window = fixture.Create();
    TDialogScript script;
    script.Button(mrOk);
    // The name is passed without ".trl". The not-found text must still contain the full Bank.trl
    // path, so the window appends the extension before looking.
    QVERIFY(!window->OpenFile(fixture.Path("Bank")));
    QCOMPARE(script.Headlines, QStringList{headline});
    if (content.isNull())
        QVERIFY(script.Texts.first().contains("Die Datei " + path + " wurde nicht gefunden."));
    QVERIFY(!window->IsFileOpen());
    QCOMPARE(window->FileName(), QString());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tresoria"));
    // value(0) returns an empty string on an empty list, so the comparison becomes false instead
    // of indexing out of range.
    QCOMPARE(window->RecentFiles().value(0) == path, listed);
}

// Rows cover three cases. A right given password opens without a prompt. A wrong one (capital G)
// prompts, and the right one is typed. An empty one prompts, and the prompt is cancelled.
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
    // NetworkLock is switched on so that opening takes a file lock, which LockHandle and
    // IsFileInUse expose below.
    fixture.Program().WriteBool("Options", "NetworkLock", true);
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}, {"Post", "bert"}}, {"Geld"});
    auto window = fixture.Create();
    TDialogScript script;
    // Only prompting rows queue an answer. The cancelling row types nothing and presses mrCancel.
    if (prompt)
        script.Password(accept ? "geheim1" : "", {}, {}, accept ? mrOk : mrCancel);
    QCOMPARE(window->OpenFile(bank, given), accept);
    QCOMPARE(script.Headlines, prompt ? QStringList{"Masterpasswort eingeben."} : QStringList{});
    QCOMPARE(window->IsFileOpen(), accept);
    QCOMPARE(window->FileName(), accept ? bank : QString());
    // The lock is held exactly while the document is open.
    QCOMPARE(window->LockHandle() >= 0, accept);
    QCOMPARE(IsFileInUse(bank), accept);
    // Two keys are written, so an accepted open shows 2 and a cancelled one 0.
    QCOMPARE(window->Keys().Count(), accept ? 2 : 0);
    // first() needs a non-empty list. In the cancelled row the attempted path is listed too,
    // although nothing opened.
    QCOMPARE(window->RecentFiles().first(), bank);
    // An opened document greets with the keys overview, before any tree node
    // is focused, and the header names it (not the key list behind it).
    QCOMPARE(window->HeaderCaption(), accept ? QStringLiteral("Schlüssel") : QStringLiteral("Tresoria"));
    auto* view = window->findChild<THtmlView*>("hvKeys");
    QVERIFY(view);
    // HT_KEYS is the page of an open document; HT_HOME is the welcome page shown when nothing is
    // open.
    QCOMPARE(view->PageName(), accept ? QStringLiteral("HT_KEYS") : QStringLiteral("HT_HOME"));
    if (accept) {
        window->CloseFile();
        QCOMPARE(window->LockHandle(), -1);
        QVERIFY(!IsFileInUse(bank));
        QCOMPARE(window->HeaderCaption(), QStringLiteral("Tresoria"));
    }
}

// Yes saves and lets the caller go on; No goes on without saving; Cancel stops the caller and
// saves nothing.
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
    // Tests that call KeepOldFormat expect no "Neues Dateiformat" box on save, unlike
    // formatQuestion, which does not call it.
    fixture.KeepOldFormat();
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    TDialogScript script;
    // Before any file is open QuerySave returns true and raises no box.
    QVERIFY(window->QuerySave()); // nothing changed: no question
    QVERIFY(window->OpenFile(bank, "geheim1"));
    // Deleting the only key marks the document modified. On disk, Yes leaves 0 keys, while No and
    // Cancel leave 1.
    window->Keys().Delete(0);
    script.Button(answer);
    QCOMPARE(window->QuerySave(), result);
    QCOMPARE(script.Headlines, QStringList{"Die Schlüsseldatei wurde verändert."});
    QCOMPARE(KeyCountOf(bank), saved ? 0 : 1);
    // In every row the document is still open afterwards, so QuerySave only asks and saves and
    // never closes.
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
    // Pending events are processed first so the status bar shows the modified state before field 1
    // is read.
    QCoreApplication::processEvents();
    QCOMPARE(window->StatusText(1), QStringLiteral("Geändert"));
    QCOMPARE(window->FileName(), QString());
    const QString name = fixture.Path("Neu.trl");
    // Yes answers the save question; the file dialog then receives Neu.trl because the new
    // document has no name yet.
    script.Button(mrYes).File(name);
    // Closing a modified document raises the save question, and with an empty FileName the save
    // goes through the "Datei speichern" dialog.
    window->Action("acCloseFile")->trigger();
    QVERIFY(script.Done());
    QCOMPARE(script.FileTitles, QStringList{"Datei speichern"});
    QVERIFY(!window->IsFileOpen());
    // The new file heads the recent files, in the Datei menu too.
    QCOMPARE(window->RecentFiles().value(0), name);
    auto* item = window->findChild<QAction*>("mruFileList0");
    QVERIFY(item);
    // The menu entry carries "&1 " before the path, so its number works as an accelerator.
    QCOMPARE(item->text(), "&1 " + name);
    // A new document is sealed from its first save on, without a question.
    QVERIFY(!script.Headlines.contains("Neues Dateiformat"));
    TSecretList saved;
    // Loading without a password returns lrNeedsPassword and with neu12 returns lrLoaded, which
    // shows the first save sealed the file.
    QCOMPARE(saved.LoadFromFile(QFile::encodeName(name).toStdString()), lrNeedsPassword);
    QCOMPARE(saved.LoadFromFile(QFile::encodeName(name).toStdString(), "neu12"), lrLoaded);
    QCOMPARE(saved.FileFormat(), TKeyFileFormat::Sealed);
}

// Every row is longer than 40 characters: the first has 41, and the last has 13 + 30 = 43 ("Ärger
// über € " is 13).
void TestLifecycle::longMasterPasswordOpensWhatItSaved_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("41 characters") << QString(41, u'a');
    QTest::newRow("64 characters") << "Ein sehr langes Masterpasswort mit ü und € und noch mehr Zeichen";
    QTest::newRow("umlauts and euro sign") << "Ärger über € " + QString(30, u'ß');
}

// The prompt takes the first 40 characters of what is typed; the open prompt
// takes all of it. A file sealed with the first must open with the second.
void TestLifecycle::longMasterPasswordOpensWhatItSaved() {
    QFETCH(QString, typed);
    TWindowFixture fixture;
    auto window = fixture.Create();
    TDialogScript script;
    // The same full string answers the new-document prompt here and the open prompt below.
    script.Password(typed);
    window->NewFile();
    QVERIFY(window->IsFileOpen());
    const QString name = fixture.Path("Lang.trl");
    script.File(name);
    QVERIFY(window->SaveFileAs());
    window->CloseFile();
    // A Sealed format confirms that the open below goes through the sealed path, where the
    // password actually matters.
    QCOMPARE(FormatOf(name), TKeyFileFormat::Sealed);
    script.Password(typed);
    // No password is passed, so the queued Password answer fills the open prompt.
    QVERIFY(window->OpenFile(name));
    QVERIFY(script.Done());
    QCOMPARE(script.Unexpected, 0);
    QVERIFY(window->IsFileOpen());
}

void TestLifecycle::saveUnderKeyFileExtension() {
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    // The document starts under the ".key" extension; its bytes are kept to compare after the
    // save.
    const QString old = fixture.Path("Liste.key");
    WriteKeyFile(old, "geheim1", {{"Bank", "anna"}});
    QFile oldFile(old);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    const QByteArray before = oldFile.readAll();
    oldFile.close();
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(old, "geheim1"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tresoria - Liste.key"));
    // A plain save of a ".key" document writes Liste.trl next to it and renames the document and
    // the title to that file.
    QVERIFY(window->SaveFile());
    QCOMPARE(window->FileName(), fixture.Path("Liste.trl"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tresoria - Liste.trl"));
    QCOMPARE(KeyCountOf(fixture.Path("Liste.trl")), 1);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    // The old .key file is left byte for byte as it was.
    QCOMPARE(oldFile.readAll(), before);
}

void TestLifecycle::saveAsAnyNameThenSave() {
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    TDialogScript script;
    script.File(fixture.Path("x.txt"));
    // Save As takes x.txt as typed and writes a key file under that name.
    QVERIFY(window->SaveFileAs());
    QCOMPARE(KeyCountOf(fixture.Path("x.txt")), 1); // a key file, whatever the name says
    QCOMPARE(window->FileName(), fixture.Path("x.txt"));
    QCOMPARE(window->RecentFiles(), (QStringList{fixture.Path("x.txt"), bank}));
    // A plain save after that moves to x.trl, so the extension rule applies to SaveFile and not to
    // SaveFileAs.
    QVERIFY(window->SaveFile());
    QCOMPARE(KeyCountOf(fixture.Path("x.trl")), 1);
    // Each save under a new name puts that name at the top; a save under the
    // same name changes nothing.
    const QStringList recent{fixture.Path("x.trl"), fixture.Path("x.txt"), bank};
    QCOMPARE(window->RecentFiles(), recent);
    // A second save under x.trl leaves the recent list of three unchanged.
    QVERIFY(window->SaveFile());
    QCOMPARE(window->RecentFiles(), recent);
}

// Sealing a file of the old format leaves no copy of that format beside it
// (such a copy gives the master password to anyone with the program), and the
// window offers to change the master password because copies elsewhere still
// reveal it. Later saves keep a sealed backup.
void TestLifecycle::backups() {
    TWindowFixture fixture;
    // BackupFiles is on, so a save keeps the previous state as Bank.bak.
    fixture.Program().WriteBool("Options", "BackupFiles", true);
    const QString bank = fixture.Path("Bank.trl"), backup = fixture.Path("Bank.bak");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}, {"C", "c"}});
    // The backup starts in the old format with one key, unlike the three-key document.
    WriteKeyFile(backup, "geheim1", {{"A", "a"}}); // left by an earlier save
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);
    TDialogScript script;
    // Answers in order: Yes to the format question, then the copies notice handled by the
    // callback, then the password change with geheim2 twice and the current geheim1.
    script.Button(mrYes)
        .Then([](TwTvMessage& box) {
            QPushButton* change = box.FindButton(mrYes);
            QVERIFY(change != nullptr);
            QCOMPARE(change->text(), QStringLiteral("Masterpasswort jetzt ändern"));
            QCOMPARE(box.FindButton(mrNo)->text(), QStringLiteral("Später"));
            // The caption fits its button.
            QVERIFY(change->fontMetrics().horizontalAdvance(change->text()) < change->width());
            // Clicking the change button leads straight into the password change that the last
            // queued answer fills.
            change->click();
        })
        .Password("geheim2", "geheim2", "geheim1");
    QVERIFY(window->SaveFile());
    QCOMPARE(script.Headlines.mid(0, 2), (QStringList{"Neues Dateiformat", "Kopien im bisherigen Format"}));
    QVERIFY(script.Texts.value(1).contains("Masterpasswort"));
    QVERIFY(script.Done());
    // Every file in the directory, hidden ones included, must fail to load without a password.
    // Neither Bank.trl, Bank.bak nor any other file is left in the old format.
    for (const QFileInfo& entry : QDir(fixture.Dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
        QVERIFY2(ProbeKeyFile(QFile::encodeName(entry.filePath()).toStdString()).Result != lrLoaded,
                 qPrintable(entry.fileName()));
    // Three keys minus the deleted one leaves 2, now under geheim2.
    QCOMPARE(KeyCountOf(bank, "geheim2"), 2);

    // The second save moves the two-key state into a sealed Bank.bak and writes 1 key to Bank.trl.
    window->Keys().Delete(0);
    QVERIFY(window->SaveFile());
    QCOMPARE(FormatOf(backup), TKeyFileFormat::Sealed);
    QCOMPARE(KeyCountOf(backup, "geheim2"), 2);
    QCOMPARE(KeyCountOf(bank, "geheim2"), 1);
    QCOMPARE(script.Unexpected, 0);
}

void TestLifecycle::saveErrorKeepsDocument() {
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    fixture.Program().WriteBool("Options", "NetworkLock", true);
    // The document lives in a subdirectory so the directory can be removed while it is open.
    QVERIFY(QDir(fixture.Dir.path()).mkdir("sub"));
    const QString bank = fixture.Path("sub/Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    auto window = fixture.Create();
    window->show();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);
    // With the directory gone, the save cannot write; SaveFile must throw, and the document stays
    // open and modified.
    QVERIFY(QDir(fixture.Path("sub")).removeRecursively());
    QVERIFY_THROWS_EXCEPTION(Exception, window->SaveFile());
    QVERIFY(window->IsFileOpen());
    QVERIFY(window->Keys().Modified());
    // Closing the window with "Ja" reports the error and keeps the window.
    TDialogScript script;
    // Yes to the save question on close, then OK on the error box. close() returns false, and the
    // window stays visible with its changes.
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
    // Mode 0444 removes write permission from the file, and opening such a file switches the
    // window to read-only.
    QVERIFY(::chmod(QFile::encodeName(bank).constData(), 0444) == 0);
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    QVERIFY(window->IsReadOnly());
    QCOMPARE(window->StatusText(1), QStringLiteral("Nur lesen"));
    QVERIFY(window->Action("acReadOnly")->isChecked());
    TDialogScript script;
    script.Button(mrOk);
    // Trying to switch read-only off raises "Schreibschutz aktiv." and the mode stays on, since
    // the file itself cannot be written.
    window->Action("acReadOnly")->trigger();
    QCOMPARE(script.Headlines, QStringList{"Schreibschutz aktiv."});
    QVERIFY(window->IsReadOnly());
    QVERIFY(window->Action("acReadOnly")->isChecked());
}

void TestLifecycle::readOnlyWithChanges_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("readOnly");
    // Yes saves the deletion and then turns read-only on (1 key on disk); No leaves the mode off
    // and the file at 2 keys.
    QTest::newRow("Ja saves") << int(mrYes) << true;
    QTest::newRow("Nein keeps it off") << int(mrNo) << false;
}

void TestLifecycle::readOnlyWithChanges() {
    QFETCH(int, answer);
    QFETCH(bool, readOnly);
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);
    TDialogScript script;
    script.Button(answer);
    // Switching read-only on with unsaved changes first raises the save question.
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
    // Opening post and then bank makes the recent order bank, post, so index 1 below is post.
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->SetReadOnly(true);
    TDialogScript script;
    script.Password("geheim2");
    QCOMPARE(window->RecentFiles().value(1), post);
    // OpenRecentFile passes no password, so the queued geheim2 answers the prompt; the read-only
    // mode set for bank carries over.
    window->OpenRecentFile(1);
    QCOMPARE(window->FileName(), post);
    QVERIFY(window->IsReadOnly());
    // Switching off reads the file again: another station may have saved it.
    WriteKeyFile(post, "geheim3", {{"B", "b"}});
    script.Password("geheim3");
    window->SetReadOnly(false);
    QVERIFY(!window->IsReadOnly());
    QCOMPARE(window->Keys().Count(), 1);
    // Two headlines, one for each password prompt: the recent-file open and the reload when
    // read-only is switched off.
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
    // Cancel on the save question stops the recent-file open; bank stays open and modified.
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
    // The second argument true goes with the open dialog, and the assertion below shows the
    // document opens read-only.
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
    // A file holding only "nichts" has no valid header and cannot be imported.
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
    // One key plus two imported gives 2, not 3, so the imported "Bank" does not add a second
    // entry.
    QCOMPARE(window->Keys().Count(), 2);
    QVERIFY(window->Keys().Modified());

    // A file that cannot be read is reported and adds nothing.
    script.File(fixture.Path("kaputt.trl")).Button(mrOk);
    window->ImportFile();
    QCOMPARE(script.Headlines.last(), QStringLiteral("Dateiheader beschädigt"));
    // The failed import leaves the count at 2.
    QCOMPARE(window->Keys().Count(), 2);

    // The export dialog proposes the document's name with ".txt".
    script.File(fixture.Path("Bank.txt"));
    // The dialog is answered with Bank.txt, and the written text must contain "Post", a key that
    // came in only through the import.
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
    // New password twice, then the current one, geheim1.
    script.Password("neues1", "neues1", "geheim1");
    window->Action("acMasterpassword")->trigger();
    QCOMPARE(script.Headlines, QStringList{"Masterpasswort ändern."});
    QCOMPARE(window->Keys().MasterPassword(), AnsiString("neues1"));
    // The keys survive the change: the login of the first key is still "anna".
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
    // A single History/File1 entry in the user settings gives the window one recent file at start.
    fixture.User().WriteString("History", "File1", fixture.Path("Bank.trl"));
    auto window = fixture.Create();
    TDialogScript script;
    script.Button(answer);
    // Yes empties the list to 0 entries; No keeps the 1.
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
    // The inactivity period is set in minutes; the status field counts it down in seconds.
    fixture.Program().WriteInteger("Security", "CloseInactiveFiles", minutes);
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    // The inactivity timer runs from window creation, before any file is open.
    QVERIFY(window->Inactivity().IsActive());
    QVERIFY(window->OpenFile(bank, "geheim1"));
    // A key press anywhere in the program is activity.
    fixture.Now = fixture.Now.addSecs(30);
    QTest::keyClick(window.get(), Qt::Key_X);
    window->Inactivity().Tick();
    QCOMPARE(window->StatusText(2), QStringLiteral("Timeout in %1 Sek.").arg(minutes * 60));
    // Exactly one full period later 0 seconds remain and the file is still open, so closing needs
    // strictly more than the period.
    fixture.Now = fixture.Now.addSecs(minutes * 60);
    window->Inactivity().Tick();
    QCOMPARE(window->StatusText(2), QStringLiteral("Timeout in 0 Sek."));
    QVERIFY(window->IsFileOpen());
    // One more second closes the document and empties the countdown field.
    fixture.Now = fixture.Now.addSecs(1);
    window->Inactivity().Tick();
    QVERIFY(!window->IsFileOpen());
    QCOMPARE(window->StatusText(2), QString());
}

void TestLifecycle::timeoutTellsOnWelcomePage_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("saveSetting");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("keysInFile");
    // Five-minute rows use "Minuten", and the one-minute row uses the singular "Minute".
    // keysInFile is 2 when nothing was saved and 1 when the deletion was saved.
    QTest::newRow("unchanged") << 5 << false << false
                               << "Die Datei Bank.trl wurde nach 5 Minuten ohne Eingabe geschlossen." << 2;
    QTest::newRow("changes discarded") << 5 << false << true
                                       << "Die Datei Bank.trl wurde nach 5 Minuten ohne Eingabe geschlossen. "
                                          "Ihre ungespeicherten Änderungen wurden verworfen."
                                       << 2;
    QTest::newRow("changes saved") << 1 << true << true
                                   << "Die Datei Bank.trl wurde nach 1 Minute ohne Eingabe geschlossen. "
                                      "Ihre Änderungen wurden vorher gespeichert."
                                   << 1;
}

// The person comes back to the welcome page: it says once, without a box,
// what the timeout did.
void TestLifecycle::timeoutTellsOnWelcomePage() {
    QFETCH(int, minutes);
    QFETCH(bool, saveSetting);
    QFETCH(bool, changed);
    QFETCH(QString, notice);
    QFETCH(int, keysInFile);
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    fixture.Program().WriteInteger("Security", "CloseInactiveFiles", minutes);
    fixture.Program().WriteBool("Security", "SaveInactiveFiles", saveSetting);
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    // Removes key B, the second of the two, so a saved file holds 1 key.
    if (changed)
        window->Keys().Delete(1);
    TDialogScript script;
    // One second past the period: 301 seconds for 5 minutes, 61 for 1.
    fixture.Now = fixture.Now.addSecs(minutes * 60 + 1);
    window->Inactivity().Tick();
    QVERIFY(!window->IsFileOpen());
    // The close raises no box at all; the notice goes only to the welcome page.
    QCOMPARE(script.Headlines, QStringList());
    auto* view = window->findChild<THtmlView*>("hvKeys");
    QVERIFY(view);
    QCOMPARE(view->PageName(), QStringLiteral("HT_HOME"));
    QVERIFY2(view->toPlainText().contains(notice), qPrintable(view->toPlainText()));
    QCOMPARE(KeyCountOf(bank, "geheim1"), keysInFile);
    // Once: the next time the page is shown it is the plain welcome page.
    window->View().ShowStartPage();
    QVERIFY(!view->toPlainText().contains(QStringLiteral("ohne Eingabe")));
}

void TestLifecycle::timeoutClosesDialogsAndDocument_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("nested");
    // The nested row opens a message box on top of the key dialog, so two modal windows are up at
    // the timeout.
    QTest::newRow("key dialog") << "acEditKey" << false;
    QTest::newRow("key dialog, a message on top") << "acEditKey" << true;
    QTest::newRow("master password prompt") << "acMasterpassword" << false;
    QTest::newRow("settings") << "acSettings" << false;
}

// The time is up while dialogs are open: they end as cancelled, the copied
// secret goes at once, and the document is saved and closed as soon as the
// dialogs' callers have returned, although they restart the countdown on the
// way out. What was typed into a dialog is not stored.
void TestLifecycle::timeoutClosesDialogsAndDocument() {
    QFETCH(QString, command);
    QFETCH(bool, nested);
    TWindowFixture fixture;
    // A one-minute period with saving on, so expiry saves and closes.
    fixture.Program().WriteInteger("Security", "CloseInactiveFiles", 1);
    fixture.Program().WriteBool("Security", "SaveInactiveFiles", true);
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    // A pending deletion gives the forced save something to write.
    window->Keys().Delete(1);
    window->SelectKey(0);
    // Puts a secret on the clipboard; at the timeout it must already be replaced.
    window->CopySecret("Pw-4711");

    QString clipboardAtTimeout;
    int dialogsAtTimeout = 0;
    // Runs inside the command's dialog loop. It types into the description field where the dialog
    // has one, then lets the time run out.
    auto inDialog = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        if (auto* description = dialog->findChild<QLineEdit*>("edDescription"))
            description->setText("Getippt");
        // Counts visible modal top-level windows, moves 61 seconds past the 60-second period,
        // ticks, and records the clipboard at that moment.
        auto expire = [&] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            dialogsAtTimeout = int(std::count_if(windows.begin(), windows.end(),
                                                 [](QWidget* w) { return w->isVisible() && w->isModal(); }));
            fixture.Now = fixture.Now.addSecs(61);
            window->Inactivity().Tick();
            clipboardAtTimeout = QGuiApplication::clipboard()->text();
        };
        // Nested: expire is queued before the message box opens, so it runs inside the box's own
        // loop above the dialog.
        if (nested) {
            QTimer::singleShot(0, expire);
            ShowMessageBox("Frage", "Noch da?", mkConfirmation, mbYesNo);
        } else {
            expire();
        }
    };
    // As in the running program, the command runs from the event loop, so
    // each dialog's loop nests in it.
    QEventLoop loop;
    // The outer single shot makes the command run from loop.exec(). The inner one is queued before
    // trigger, so it fires once the command's dialog loop spins.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, inDialog);
        window->Action(command)->trigger();
        // Reached only after trigger returns, that is after every dialog ended.
        loop.quit();
    });
    loop.exec();
    QCOMPARE(dialogsAtTimeout, nested ? 2 : 1);
    // At the moment of timeout the clipboard already holds kClipboardPlaceholder instead of the
    // copied secret.
    QCOMPARE(clipboardAtTimeout, QString(kClipboardPlaceholder));
    // No second period: the close follows as soon as the callers are back.
    QTRY_VERIFY_WITH_TIMEOUT(!window->IsFileOpen(), 1000);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(window->StatusText(2), QString());
    // The pending deletion was saved, in the format the file had (nobody was
    // there to be asked about a new one); the typed description was not.
    QCOMPARE(FormatOf(bank), TKeyFileFormat::Classic);
    TSecretList saved;
    QCOMPARE(saved.LoadFromFile(QFile::encodeName(bank).toStdString()), lrLoaded);
    QCOMPARE(saved.Count(), 1);
    // One key remains, and its description is still "A", not the typed "Getippt".
    QCOMPARE(saved.Items(0)->Description(), AnsiString("A"));
}

void TestLifecycle::timeoutClosesDocumentWithoutKeys() {
    TWindowFixture fixture;
    fixture.Program().WriteInteger("Security", "CloseInactiveFiles", 1);
    auto window = fixture.Create();
    TDialogScript script;
    script.Password("neu12");
    window->NewFile();
    // A document of TAN lists only.
    auto list = std::make_unique<TTanList>(&window->Keys());
    list->SetName("Giro");
    window->Keys().TanLists().Add(std::move(list));
    window->Inactivity().Tick();
    // The countdown shows 60 seconds even for a document without keys.
    QCOMPARE(window->StatusText(2), QStringLiteral("Timeout in 60 Sek."));
    // 61 seconds is one past the one-minute period, which closes the document.
    fixture.Now = fixture.Now.addSecs(61);
    window->Inactivity().Tick();
    QVERIFY(!window->IsFileOpen());
    QCOMPARE(window->StatusText(2), QString());
}

// Nothing about a file's content shows before its password is accepted,
// not even the read-only mode that will apply to it.
void TestLifecycle::statusWaitsForPassword() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl"), post = fixture.Path("Post.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}, {"C", "c"}});
    WriteKeyFile(post, "geheim2", {{"D", "d"}, {"E", "e"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->SetReadOnly(true);
    QCoreApplication::processEvents();
    // The first file has three keys, shown after pending events are processed.
    QCOMPARE(window->StatusText(0), QStringLiteral("3 Einträge"));
    QStringList whilePrompted;
    TDialogScript script;
    // Runs when the password box appears: it records status fields 0 and 1, then types geheim2 and
    // confirms.
    script.Then([&](TwTvMessage& box) {
        whilePrompted << window->StatusText(0) << window->StatusText(1);
        box.edPassword->setText("geheim2");
        box.FindButton(mrOk)->click();
    });
    // No password is given, so the prompt is raised and the callback fills it.
    QVERIFY(window->OpenFile(post));
    QCOMPARE(whilePrompted, (QStringList{QString(), QString()}));
    QCoreApplication::processEvents();
    QCOMPARE(window->StatusText(0), QStringLiteral("2 Einträge"));
    // After the accepted password the new count shows, and read-only mode, set before, applies to
    // the new file.
    QCOMPARE(window->StatusText(1), QStringLiteral("Nur lesen"));
}

// A copy cut off inside its keys: the user is told, the document is
// read-only, and "Speichern unter" saves what was read under another name
// (never over the file itself); that copy is writable.
void TestLifecycle::cutOffFileOpensReadOnly() {
    TWindowFixture fixture;
    const QString cut = fixture.Path("Kopie.trl");
    // The truncated file is copied from the directory named by an environment variable, so the
    // original fixture stays intact.
    QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("TRESORIA_FIXTURES")) + "/v252-cut.trl", cut));
    QFile file(cut);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    auto window = fixture.Create();
    TDialogScript script;
    script.Button(mrOk);
    // The open succeeds despite the cut, after one notice box answered with OK.
    QVERIFY(window->OpenFile(cut, "Kennwort"));
    QCOMPARE(script.Headlines, QStringList{"Datei unvollständig"});
    QVERIFY(script.Texts.first().contains("schreibgeschützt"));
    QVERIFY(window->IsReadOnly());
    QCOMPARE(window->StatusText(1), QStringLiteral("Nur lesen"));
    // Plain save is disabled; only Save As can write what was read.
    QVERIFY(!window->Action("acSaveFile")->isEnabled());
    QVERIFY(window->Action("acSaveFileAs")->isEnabled());

    // "Yes" to the file dialog's question whether to replace the file.
    script.File(cut).Button(mrYes).Button(mrOk);
    // Replacing the file itself is refused with an error box answered with OK, and SaveFileAs
    // returns false.
    QVERIFY(!window->SaveFileAs());
    QCOMPARE(script.Headlines.last(), QStringLiteral("Datei schreibgeschützt geöffnet"));

    const QString copy = fixture.Path("Gerettet.trl");
    // A new name, Yes to the format question, and No to the copies notice.
    script.File(copy).Button(mrYes).Button(mrNo);
    QVERIFY(window->SaveFileAs());
    QCOMPARE(script.Headlines.mid(script.Headlines.size() - 2),
             (QStringList{"Neues Dateiformat", "Kopien im bisherigen Format"}));
    QCOMPARE(window->FileName(), copy);
    QVERIFY(!window->IsReadOnly());
    QVERIFY(window->Action("acNewKey")->isEnabled() || window->Action("acMasterpassword")->isEnabled());
    // The copy holds one key, readable with the file's password.
    QCOMPARE(KeyCountOf(copy, "Kennwort"), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The cut original is unchanged byte for byte.
    QCOMPARE(file.readAll(), before);
    QVERIFY(script.Done());
    QCOMPARE(script.Unexpected, 0);
}

void TestLifecycle::sealedFileAsksAgainAfterRefusal() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    // Written sealed, so the file cannot be opened without its password.
    WriteSealedKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    TDialogScript script;
    // A wrong password, OK on the error box, then the right one: the open succeeds on the second
    // try.
    script.Password("falsch").Button(mrOk).Password("geheim1");
    QVERIFY(window->OpenFile(bank));
    QCOMPARE(script.Headlines, (QStringList{"Masterpasswort eingeben.", "Falsches Passwort oder beschädigte Datei",
                                            "Masterpasswort eingeben."}));
    QCOMPARE(window->Keys().Items(0)->Login(), AnsiString("anna"));
    // Three refusals end the open with the same message.
    script.Password("a").Button(mrOk).Password("b").Button(mrOk).Password("c").Button(mrOk);
    QVERIFY(!window->OpenFile(bank));
    QCOMPARE(script.Headlines.last(), QStringLiteral("Falsches Passwort oder beschädigte Datei"));
    QVERIFY(!window->IsFileOpen());
    QVERIFY(script.Done());
    QCOMPARE(script.Unexpected, 0);
}

void TestLifecycle::formatQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("sealed");
    // Yes seals, No saves in the old format, and Cancel stops the save.
    QTest::newRow("Ja: sealed") << int(mrYes) << true << true;
    QTest::newRow("Nein: old format kept") << int(mrNo) << true << false;
    QTest::newRow("Abbrechen: not saved") << int(mrCancel) << false << false;
}

// Before the first save seals a file of the old format, the window asks once.
void TestLifecycle::formatQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, sealed);
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    window->Keys().Delete(0);
    TDialogScript script;
    script.Button(answer);
    // "Ja" is followed by the notice on copies of the old format ("Später").
    if (sealed)
        script.Button(mrNo);
    QCOMPARE(window->SaveFile(), saved);
    QCOMPARE(script.Headlines.first(), QStringLiteral("Neues Dateiformat"));
    QCOMPARE(script.Headlines.size(), sealed ? 2 : 1);
    QVERIFY(script.Texts.first().contains("Ältere Versionen"));
    // The sealed row yields Sealed, and the No and Cancel rows leave the file Classic.
    QCOMPARE(FormatOf(bank), sealed ? TKeyFileFormat::Sealed : TKeyFileFormat::Classic);
    // Two keys minus the deleted one leaves 1 when saved; a cancelled save leaves 2.
    QCOMPARE(KeyCountOf(bank, "geheim1"), saved ? 1 : 2);
    QCOMPARE(window->Keys().Modified(), !saved);
    // Answered once, the next save asks nothing; a cancelled question comes again.
    window->Keys().Delete(0);
    // Only after a cancel is the format question asked again, and this time it is answered with
    // No.
    if (!saved)
        script.Button(mrNo);
    QVERIFY(window->SaveFile());
    // Sealed: the 2 earlier headlines, nothing new. Kept: 1, nothing new. Cancelled: 1 before plus
    // 1 repeat = 2.
    QCOMPARE(script.Headlines.size(), sealed ? 2 : saved ? 1 : 2);
    QCOMPARE(FormatOf(bank), sealed ? TKeyFileFormat::Sealed : TKeyFileFormat::Classic);
    QCOMPARE(script.Unexpected, 0);
}

int main(int argc, char** argv) {
    TTresafeApp app(argc, argv);
    // Without this, closing the last window (by timeout or close()) would quit the application
    // before the remaining slots run.
    app.setQuitOnLastWindowClosed(false);
    TestLifecycle test;
    return QTest::qExec(&test, argc, argv);
}


// Nothing else tells a file that anyone with the program can read from a
// sealed one: the status bar names the format, and the start page says it once.
void TestLifecycle::formatShownInStatusAndStartPage() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    auto window = fixture.Create();
    // Takes the first THtmlView child of the window, the page where the format notice appears.
    const auto* page = window->findChild<THtmlView*>();
    QVERIFY(page);
    const QString notice = QStringLiteral("nicht durch ihr Masterpasswort geschützt");
    QVERIFY(window->OpenFile(bank, "geheim1"));
    QCoreApplication::processEvents();
    // Field 4 of the status bar names the format of an old-format file.
    QCOMPARE(window->StatusText(4), QStringLiteral("älteres Format, nicht geschützt"));
    QVERIFY2(page->document()->toPlainText().contains(notice), qPrintable(page->document()->toPlainText()));
    // Once per file: opened again, the page leaves it out.
    window->CloseFile();
    // Closing empties the format field.
    QCOMPARE(window->StatusText(4), QString());
    QVERIFY(window->OpenFile(bank, "geheim1"));
    QCoreApplication::processEvents();
    // The second open of the same file leaves the notice off the page.
    QVERIFY(!page->document()->toPlainText().contains(notice));
    TDialogScript script;
    script.Button(mrYes); // "Neues Dateiformat"
    QVERIFY(window->SaveFile());
    QCoreApplication::processEvents();
    QVERIFY(script.Done());
    // After sealing, the same field reads "versiegelt".
    QCOMPARE(window->StatusText(4), QStringLiteral("versiegelt"));
}

// The key derivation of a sealed file (half a second at the default cost)
// runs beside the window: it keeps handling its events and shows a busy box.
void TestLifecycle::sealedLoadLeavesTheWindowResponsive() {
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    // The file is written at the default seal cost so that opening it takes measurable time. The
    // cost is then reset to {1, 8} for later writes.
    SetSealCostForNewKeys(DefaultSealCost());
    WriteSealedKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    SetSealCostForNewKeys({1, 8});
    auto window = fixture.Create();
    window->show();
    int ticksWhileLoading = 0;
    bool boxShown = false;
    // Ticks every 20 ms and counts only while the document is loading, so ticks arrive only if the
    // event loop runs during OpenFile.
    QTimer ticker;
    ticker.setInterval(20);
    connect(&ticker, &QTimer::timeout, this, [&] {
        if (!window->Document().IsLoading())
            return;
        ++ticksWhileLoading;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<TwBusyBox*>(widget); box && box->isVisible() && box->pbBusy->maximum() == 0)
                boxShown = true;
    });
    ticker.start();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    ticker.stop();
    // The open must outlast the busy box delay by 100 ms, or the checks below could not tell a
    // responsive window from a quick one.
    QVERIFY2(clock.elapsed() > kBusyBoxDelayMs + 100, "the derivation was too quick to tell");
    // More than 3 ticks at 20 ms means events were handled for at least 60 ms during the load.
    QVERIFY2(ticksWhileLoading > 3, qPrintable(QString::number(ticksWhileLoading)));
    QVERIFY(boxShown);
    QCOMPARE(window->Keys().Count(), 1);
}

#include "test_lifecycle.moc"
