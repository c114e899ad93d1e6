// The small units behind the main window: recent files, the key file name
// rule, the inactivity clock, the file lock and read-only bit, the file type
// registration, the error report text and the paste keys of terminals.
#include "tr_app.h"
#include "tr_errors.h"
#include "tr_filelock.h"
#include "tr_filetype.h"
#include "tr_inactivity.h"
#include "tr_main.h"
#include "tr_recent.h"
#include "tr_terminals.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestMainUnits : public QObject {
    Q_OBJECT
private slots:
    void recentFiles_data();
    void recentFiles();
    void recentMenuCaptions();
    void keyFileName_data();
    void keyFileName();
    void inactivityCountsWholeSpan();
    void fileLock();
    void readOnlyBit();
    void fileTypeRegistration();
    void installedProgramUsesItsDesktopEntry();
    void desktopExecQuoting_data();
    void desktopExecQuoting();
    void errorReport_data();
    void errorReport();
    void terminalPasteKeys_data();
    void terminalPasteKeys();
};

void TestMainUnits::recentFiles_data() {
    QTest::addColumn<int>("max");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("newest first") << 4 << QStringList{"/a", "/b", "/c"} << QStringList{"/c", "/b", "/a"};
    QTest::newRow("oldest falls off") << 2 << QStringList{"/a", "/b", "/c"} << QStringList{"/c", "/b"};
    // Paths compare without case: "/A/bank.TRL" matches "/a/Bank.trl". The entry moves to the
    // front with the newly added spelling, and no duplicate is added.
    QTest::newRow("known path moves up, new spelling")
        << 4 << QStringList{"/a/Bank.trl", "/b", "/A/bank.TRL"} << QStringList{"/A/bank.TRL", "/b"};
    QTest::newRow("empty ignored") << 4 << QStringList{"/a", ""} << QStringList{"/a"};
}

void TestMainUnits::recentFiles() {
    QFETCH(int, max);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    TRecentFiles list;
    list.SetMaxCount(max);
    for (const QString& path : added)
        list.Add(path);
    QCOMPARE(list.Items(), expected);
    // Lowering the maximum cuts an existing list straight away, keeping the newest entry.
    list.SetMaxCount(1);
    QCOMPARE(list.Items(), expected.mid(0, 1));
}

void TestMainUnits::recentMenuCaptions() {
    // The index counts from 0 and the caption from 1. Index 9 gets "A" as its accelerator, and "&"
    // in a path is doubled so it shows as text, not as a mnemonic.
    QCOMPARE(TRecentFiles::MenuCaption(0, "/x/Bank.trl"), QStringLiteral("&1 /x/Bank.trl"));
    QCOMPARE(TRecentFiles::MenuCaption(8, "/y"), QStringLiteral("&9 /y"));
    QCOMPARE(TRecentFiles::MenuCaption(9, "/y"), QStringLiteral("&A /y"));
    QCOMPARE(TRecentFiles::MenuCaption(1, "/Tom & Jerry.trl"), QStringLiteral("&2 /Tom && Jerry.trl"));
}

void TestMainUnits::keyFileName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    // .trl is added unless a dot follows the first path separator, or appears anywhere when there
    // is no separator.
    QTest::newRow("no dot") << "Bank"
                            << "Bank.trl";
    QTest::newRow("folder, no dot") << "/daten/Bank"
                                    << "/daten/Bank.trl";
    QTest::newRow("extension, no folder") << "Bank.alt"
                                          << "Bank.alt";
    QTest::newRow("folder and extension") << "/daten/Bank.alt"
                                          << "/daten/Bank.alt";
    // Here the dot lies after the first separator, so nothing is added even though the file name
    // itself has no dot.
    QTest::newRow("dot in a folder after the first separator") << "/da.ten/Bank"
                                                               << "/da.ten/Bank";
    // A dot before the first separator does not count, so .trl is added, just as for "../Bank".
    QTest::newRow("dot in the first folder") << "da.ten/Bank"
                                             << "da.ten/Bank.trl";
    QTest::newRow("parent folder") << "../Bank"
                                   << "../Bank.trl";
}

void TestMainUnits::keyFileName() {
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QCOMPARE(TwMain::CompleteKeyFileName(typed), opened);
}

void TestMainUnits::inactivityCountsWholeSpan() {
    // The injected clock lets the test move time by hand. 23:59 plus 3600 seconds crosses midnight
    // and the year.
    QDateTime now(QDate(2026, 12, 31), QTime(23, 59, 0), Qt::UTC);
    TInactivityTimer timer;
    timer.SetClock([&] { return now; });
    timer.SetTimeoutMinutes(60);
    QVERIFY(timer.IsActive());
    QCOMPARE(timer.RemainingSeconds(), 3600);
    now = now.addSecs(3600); // over midnight and the new year
    // Elapsed time comes from the full timestamps, so the date change still gives 3600.
    QCOMPARE(timer.ElapsedSeconds(), 3600);
    QVERIFY(!timer.IsExpired());
    // Expiry needs strictly more than the timeout: at 3600.999 seconds the timer is not expired,
    // at 3601.000 it is.
    now = now.addMSecs(999);
    QVERIFY(!timer.IsExpired());
    now = now.addMSecs(1);
    QVERIFY(timer.IsExpired());
    // After expiry the remaining time reads -1.
    QCOMPARE(timer.RemainingSeconds(), -1);
    timer.Reset();
    QCOMPARE(timer.ElapsedSeconds(), 0);
    // A timeout of 0 minutes turns the timer off.
    timer.SetTimeoutMinutes(0);
    QVERIFY(!timer.IsActive());
}

void TestMainUnits::fileLock() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Bank.trl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    QVERIFY(!IsFileInUse(path));
    // TakeFileLock returns a descriptor of 0 or more while the lock is held, and -1 when it fails.
    int lock = TakeFileLock(path);
    QVERIFY(lock >= 0);
    // Locks belong to the open descriptor, so even this process sees its own.
    QVERIFY(IsFileInUse(path));
    // Taking the lock is the test: a second taker fails while it is held,
    // and still may read the file.
    int second = TakeFileLock(path);
    QCOMPARE(second, -1);
    QVERIFY(QFile(path).open(QIODevice::ReadOnly));
    // ReleaseFileLock takes the variable by reference and sets it to -1.
    ReleaseFileLock(lock);
    QCOMPARE(lock, -1);
    QVERIFY(!IsFileInUse(path));
    second = TakeFileLock(path);
    QVERIFY(second >= 0);
    ReleaseFileLock(second);

    // A file that may only be read is locked as well, by a shared lock that
    // nobody else may hold beside it.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    // Root ignores the mode bits and could still open the file for writing, so the read-only path
    // would not be reached.
    if (::geteuid() != 0) {
        lock = TakeFileLock(path);
        QVERIFY(lock >= 0);
        QVERIFY(IsFileInUse(path));
        QCOMPARE(TakeFileLock(path), -1);
        ReleaseFileLock(lock);
    }

    // A missing file counts as in use and cannot be locked.
    QVERIFY(IsFileInUse(dir.filePath("missing.trl")));
    QCOMPARE(TakeFileLock(dir.filePath("missing.trl")), -1);
}

void TestMainUnits::readOnlyBit() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Bank.trl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!IsReadOnlyFile(path));
    // Mode 0444 grants no write permission, which is what IsReadOnlyFile reports. A missing file
    // is not read-only.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    QVERIFY(IsReadOnlyFile(path));
    QVERIFY(!IsReadOnlyFile(dir.filePath("missing.trl")));
}

void TestMainUnits::fileTypeRegistration() {
    QTemporaryDir data;
    // All registration files go to a temporary data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QVERIFY(!IsFileTypeRegistered());

    RegisterFileType(QStringLiteral("/opt/tre soria/tresafe"));
    QFile mime(FileTypeMimePackagePath());
    QVERIFY(mime.open(QIODevice::ReadOnly));
    const QByteArray package = mime.readAll();
    QVERIFY(package.contains("<glob pattern=\"*.trl\"/>"));
    QVERIFY(package.contains("application/x-tresoria"));
    QFile entry(FileTypeDesktopEntryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // The path with a space is quoted in the Exec line and followed by %f.
    QVERIFY(entry.readAll().contains("Exec=\"/opt/tre soria/tresafe\" %f\n"));
    QVERIFY(IsFileTypeRegistered());

    // Registered once, later calls change nothing.
    entry.close();
    // Once the MIME package exists the type counts as registered, so a later call does not write
    // the removed entry again.
    QVERIFY(QFile::remove(FileTypeDesktopEntryPath()));
    RegisterFileType(QStringLiteral("/elsewhere/tresafe"));
    QVERIFY(!QFile::exists(FileTypeDesktopEntryPath()));

    UnregisterFileType(QStringLiteral("/elsewhere/tresafe"));
    QVERIFY(!QFile::exists(FileTypeMimePackagePath()));
    qunsetenv("XDG_DATA_HOME");
}

// An installed program has its desktop entry and MIME type from the
// installation; registering writes nothing per user that would hide them.
void TestMainUnits::installedProgramUsesItsDesktopEntry() {
    QTemporaryDir data, prefix;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString program = prefix.filePath("bin/tresafe");
    const QString entry = prefix.filePath("share/applications/tresafe.desktop");
    for (const QString& file : {program, entry}) {
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // Installed, but in a folder the desktop does not read: not an installation it knows.
    qputenv("XDG_DATA_DIRS", "/usr/share");
    QCOMPARE(InstalledDesktopEntry(program), QString());
    qputenv("XDG_DATA_DIRS", QFile::encodeName("/usr/share:" + prefix.filePath("share")));
    QCOMPARE(InstalledDesktopEntry(program), QFileInfo(entry).canonicalFilePath());
    // The lookup is tied to where the program lies under the prefix. A program outside bin gets no
    // entry.
    QCOMPARE(InstalledDesktopEntry(prefix.filePath("tresafe")), QString());

    // For an installed program, registering writes neither a per-user entry nor a MIME package.
    RegisterFileType(program, 1);
    QVERIFY(!QFile::exists(FileTypeDesktopEntryPath()));
    QVERIFY(!QFile::exists(FileTypeMimePackagePath()));
    UnregisterFileType(program);
    QVERIFY(QFile::exists(entry));

    // Installed into the user's own data folder: removing the registration
    // leaves the installation's entry alone.
    qputenv("XDG_DATA_HOME", QFile::encodeName(prefix.filePath("share")));
    const QString mime = prefix.filePath("share/mime/packages/x-tresoria.xml");
    QVERIFY(QDir().mkpath(QFileInfo(mime).path()));
    QFile mimeFile(mime);
    QVERIFY(mimeFile.open(QIODevice::WriteOnly));
    mimeFile.close();
    UnregisterFileType(program);
    QVERIFY(QFile::exists(entry));
    QVERIFY(QFile::exists(mime));
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("XDG_DATA_HOME");
}

void TestMainUnits::desktopExecQuoting_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/tresafe"
                           << "\"/usr/bin/tresafe\" %f";
    QTest::newRow("quote and dollar") << "/a\"b$c/t"
                                      << "\"/a\\\\\"b\\\\$c/t\" %f";
    QTest::newRow("percent") << "/100%/t"
                             << "\"/100%%/t\" %f";
}

void TestMainUnits::desktopExecQuoting() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(DesktopExecLine(program), exec);
}

void TestMainUnits::errorReport_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    {
        EFOpenError error("Datei kann nicht geöffnet werden");
        QTest::newRow("store error") << ExceptionClassName(error) << ExceptionMessage(error)
                                     << "EFOpenError\n\nDatei kann nicht geöffnet werden";
    }
    {
        // Store texts are Windows-1252 bytes.
        ELimitError error("zu lang f\xfcr die Datei");
        QTest::newRow("code page text") << ExceptionClassName(error) << ExceptionMessage(error)
                                        << QStringLiteral("ELimitError\n\nzu lang für die Datei");
    }
    {
        // Standard library exceptions are named with their namespace.
        std::out_of_range error("vector");
        QTest::newRow("library error")
            << ExceptionClassName(error) << ExceptionMessage(error) << "std::out_of_range\n\nvector";
    }
}

void TestMainUnits::errorReport() {
    QFETCH(QString, className);
    QFETCH(QString, message);
    QFETCH(QString, text);
    // The class name and message are joined with a blank line between them.
    QCOMPARE(ErrorReportText(className, message), text);
}

// WM_CLASS as the programs set it (instance, class).
void TestMainUnits::terminalPasteKeys_data() {
    QTest::addColumn<QByteArray>("instance");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<int>("keys");
    const int ctrlV = int(TPasteKeys::CtrlV), ctrlShiftV = int(TPasteKeys::CtrlShiftV),
              shiftInsert = int(TPasteKeys::ShiftInsert);
    QTest::newRow("xterm") << QByteArray("xterm") << QByteArray("XTerm") << shiftInsert;
    // -name changes only the instance, and the class XTerm still selects Shift+Insert.
    QTest::newRow("xterm -name work") << QByteArray("work") << QByteArray("XTerm") << shiftInsert;
    QTest::newRow("uxterm") << QByteArray("uxterm") << QByteArray("UXTerm") << shiftInsert;
    QTest::newRow("urxvt") << QByteArray("urxvt") << QByteArray("URxvt") << shiftInsert;
    // An empty class is decided by the instance alone.
    QTest::newRow("rxvt-unicode") << QByteArray("rxvt-unicode") << QByteArray("") << shiftInsert;
    QTest::newRow("st") << QByteArray("st-256color") << QByteArray("st-256color") << shiftInsert;
    QTest::newRow("gnome-terminal") << QByteArray("gnome-terminal-server") << QByteArray("Gnome-terminal")
                                    << ctrlShiftV;
    QTest::newRow("konsole") << QByteArray("konsole") << QByteArray("konsole") << ctrlShiftV;
    QTest::newRow("xfce4-terminal") << QByteArray("xfce4-terminal") << QByteArray("Xfce4-terminal")
                                    << ctrlShiftV;
    QTest::newRow("alacritty") << QByteArray("Alacritty") << QByteArray("Alacritty") << ctrlShiftV;
    QTest::newRow("wezterm") << QByteArray("org.wezfurlong.wezterm") << QByteArray("org.wezfurlong.wezterm")
                             << ctrlShiftV;
    QTest::newRow("kitty") << QByteArray("kitty") << QByteArray("kitty") << ctrlShiftV;
    QTest::newRow("browser") << QByteArray("Navigator") << QByteArray("firefox") << ctrlV;
    // Matching is not a bare prefix test: "st-256color" is a terminal, "stedit" is not.
    QTest::newRow("editor named like a terminal's prefix")
        << QByteArray("stedit") << QByteArray("Stedit") << ctrlV;
    // Without WM_CLASS the default is Ctrl+V.
    QTest::newRow("no WM_CLASS") << QByteArray() << QByteArray() << ctrlV;
}

void TestMainUnits::terminalPasteKeys() {
    QFETCH(QByteArray, instance);
    QFETCH(QByteArray, className);
    QFETCH(int, keys);
    QCOMPARE(int(PasteKeysOfWindowClass(instance, className)), keys);
}

// QTEST_MAIN creates the application object itself. These units need no window or TTresafeApp.
QTEST_MAIN(TestMainUnits)
#include "test_main_units.moc"
