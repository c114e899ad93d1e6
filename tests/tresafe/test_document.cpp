// The document without a window: the load path with its password requests,
// what opening and closing announce, the network lock, saving with backups,
// reloading, merging, the read-only rules and the timeout's save-and-close.
#include "mw_script.h"
#include "tr_document.h"
#include "tr_errors.h"
#include "tr_filelock.h"
#include "tr_sealed.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <iostream>
#include <string>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the password requests from a list and records whether each came
// after a refused answer (and the file's answer to it); an empty answer declines.
struct TAnswers {
    explicit TAnswers(QStringList answers) : Answers(std::move(answers)) {}
    QStringList Answers;
    QList<bool> Retries;
    QList<TLoadResult> Refusals;
    TwDocument::TPasswordRequest Request() {
        return [this](const QString&, std::optional<TLoadResult> refused, AnsiString& password) {
            Retries << refused.has_value();
            if (refused)
                Refusals << *refused;
            const QString answer = Answers.value(Retries.size() - 1);
            if (answer.isEmpty())
                return false;
            password = answer.toStdString();
            return true;
        };
    }
};

// The other instance of the race: opens the file the way the window does
// whenever it reads "open", closes it on "close".
int Race(const QString& path) {
    TwDocument document;
    document.SetNetworkLock(true);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "close") {
            document.Close();
            document.SetReadOnly(false);
            std::cout << "closed" << std::endl;
            continue;
        }
        if (document.LockForOpen(path) == TwDocument::lsInUse)
            document.SetReadOnly(true);
        const bool open = document.Open(path, AnsiString("geheim1"), {}).Loaded();
        std::cout << (!open ? "x" : document.IsReadOnly() ? "r" : "w") << std::endl;
    }
    return 0;
}

// The saving instance of the lock test: opens the file with the lock and
// backups on, prints "ready", saves it rounds times and answers "held" when
// it kept a writable document with the lock on the named file throughout,
// else "lost" and the round.
int Saver(const QString& path, int rounds) {
    TwDocument document;
    document.SetNetworkLock(true);
    document.SetBackupFiles(true);
    document.SetSealedFormat(false);
    if (document.LockForOpen(path) != TwDocument::lsTaken || !document.Open(path, AnsiString("geheim1"), {}).Loaded())
        return 2;
    std::cout << "ready" << std::endl;
    for (int round = 0; round < rounds; ++round) {
        document.Keys().SetModified(true);
        if (!document.Save() || !document.HoldsLock() || document.IsReadOnly() ||
            !HoldsFileLock(document.LockHandle(), path)) {
            std::cout << "lost " << round << std::endl;
            break;
        }
        if (round + 1 == rounds)
            std::cout << "held" << std::endl;
    }
    // The lock stays until the other side has stopped opening.
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

} // namespace

class TestDocument : public QObject {
    Q_OBJECT
private slots:
    void openPasswords_data();
    void openPasswords();
    void openDamagedAsksNothing();
    void openAnnouncesAndCloseForgets();
    void lockIsTakenOnce();
    void racingOpensOneWritable();
    void backupKeepsFileWhenSaveFails();
    void savingKeepsTheLockAndTheBackup();
    void fileReplacedBehindTheLockIsNotOverwritten();
    void saveUnderKeyFileExtensionKeepsLock();
    void reloadTriesCurrentPasswordFirst();
    void mergeAddsKeys();
    void timeoutSavesWhenAsked_data();
    void timeoutSavesWhenAsked();
    void cutOffFileOpensReadOnly();
    void sealedOpenTriesPasswords();
    void saveFormat_data();
    void saveFormat();
    void mergeSealedAsksItsPassword();
    void readOnlyRules();
};

void TestDocument::openPasswords_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QList<bool>>("retries");
    QTest::newRow("given right: no request") << "geheim1" << QStringList{} << true << false << QList<bool>{};
    QTest::newRow("given wrong, then right")
        << "Geheim1" << QStringList{"geheim1"} << true << false << QList<bool>{false};
    QTest::newRow("second answer right")
        << "" << QStringList{"falsch", "geheim1"} << true << false << QList<bool>{false, true};
    QTest::newRow("three wrong answers")
        << "" << QStringList{"a", "b", "c", "geheim1"} << false << false << QList<bool>{false, true, true};
    QTest::newRow("declined") << "" << QStringList{""} << false << true << QList<bool>{false};
    QTest::newRow("declined after a wrong one")
        << "" << QStringList{"falsch", ""} << false << true << QList<bool>{false, true};
}

void TestDocument::openPasswords() {
    QFETCH(QString, given);
    QFETCH(QStringList, answers);
    QFETCH(bool, opened);
    QFETCH(bool, cancelled);
    QFETCH(QList<bool>, retries);
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}, {"Post", "bert"}});
    TwDocument document;
    document.SetNetworkLock(true);
    QCOMPARE(document.LockForOpen(bank), TwDocument::lsTaken);
    TAnswers prompt{answers};
    const std::optional<AnsiString> first =
        given.isEmpty() ? std::nullopt : std::optional<AnsiString>(given.toStdString());
    const TwDocument::TLoadOutcome outcome = document.Open(bank, first, prompt.Request());
    QCOMPARE(outcome.Loaded(), opened);
    QCOMPARE(outcome.Cancelled, cancelled);
    if (!cancelled)
        QCOMPARE(outcome.Result, opened ? lrLoaded : lrWrongPassword);
    QCOMPARE(prompt.Retries, retries);
    QCOMPARE(document.IsOpen(), opened);
    QCOMPARE(document.FileName(), opened ? bank : QString());
    QCOMPARE(document.Keys().Count(), opened ? 2 : 0);
    QVERIFY(!document.IsModified());
    // The lock is held exactly while the document is open.
    QCOMPARE(document.HoldsLock(), opened);
    QCOMPARE(IsFileInUse(bank), opened);
}

void TestDocument::openDamagedAsksNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath("kaputt.trl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kein Schlüssel");
    file.close();
    TwDocument document;
    TAnswers prompt{{"geheim1"}};
    const auto outcome = document.Open(path, std::nullopt, prompt.Request());
    QCOMPARE(outcome.Result, lrDamaged);
    QVERIFY(!outcome.Cancelled);
    QVERIFY(prompt.Retries.isEmpty());
    QVERIFY(!document.IsOpen());
}

void TestDocument::openAnnouncesAndCloseForgets() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    TwDocument document;
    QSignalSpy opened(&document, &TwDocument::opened), closed(&document, &TwDocument::closed),
        names(&document, &TwDocument::fileNameChanged), changed(&document, &TwDocument::changed),
        readOnly(&document, &TwDocument::readOnlyChanged);
    QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(names.count(), 1);
    QCOMPARE(names.first().first().toString(), bank);
    document.Keys().Delete(0);
    QVERIFY(changed.count() > 0);
    QVERIFY(document.IsModified());

    document.SetReadOnly(true);
    document.Close();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(names.last().first().toString(), QString());
    QVERIFY(!document.IsOpen() && !document.IsModified());
    // Read-only mode belongs to the session and stays for the next file.
    QVERIFY(document.IsReadOnly());
    QCOMPARE(readOnly.count(), 1);

    document.New("neu12");
    QCOMPARE(opened.count(), 2);
    QVERIFY(document.IsOpen() && document.IsModified() && document.FileName().isEmpty());
}

void TestDocument::lockIsTakenOnce() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    TwDocument first, second, third;
    for (TwDocument* document : {&first, &second, &third})
        document->SetNetworkLock(true);
    QCOMPARE(first.LockForOpen(bank), TwDocument::lsTaken);
    QCOMPARE(second.LockForOpen(bank), TwDocument::lsInUse);
    QVERIFY(!second.HoldsLock());
    // In read-only mode the lock is only asked about, never taken.
    third.SetReadOnly(true);
    QCOMPARE(third.LockForOpen(bank), TwDocument::lsInUse);
    first.Close();
    QCOMPARE(third.LockForOpen(bank), TwDocument::lsFree);
    QVERIFY(!third.HoldsLock());
    QCOMPARE(second.AcquireLock(bank), TwDocument::lsTaken);
    // Without the network lock setting nothing is locked or asked.
    TwDocument plain;
    QCOMPARE(plain.LockForOpen(bank), TwDocument::lsFree);
    QVERIFY(!plain.HoldsLock());
}

// Two processes open the same file at the same moment, many times over:
// every time exactly one of them may write it. The other process is this
// test program started with "--race": it closes and opens the file whenever
// it is told to, and answers "w" (writable), "r" (read-only) or "x".
void TestDocument::racingOpensOneWritable() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    QProcess racers[2];
    for (QProcess& racer : racers) {
        racer.start(QCoreApplication::applicationFilePath(), {"--race", bank});
        QVERIFY(racer.waitForStarted(10000));
    }
    auto answer = [](QProcess& racer) {
        while (!racer.canReadLine())
            if (!racer.waitForReadyRead(30000))
                return QByteArray("timeout");
        return racer.readLine().trimmed();
    };
    constexpr int kRounds = 200;
    int writableCounts[3] = {};
    for (int round = 0; round < kRounds; ++round) {
        for (QProcess& racer : racers)
            racer.write("close\n");
        for (QProcess& racer : racers)
            QCOMPARE(answer(racer), QByteArray("closed"));
        // Both are told at once; neither waits for the other.
        for (QProcess& racer : racers)
            racer.write("open\n");
        const QByteArray first = answer(racers[0]), second = answer(racers[1]);
        QVERIFY2(QByteArrayList({"w", "r"}).contains(first) && QByteArrayList({"w", "r"}).contains(second),
                 first + " " + second);
        ++writableCounts[(first == "w") + (second == "w")];
    }
    for (QProcess& racer : racers) {
        racer.closeWriteChannel();
        QVERIFY(racer.waitForFinished(30000));
    }
    qInfo("%d simultaneous opens of two processes: none writable %d, one writable %d, both writable %d",
          kRounds, writableCounts[0], writableCounts[1], writableCounts[2]);
    QCOMPARE(writableCounts[1], kRounds);
}

void TestDocument::backupKeepsFileWhenSaveFails() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl"), backup = dir.filePath("Bank.bak");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}, {"C", "c"}});
    QVERIFY(::chmod(QFile::encodeName(bank).constData(), 0640) == 0);
    TwDocument document;
    document.SetBackupFiles(true);
    QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
    document.Keys().Delete(0);
    document.Save();
    QCOMPARE(KeyCountOf(backup), 3);
    QCOMPARE(KeyCountOf(bank), 2);
    // The saved file keeps the permissions the user gave it.
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(bank).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);

    // A save the file format refuses leaves the file as it was, the backup beside it.
    const QByteArray before = ReadAll(bank);
    document.Keys().Delete(0);
    document.Keys().Categories().assign(256, "Kategorie");
    QVERIFY_THROWS_EXCEPTION(ELimitError, document.Save());
    QCOMPARE(ReadAll(bank), before);
    // The backup is replaced only once the new content stands.
    QCOMPARE(KeyCountOf(backup), 3);
    QVERIFY(document.IsModified());
}

// One instance saves the file again and again while another tries to open
// it all the time: the opener never gets the lock (so never writes), the
// saver keeps it on the file under the name through every save, and the
// backup is there at every moment. Two thousand saves.
void TestDocument::savingKeepsTheLockAndTheBackup() {
    // A folder in memory where there is one: the rounds are about the
    // order of the steps, not about the disk.
    std::unique_ptr<QTemporaryDir> dir;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tr-lock-XXXXXX"));
    if (!dir || !dir->isValid())
        dir = std::make_unique<QTemporaryDir>();
    const QString bank = dir->filePath("Bank.trl"), backup = dir->filePath("Bank.bak");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    QVERIFY(QFile::copy(bank, backup));
    QProcess saver;
    saver.start(QCoreApplication::applicationFilePath(), {"--saver", bank, "2000"});
    QVERIFY(saver.waitForStarted(10000));
    QVERIFY(saver.waitForReadyRead(30000));
    QCOMPARE(saver.readLine().trimmed(), QByteArray("ready"));

    int opens = 0, taken = 0, withoutBackup = 0;
    QElapsedTimer clock;
    clock.start();
    while (!saver.canReadLine() && clock.elapsed() < 40000) {
        TwDocument other;
        other.SetNetworkLock(true);
        ++opens;
        if (other.LockForOpen(bank) == TwDocument::lsTaken)
            ++taken;
        other.ReleaseLock();
        if (!QFileInfo::exists(backup))
            ++withoutBackup;
        saver.waitForReadyRead(0); // notices the answer
    }
    const QByteArray answer = saver.readLine().trimmed();
    saver.closeWriteChannel();
    QVERIFY(saver.waitForFinished(10000));
    qInfo("%d opens while saving: lock taken %d times, backup missing %d times", opens, taken, withoutBackup);
    QCOMPARE(answer, QByteArray("held"));
    QCOMPARE(taken, 0);
    QCOMPARE(withoutBackup, 0);
    QVERIFY(opens > 100);
}

// A file replaced by a program that does not ask for the lock holds that
// program's changes: the save refuses to drop them, the document says so
// and turns read-only with its own changes kept.
void TestDocument::fileReplacedBehindTheLockIsNotOverwritten() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    TwDocument document;
    document.SetNetworkLock(true);
    QSignalSpy lost(&document, &TwDocument::lockLost);
    QCOMPARE(document.LockForOpen(bank), TwDocument::lsTaken);
    QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
    document.Keys().Delete(0);
    QVERIFY(document.Save());
    QCOMPARE(lost.count(), 0);
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    document.Keys().SetModified(true);
    QVERIFY(!document.Save());
    QCOMPARE(lost.count(), 1);
    QVERIFY(document.IsReadOnly() && !document.HoldsLock() && document.IsModified());
    QCOMPARE(KeyCountOf(bank), 2);
}

void TestDocument::saveUnderKeyFileExtensionKeepsLock() {
    QTemporaryDir dir;
    const QString old = dir.filePath("Liste.key"), saved = dir.filePath("Liste.trl");
    WriteKeyFile(old, "geheim1", {{"A", "a"}});
    TwDocument document;
    document.SetNetworkLock(true);
    QCOMPARE(document.LockForOpen(old), TwDocument::lsTaken);
    QVERIFY(document.Open(old, AnsiString("geheim1"), {}).Loaded());
    document.Save();
    QCOMPARE(document.FileName(), saved);
    QVERIFY(document.HoldsLock());
    QVERIFY(IsFileInUse(saved));
    QVERIFY(!IsFileInUse(old));
}

void TestDocument::reloadTriesCurrentPasswordFirst() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    TwDocument document;
    QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
    // Another station saved the file meanwhile: same password, no request.
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    TAnswers none{{}};
    QVERIFY(document.Reload(none.Request()).Loaded());
    QCOMPARE(document.Keys().Count(), 2);
    QVERIFY(none.Retries.isEmpty());
    // A new master password is asked for; declining closes the document.
    WriteKeyFile(bank, "geheim2", {{"A", "a"}});
    TAnswers declined{{""}};
    const auto outcome = document.Reload(declined.Request());
    QVERIFY(outcome.Cancelled);
    QCOMPARE(declined.Retries, QList<bool>{false});
    QVERIFY(!document.IsOpen());
}

void TestDocument::mergeAddsKeys() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl"), other = dir.filePath("Andere.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    WriteKeyFile(other, "anders1", {{"Post", "bert"}, {"Bank", "neu"}});
    TwDocument document;
    QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
    TAnswers wrong{{"x", "y", "z"}};
    QCOMPARE(document.Merge(other, wrong.Request()).Result, lrWrongPassword);
    QCOMPARE(document.Keys().Count(), 1);
    TAnswers right{{"anders1"}};
    QVERIFY(document.Merge(other, right.Request()).Loaded());
    QCOMPARE(document.Keys().Count(), 2);
    QCOMPARE(document.Keys().Items(0)->Login(), AnsiString("neu"));
    QVERIFY(document.IsModified());
    QCOMPARE(document.FileName(), bank);
}

void TestDocument::timeoutSavesWhenAsked_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("keysInFile");
    QTest::newRow("save on") << true << true << 1;
    QTest::newRow("save off") << false << true << 2;
    QTest::newRow("new document: nothing to save to") << true << false << 2;
}

void TestDocument::timeoutSavesWhenAsked() {
    QFETCH(bool, save);
    QFETCH(bool, named);
    QFETCH(int, keysInFile);
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    TwDocument document;
    QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
    if (!named)
        document.SetFileName(QString());
    document.Keys().Delete(0);
    document.TimeoutClose(save);
    QVERIFY(!document.IsOpen());
    QCOMPARE(KeyCountOf(bank), keysInFile);
}

void TestDocument::cutOffFileOpensReadOnly() {
    QTemporaryDir dir;
    const QString cut = dir.filePath("Kopie.trl");
    QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("TRESORIA_FIXTURES")) + "/v252-cut.trl", cut));
    TwDocument document;
    QSignalSpy readOnly(&document, &TwDocument::readOnlyChanged);
    const auto outcome = document.Open(cut, AnsiString("Kennwort"), {});
    QVERIFY(outcome.Loaded());
    QVERIFY(outcome.Incomplete);
    QVERIFY(document.IsReadOnly());
    QCOMPARE(readOnly.count(), 1);
    QCOMPARE(document.Keys().Count(), 1);
    // What was read can go to another file, which then is whole.
    const QString copy = dir.filePath("Gerettet.trl");
    document.SaveAs(copy);
    TSecretList saved;
    QCOMPARE(saved.LoadFromFile(QFile::encodeName(copy).toStdString(), "Kennwort"), lrLoaded);
    QVERIFY(!saved.LoadedIncomplete());
    QCOMPARE(saved.Count(), 1);
}

void TestDocument::sealedOpenTriesPasswords() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    WriteSealedKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    {
        TwDocument document;
        TAnswers prompt{{"falsch", "geheim1"}};
        const auto outcome = document.Open(bank, std::nullopt, prompt.Request());
        QVERIFY(outcome.Loaded());
        QCOMPARE(prompt.Refusals, QList<TLoadResult>{lrWrongPasswordOrDamaged});
        QCOMPARE(document.Keys().Items(0)->Login(), AnsiString("anna"));
        QCOMPARE(document.SaveFormat(), TKeyFileFormat::Sealed);
        QVERIFY(!document.FormatQuestionDue());
        // The plain text export does not care what the file was.
        const QString text = dir.filePath("Bank.txt");
        document.Export(text);
        QVERIFY(ReadAll(text).contains("anna"));
    }
    TwDocument document;
    TAnswers prompt{{"a", "b", "c"}};
    const auto outcome = document.Open(bank, AnsiString("x"), prompt.Request());
    QCOMPARE(outcome.Result, lrWrongPasswordOrDamaged);
    QVERIFY(!outcome.Cancelled);
    QCOMPARE(prompt.Refusals.size(), 2);
    QVERIFY(!document.IsOpen());
    QCOMPARE(document.Keys().Count(), 0);
}

void TestDocument::saveFormat_data() {
    QTest::addColumn<QString>("source"); // "new", "classic" or "sealed"
    QTest::addColumn<bool>("setting");
    QTest::addColumn<int>("answer"); // -1 none, 0 keep, 1 seal
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("sealed");
    QTest::newRow("new document") << "new" << true << -1 << false << true;
    QTest::newRow("new document, setting off") << "new" << false << -1 << false << false;
    QTest::newRow("old file, not answered: format kept") << "classic" << true << -1 << true << false;
    QTest::newRow("old file, sealed on answer") << "classic" << true << 1 << true << true;
    QTest::newRow("old file, old format kept on answer") << "classic" << true << 0 << true << false;
    QTest::newRow("old file, setting off") << "classic" << false << -1 << false << false;
    QTest::newRow("sealed file stays sealed, setting off") << "sealed" << false << -1 << false << true;
}

void TestDocument::saveFormat() {
    QFETCH(QString, source);
    QFETCH(bool, setting);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, sealed);
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    TwDocument document;
    document.SetSealedFormat(setting);
    if (source == "new") {
        document.New("geheim1");
        document.SetFileName(bank); // what the first save as does
    } else {
        if (source == "sealed")
            WriteSealedKeyFile(bank, "geheim1", {{"A", "a"}});
        else
            WriteKeyFile(bank, "geheim1", {{"A", "a"}});
        QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
    }
    QCOMPARE(document.FormatQuestionDue(), asked);
    if (answer >= 0)
        document.AnswerFormatQuestion(answer == 1);
    document.Save();
    QCOMPARE(FormatOf(bank), sealed ? TKeyFileFormat::Sealed : TKeyFileFormat::Classic);
    QCOMPARE(KeyCountOf(bank, "geheim1"), source == "new" ? 0 : 1);
    // Asked at most once per document: the answer holds for the next save.
    QVERIFY(!document.FormatQuestionDue() || answer < 0);
    document.Save();
    QCOMPARE(FormatOf(bank), sealed ? TKeyFileFormat::Sealed : TKeyFileFormat::Classic);
    // A new session of the same old file asks again.
    if (asked && answer == 0) {
        document.Close();
        QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
        QVERIFY(document.FormatQuestionDue());
    }
}

void TestDocument::mergeSealedAsksItsPassword() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl"), other = dir.filePath("Andere.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
    WriteSealedKeyFile(other, "anders1", {{"Post", "bert"}});
    TwDocument document;
    QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
    TAnswers prompt{{"geheim1", "anders1"}};
    QVERIFY(document.Merge(other, prompt.Request()).Loaded());
    QCOMPARE(prompt.Refusals, QList<TLoadResult>{lrWrongPasswordOrDamaged});
    QCOMPARE(document.Keys().Count(), 2);
    QCOMPARE(document.Keys().Items(1)->Login(), AnsiString("bert"));
    // Merging changes nothing about how this document is saved.
    QCOMPARE(document.SaveFormat(), TKeyFileFormat::Classic);
    QVERIFY(document.FormatQuestionDue());
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--race")
        return Race(QString::fromLocal8Bit(argv[2]));
    if (argc > 3 && std::string(argv[1]) == "--saver")
        return Saver(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    SetSealCostForNewKeys({1, 8});
    QApplication app(argc, argv);
    TestDocument test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_document.moc"

// The read-only rules without a window: switching off reads the file again
// (or, with the lock held throughout, only shows it again), a held lock or a
// read-only file refuses, and switching on asks to save pending changes.
void TestDocument::readOnlyRules() {
    QTemporaryDir dir;
    const QString bank = dir.filePath("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    TwDocument document;
    QVERIFY(document.Open(bank, AnsiString("geheim1"), {}).Loaded());
    QSignalSpy modes(&document, &TwDocument::readOnlyChanged);
    QSignalSpy opened(&document, &TwDocument::opened);
    int saveAsked = 0;
    bool saveAnswer = false;
    const auto save = [&] {
        ++saveAsked;
        return saveAnswer;
    };
    TAnswers none{{}};

    // On: a modified document asks first; declined keeps the mode.
    document.Keys().SetModified(true);
    QCOMPARE(document.RequestReadOnly(true, none.Request(), save).Result, TwDocument::roKept);
    QVERIFY(!document.IsReadOnly());
    QCOMPARE(saveAsked, 1);
    document.Keys().SetModified(false);
    QCOMPARE(document.RequestReadOnly(true, none.Request(), save).Result, TwDocument::roDone);
    QVERIFY(document.IsReadOnly());
    QCOMPARE(saveAsked, 1);
    QCOMPARE(modes.count(), 1);

    // Off: another station saved meanwhile, the file is read again.
    WriteKeyFile(bank, "geheim1", {{"A", "a"}, {"B", "b"}});
    QCOMPARE(document.RequestReadOnly(false, none.Request(), save).Result, TwDocument::roDone);
    QVERIFY(!document.IsReadOnly());
    QCOMPARE(document.Keys().Count(), 2);
    QVERIFY(none.Retries.isEmpty());

    // A file the user may not write stays read-only.
    QVERIFY(document.RequestReadOnly(true, none.Request(), save).Result == TwDocument::roDone);
    QVERIFY(QFile::setPermissions(bank, QFile::ReadOwner));
    if (::access(bank.toLocal8Bit().constData(), W_OK) != 0) { // root may write anything
        QCOMPARE(document.RequestReadOnly(false, none.Request(), save).Result, TwDocument::roReadOnlyFile);
        QVERIFY(document.IsReadOnly());
    }
    QVERIFY(QFile::setPermissions(bank, QFile::ReadOwner | QFile::WriteOwner));
    if (!document.IsReadOnly())
        QVERIFY(document.RequestReadOnly(true, none.Request(), save).Result == TwDocument::roDone);

    // With the network lock: another instance holds it, off is refused.
    document.SetNetworkLock(true);
    TwDocument other;
    other.SetNetworkLock(true);
    QCOMPARE(other.LockForOpen(bank), TwDocument::lsTaken);
    QCOMPARE(document.RequestReadOnly(false, none.Request(), save).Result, TwDocument::roInUse);
    QVERIFY(document.IsReadOnly());
    QVERIFY(!document.HoldsLock());
    other.Close();
    // The lock free: off takes it and reads the file.
    QCOMPARE(document.RequestReadOnly(false, none.Request(), save).Result, TwDocument::roDone);
    QVERIFY(document.HoldsLock());
    // Back on and off with the lock held throughout: nothing to read again,
    // the document is only shown again as on opening.
    QCOMPARE(document.RequestReadOnly(true, none.Request(), save).Result, TwDocument::roDone);
    QVERIFY(document.HoldsLock());
    WriteKeyFile(bank, "geheim1", {{"A", "a"}});
    const int openedBefore = opened.count();
    QCOMPARE(document.RequestReadOnly(false, none.Request(), save).Result, TwDocument::roDone);
    QCOMPARE(opened.count(), openedBefore + 1);
    QCOMPARE(document.Keys().Count(), 2);
    QVERIFY(!document.IsReadOnly());
}
