// A key file in a synced folder: changes from elsewhere are noticed (also
// when a sync tool renames a new file over the old one, or is still writing
// it), never overwritten, and merged; the conflict copies sync tools leave
// are found, merged and moved to the trash. The other writer is this test
// program started again with "--write"; intervals are shortened, so nothing
// waits longer than the file system needs.
// Test time limit: 30 s
#include "mw_script.h"
#include "tl_ctrls.h"
#include "tr_app.h"
#include "tr_document.h"
#include "tr_docview.h"
#include "tr_filewatch.h"
#include "tr_main_sync.h"
#include "tr_trash.h"

#include <QDirIterator>
#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <iostream>

namespace {

constexpr int kFast = 20; // ms: settle and retry intervals of the tests

// QFile's local 8-bit name encoding, as a std::string for the list's file functions and
// std::rename.
std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Writes the file the way sync tools do: a new file beside it, renamed over it.
void SyncOver(const QString& path, const TSecretList& list, TKeyFileFormat format = TKeyFileFormat::Classic) {
    // The temporary file lies in the same folder, so std::rename replaces the target within one
    // file system, as POSIX rename does, and the watch sees a replacement rather than a write in
    // place.
    const QString part = QFileInfo(path).dir().filePath(QStringLiteral(".syncing.tmp"));
    const_cast<TSecretList&>(list).SaveToFile(Native(part), format);
    QVERIFY(std::rename(Native(part).c_str(), Native(path).c_str()) == 0);
}

// A collection read from a file, to change as "the other machine".
std::unique_ptr<TSecretList> Read(const QString& path, const AnsiString& password) {
    auto list = std::make_unique<TSecretList>();
    list->LoadFromFile(Native(path), password);
    return list;
}

void AddKey(TSecretList& list, const AnsiString& description, const AnsiString& password = "pw") {
    auto key = std::make_unique<TSecret>(&list);
    key->SetDescription(description);
    key->SetPassword(password);
    list.Add(std::move(key));
}

// Null when no key has that description.
TSecret* Find(const TSecretList& list, const AnsiString& description) {
    const int index = list.IndexOfDescription(description);
    return index < 0 ? nullptr : list.Items(index);
}

QStringList Descriptions(const TSecretList& list) {
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << QString::fromStdString(list.Items(i)->Description());
    return names;
}

// The other process: opens the file as a document, adds a key (or gives an
// existing one a new password, set today), saves.
int WriteAsOtherProcess(int argc, char** argv) {
    // The arguments are "--write", the file, the master password, the key description and an
    // optional key password defaulting to "pw". The exit code is 2 if the file does not open, 3 if
    // the save fails and 0 otherwise.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    TwDocument document;
    const AnsiString password = args.value(3).toStdString();
    if (!document.Open(args.value(2), password, {}).Loaded())
        return 2;
    const AnsiString description = args.value(4).toStdString();
    const AnsiString keyPassword = args.value(5, QStringLiteral("pw")).toStdString();
    if (TSecret* key = Find(document.Keys(), description)) {
        key->SetPassword(keyPassword);
        key->SetCreationDate(DateToDayNumber(QDate::currentDate()));
    } else {
        AddKey(document.Keys(), description, keyPassword);
    }
    return document.Save() ? 0 : 3;
}

} // namespace

class TestSync : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function: a fresh temporary folder, and XDG_DATA_HOME pointing into
    // it, so MoveToTrash fills data/Trash there.
    void init();
    void conflictCopyNames_data();
    void conflictCopyNames();
    void trashFollowsTheFreedesktopLayout();
    void watchSeesRenameOverAndWaitsForHalfWrittenFiles();
    void pollingDecidedByFileSystem();
    void saveNeverOverwritesANewerFile();
    void reloadOfAHalfWrittenFileKeepsTheDocument();
    void conflictCopyTriesTheSamePasswordFirst();
    void otherProcessSavesAndTheWindowReloadsQuietly();
    void unsavedChangesAskAfterTheOpenDialogCloses();
    void saveOverANewerFileOffersTheMergeFirst();
    void conflictCopiesMergedThenTrashedOnSave();

private:
    // Replaced in init; destroying the old QTemporaryDir removes its folder.
    std::unique_ptr<QTemporaryDir> FDir;
    QString Path(const QString& name) const { return FDir->filePath(name); }
};

void TestSync::init() {
    SetSealCostForNewKeys({1, 8}); // sealed files derive their keys at the cheapest cost
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path(QStringLiteral("data"))));
}

// Conflict-copy patterns of common sync tools count only for tresor.trl with the same extension; a
// copy of another file, another extension, a plain copy, a backup or the file itself must not be
// found.
void TestSync::conflictCopyNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("copy");
    QTest::newRow("sync-conflict") << "tresor.sync-conflict-20261216-101500-ABCDEFG.trl" << true;
    QTest::newRow("conflicted copy") << "tresor (conflicted copy 2026-12-16).trl" << true;
    QTest::newRow("someone's conflicted copy")
        << "tresor (Annas conflicted copy 2026-12-16 101500).trl" << true;
    QTest::newRow("_conflict") << "tresor_conflict-20261216-101500.trl" << true;
    QTest::newRow("other file's copy") << "tresor2.sync-conflict-20261216-101500-ABCDEFG.trl" << false;
    QTest::newRow("other extension") << "tresor.sync-conflict-20261216-101500-ABCDEFG.bak" << false;
    QTest::newRow("plain copy") << "tresor (Kopie).trl" << false;
    QTest::newRow("backup") << "tresor.bak" << false;
    QTest::newRow("file itself") << "tresor.trl" << false;
}

void TestSync::conflictCopyNames() {
    QFETCH(QString, name);
    QFETCH(bool, copy);
    WriteKeyFile(Path("tresor.trl"), "geheim", {{"Bank", "anna"}});
    WriteKeyFile(Path(name), "geheim", {{"Bank", "anna"}});
    // Compared as a whole list, so exactly the one full path or nothing.
    const QStringList found = TFileWatch::ConflictCopies(Path("tresor.trl"));
    QCOMPARE(found, copy ? QStringList{Path(name)} : QStringList{});
}

void TestSync::trashFollowsTheFreedesktopLayout() {
    // Restorable: the file under Trash/files, where it came from in
    // Trash/info, as file managers expect.
    const QString copy = Path("tresor (conflicted copy 2026-12-16).trl");
    WriteKeyFile(copy, "geheim", {{"Bank", "anna"}});
    QVERIFY(MoveToTrash(copy));
    QVERIFY(!QFileInfo::exists(copy));
    const QString trash = Path("data/Trash");
    QVERIFY(QFileInfo::exists(trash + "/files/tresor (conflicted copy 2026-12-16).trl"));
    QFile info(trash + "/info/tresor (conflicted copy 2026-12-16).trl.trashinfo");
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(info.readAll());
    QVERIFY2(text.startsWith("[Trash Info]\n"), qPrintable(text));
    // Slashes stay as they are, while spaces and parentheses are percent-encoded; a space, for
    // example, becomes %20.
    const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(copy, "/"));
    QVERIFY2(text.contains("Path=" + encoded + "\n"), qPrintable(text));
    QVERIFY(QRegularExpression("DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\n")
                .match(text)
                .hasMatch());

    // A second file of the same name takes a name of its own there.
    WriteKeyFile(copy, "geheim", {{"Mail", "ich"}});
    QVERIFY(MoveToTrash(copy));
    QVERIFY(QFileInfo::exists(trash + "/files/tresor (conflicted copy 2026-12-16).trl.2"));
    QVERIFY(QFileInfo::exists(trash + "/info/tresor (conflicted copy 2026-12-16).trl.2.trashinfo"));
    // The files folder must not be readable by group or others.
    QCOMPARE(QFileInfo(trash + "/files").permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    // The second MoveToTrash already moved the file, so this one finds nothing and returns false.
    QVERIFY(!MoveToTrash(copy)); // gone: nothing to move
}

void TestSync::watchSeesRenameOverAndWaitsForHalfWrittenFiles() {
    const QString path = Path("tresor.trl");
    WriteKeyFile(path, "geheim", {{"Bank", "anna"}});
    TFileWatch watch;
    watch.SetSettleInterval(kFast);
    watch.Watch(path);
    QSignalSpy changed(&watch, &TFileWatch::fileChanged);

    // A new file renamed over the old one; then once more, as the watch on
    // the first file ended with it.
    for (const char* key : {"Mail", "Forum"}) {
        auto list = Read(path, "geheim");
        AddKey(*list, key);
        SyncOver(path, *list);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), key == std::string("Mail") ? 1 : 2, 5000);
    }

    // Half written: the first bytes are there, the header is not yet whole.
    // No change is announced until the whole file has come.
    auto list = Read(path, "geheim");
    AddKey(*list, "Shop");
    list->SaveToFile(Native(Path("whole.trl")));
    QFile whole(Path("whole.trl"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile target(path);
    QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Five bytes, flushed, then 10 * kFast = 200 ms of waiting: the count must still be 2.
    target.write(bytes.left(5));
    target.flush();
    QTest::qWait(10 * kFast);
    QCOMPARE(changed.count(), 2);
    target.write(bytes.mid(5));
    target.close();
    // Once the rest is written the count reaches 3, and 5 * kFast more must not add a second
    // signal for the same change.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, 5000);
    QTest::qWait(5 * kFast);
    QCOMPARE(changed.count(), 3);

    // What this program wrote itself is taken as known.
    list->SaveToFile(Native(path));
    // Accept after the program's own save takes that write as known, so no signal follows.
    watch.Accept();
    QTest::qWait(5 * kFast);
    QCOMPARE(changed.count(), 3);
}

void TestSync::pollingDecidedByFileSystem() {
    // The test folder lies on a local file system, where notifications come.
    QVERIFY(!TFileWatch::NeedsPolling(Path("tresor.trl")));
    // A path that cannot be examined gives true.
    QVERIFY(TFileWatch::NeedsPolling("/proc/no/such/folder/x.trl")); // unknown: look anyway

    // Forced on and off, as the tests need it.
    const QString path = Path("tresor.trl");
    WriteKeyFile(path, "geheim", {{"Bank", "anna"}});
    TFileWatch watch;
    watch.SetSettleInterval(kFast);
    watch.SetPollInterval(kFast);
    watch.SetPolling(true);
    watch.Watch(path);
    QVERIFY(watch.IsPolling());
    watch.SetPolling(false);
    QVERIFY(!watch.IsPolling());
}

// Save must refuse while the file on disk is newer and leave the other machine's content in place.
// MergeFromDisk then reports Laptop added and Mail removed, clears ChangedOnDisk, and the next
// Save writes Bank, Desktop and Laptop.
void TestSync::saveNeverOverwritesANewerFile() {
    const QString path = Path("tresor.trl");
    WriteKeyFile(path, "geheim", {{"Bank", "anna"}, {"Mail", "ich"}});
    TwDocument document;
    document.FileWatch().SetSettleInterval(kFast);
    QVERIFY(document.Open(path, "geheim", {}).Loaded());
    QSignalSpy changedOnDisk(&document, &TwDocument::changedOnDisk);

    // The other machine adds a key and deletes Mail; this one adds its own.
    auto other = Read(path, "geheim");
    AddKey(*other, "Laptop");
    other->Delete(other->IndexOfDescription("Mail"));
    SyncOver(path, *other);
    AddKey(document.Keys(), "Desktop");
    QVERIFY(document.ChangedOnDisk());

    QVERIFY(!document.Save());
    QVERIFY(changedOnDisk.count() >= 1);
    QCOMPARE(Descriptions(*Read(path, "geheim")), (QStringList{"Bank", "Laptop"}));

    TMergeSummary summary;
    QVERIFY(document.MergeFromDisk({}, summary).Loaded());
    QCOMPARE(summary.Added, std::vector<AnsiString>{"Laptop"});
    QCOMPARE(summary.Removed, std::vector<AnsiString>{"Mail"});
    QVERIFY(!document.ChangedOnDisk());
    QVERIFY(document.Save());
    QCOMPARE(Descriptions(*Read(path, "geheim")), (QStringList{"Bank", "Desktop", "Laptop"}));
}

void TestSync::reloadOfAHalfWrittenFileKeepsTheDocument() {
    const QString path = Path("tresor.trl");
    // Both formats are cut short by 20 bytes. The request declines every password question; the
    // reload must fail or report Incomplete, while the open document keeps its keys and file name.
    for (TKeyFileFormat format : {TKeyFileFormat::Classic, TKeyFileFormat::Sealed}) {
        WriteKeyFile(path, "geheim", {{"Bank", "anna"}, {"Mail", "ich"}}, {}, format);
        TwDocument document;
        QVERIFY(document.Open(path, "geheim", {}).Loaded());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() - 20));
        file.close();
        int asked = 0;
        const auto request = [&asked](const QString&, std::optional<TLoadResult>, AnsiString&) {
            ++asked;
            return false;
        };
        const TwDocument::TLoadOutcome outcome = document.ReloadFromDisk(request);
        QVERIFY(!outcome.Loaded() || outcome.Incomplete);
        QVERIFY(document.IsOpen());
        QCOMPARE(Descriptions(document.Keys()), (QStringList{"Bank", "Mail"}));
        QCOMPARE(document.FileName(), QFileInfo(path).absoluteFilePath());
    }
}

// The copy sealed with the same password merges without calling the request. The copy with another
// password calls it once, naming that file, and gets "anders". Bank, present in both, is not
// duplicated.
void TestSync::conflictCopyTriesTheSamePasswordFirst() {
    const QString path = Path("tresor.trl");
    WriteSealedKeyFile(path, "geheim", {{"Bank", "anna"}});
    const QString same = Path("tresor.sync-conflict-20261216-101500-ABCDEFG.trl");
    WriteSealedKeyFile(same, "geheim", {{"Bank", "anna"}, {"Mail", "ich"}});
    const QString other = Path("tresor_conflict-20261216-101500.trl");
    WriteSealedKeyFile(other, "anders", {{"Forum", "nick"}});
    TwDocument document;
    QVERIFY(document.Open(path, "geheim", {}).Loaded());
    QStringList asked;
    const auto request = [&asked](const QString& name, std::optional<TLoadResult>, AnsiString& password) {
        asked << QFileInfo(name).fileName();
        password = "anders";
        return true;
    };
    TMergeSummary summary;
    QVERIFY(document.MergeCopy(same, request, summary).Loaded());
    QVERIFY(asked.isEmpty());
    QVERIFY(document.MergeCopy(other, request, summary).Loaded());
    QCOMPARE(asked, QStringList{"tresor_conflict-20261216-101500.trl"});
    QCOMPARE(Descriptions(document.Keys()), (QStringList{"Bank", "Mail", "Forum"}));
}

void TestSync::otherProcessSavesAndTheWindowReloadsQuietly() {
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    const QString path = Path("tresor.trl");
    WriteKeyFile(path, "geheim", {{"Bank", "anna"}, {"Mail", "ich"}}, {"Geld"});
    auto window = fixture.Create();
    window->Document().FileWatch().SetSettleInterval(kFast);
    window->findChild<TDiskSync*>()->SetRetryInterval(kFast);
    QVERIFY(window->OpenFile(path, "geheim"));
    window->SelectKey(1);
    QCOMPARE(window->View().SelectedKeyIndex(), 1);

    QProcess writer;
    // The writer is this binary started with "--write", which main sends to WriteAsOtherProcess;
    // its 20 s wait stays within the 30 s limit.
    writer.start(QCoreApplication::applicationFilePath(),
                 {"--write", path, "geheim", "Aus dem anderen Prozess"});
    QVERIFY(writer.waitForFinished(20000));
    QCOMPARE(writer.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(window->Keys().Count(), 3, 5000);
    // The reload happens without a question; the list stays unmodified, and index 1 still selects
    // Mail.
    QVERIFY(!window->Keys().Modified());
    QCOMPARE(Descriptions(window->Keys()), (QStringList{"Bank", "Mail", "Aus dem anderen Prozess"}));
    QCOMPARE(window->View().SelectedKeyIndex(), 1); // Mail, still selected
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Die Datei wurde auf der Festplatte geändert und neu geladen."));
}

void TestSync::unsavedChangesAskAfterTheOpenDialogCloses() {
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    const QString path = Path("tresor.trl");
    WriteKeyFile(path, "geheim", {{"Bank", "anna"}});
    auto window = fixture.Create();
    window->Document().FileWatch().SetSettleInterval(kFast);
    window->findChild<TDiskSync*>()->SetRetryInterval(kFast);
    QVERIFY(window->OpenFile(path, "geheim"));
    AddKey(window->Keys(), "Hier");

    // A dialog of the person's is open while the file changes: the question
    // waits until it has closed.
    TDialogScript script;
    bool changedMeanwhile = false;
    script
        .Then([&](TwTvMessage& box) {
            auto other = Read(path, "geheim");
            AddKey(*other, "Dort");
            SyncOver(path, *other);
            // 20 * kFast = 400 ms with the question still open; a count of 2 shows that nothing
            // was reloaded meanwhile.
            QTest::qWait(20 * kFast);
            changedMeanwhile = window->Keys().Count() == 2;
            box.reject();
        })
        .Then([](TwTvMessage& box) {
            QCOMPARE(box.FindButton(mrYes)->text(), QStringLiteral("Zusammenführen"));
            QCOMPARE(box.FindButton(mrNo)->text(), QStringLiteral("Neu laden"));
            QCOMPARE(box.FindButton(mrCancel)->text(), QStringLiteral("Abbrechen"));
            box.FindButton(mrYes)->click();
        })
        .Button(mrOk);
    ShowMessageBox("Eine Frage", "Irgendetwas", mkConfirmation, mbOKCancel);
    QVERIFY(changedMeanwhile);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 5000);
    QCOMPARE(script.Headlines,
             (QStringList{"Eine Frage", "Die Datei wurde auf der Festplatte geändert", "Zusammengeführt"}));
    QVERIFY2(script.Texts.last().startsWith("Neue Schlüssel: 1 (Dort)"), qPrintable(script.Texts.last()));
    QCOMPARE(Descriptions(window->Keys()), (QStringList{"Bank", "Hier", "Dort"}));
    // The merged keys are only in memory until SaveFile writes them.
    QVERIFY(window->Keys().Modified());
    QVERIFY(window->SaveFile());
    QCOMPARE(Descriptions(*Read(path, "geheim")), (QStringList{"Bank", "Hier", "Dort"}));
    QCOMPARE(script.Unexpected, 0);
}

void TestSync::saveOverANewerFileOffersTheMergeFirst() {
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    const QString path = Path("tresor.trl");
    WriteKeyFile(path, "geheim", {{"Bank", "anna"}});
    auto window = fixture.Create();
    // No settle interval is shortened here: SaveFile must notice the newer file itself, refuse to
    // write, and offer the merge, which Yes accepts.
    window->findChild<TDiskSync*>()->SetRetryInterval(kFast);
    QVERIFY(window->OpenFile(path, "geheim"));
    AddKey(window->Keys(), "Hier");
    // Saved on the other machine a moment ago; the watch has not told yet.
    auto other = Read(path, "geheim");
    AddKey(*other, "Dort");
    SyncOver(path, *other);

    TDialogScript script;
    script.Button(mrYes).Button(mrOk);
    QVERIFY(!window->SaveFile());
    QCOMPARE(Descriptions(*Read(path, "geheim")), (QStringList{"Bank", "Dort"}));
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 5000);
    QCOMPARE(script.Headlines,
             (QStringList{"Die Datei wurde auf der Festplatte geändert", "Zusammengeführt"}));
    QVERIFY(window->SaveFile());
    QCOMPARE(Descriptions(*Read(path, "geheim")), (QStringList{"Bank", "Hier", "Dort"}));
    QTest::qWait(10 * kFast); // the own save asks nothing
    QCOMPARE(script.Unexpected, 0);
}

void TestSync::conflictCopiesMergedThenTrashedOnSave() {
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    const QString path = Path("tresor.trl");
    WriteKeyFile(path, "geheim", {{"Bank", "anna"}});
    const QString first = Path("tresor.sync-conflict-20261216-101500-ABCDEFG.trl");
    WriteKeyFile(first, "geheim", {{"Bank", "anna"}, {"Mail", "ich"}});
    auto window = fixture.Create();
    window->Document().FileWatch().SetSettleInterval(kFast);
    auto* sync = window->findChild<TDiskSync*>();
    sync->SetRetryInterval(kFast);

    TDialogScript script;
    // Yes merges the copy found when the file opens, and Ok confirms the summary. The copy stays
    // on disk until the next save.
    script.Button(mrYes).Button(mrOk);
    QVERIFY(window->OpenFile(path, "geheim"));
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 5000);
    QCOMPARE(script.Headlines,
             (QStringList{"1 Konfliktkopie gefunden — zusammenführen?", "Zusammengeführt"}));
    QCOMPARE(Descriptions(window->Keys()), (QStringList{"Bank", "Mail"}));
    QVERIFY(QFileInfo::exists(first)); // not before the save

    // Two more come while the file is open.
    script.Button(mrYes).Button(mrOk);
    // Two copies arriving while the file is open bring a single question that counts both.
    WriteKeyFile(Path("tresor (conflicted copy 2026-12-16).trl"), "geheim", {{"Forum", "nick"}});
    WriteKeyFile(Path("tresor_conflict-20261216-101500.trl"), "geheim", {{"Shop", "k"}});
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 5000);
    QCOMPARE(script.Headlines[2], QStringLiteral("2 Konfliktkopien gefunden — zusammenführen?"));
    QCOMPARE(Descriptions(window->Keys()), (QStringList{"Bank", "Mail", "Forum", "Shop"}));

    QVERIFY(window->SaveFile());
    QCOMPARE(TFileWatch::ConflictCopies(path), QStringList{});
    // The save moves all three copies into the trash, so none is found beside the file any more.
    QCOMPARE(QDir(Path("data/Trash/files")).entryList(QDir::Files).size(), 3);
    QCOMPARE(Descriptions(*Read(path, "geheim")), (QStringList{"Bank", "Mail", "Forum", "Shop"}));
    QCOMPARE(script.Unexpected, 0);
}

int main(int argc, char** argv) {
    // With "--write" first, only the writer role runs, without an application object for tests.
    if (argc > 1 && std::string(argv[1]) == "--write")
        return WriteAsOtherProcess(argc, argv);
    TTresafeApp app(argc, argv);
    // Otherwise closing a test's last window would end the application in the middle of the test
    // run.
    app.setQuitOnLastWindowClosed(false);
    TestSync test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sync.moc"
