// The settings file on real files: profile semantics, quote protection,
// preservation of what it does not touch, and refused writes.
#include "tl_ini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include <functional>
#include <utility>
#include <vector>

namespace {
// Reads the raw bytes of the file for exact comparison; if the file cannot be opened, readAll
// returns an empty array.
QByteArray Content(const QString& fileName) {
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Truncate makes sure a shorter content fully replaces a longer one left by an earlier step.
void SetContent(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test function and every data row, so removing the file gives each
    // case an empty start in the shared folder.
    void init() {
        QVERIFY(FDir.isValid());
        FName = FDir.filePath("tresafe.ini");
        QFile::remove(FName);
    }
    void QuoteProtection_data();
    void QuoteProtection();
    void ReadingRawLines_data();
    void ReadingRawLines();
    void LongValues();
    void WritesKeepEverythingElse();
    void TypedValuesAndDefaults();
    void SectionsAndErasing();
    void RefusedWriteRaisesAndKeepsFile();
    void BatchedWrites();
    void PerUserFolder();
    void UntouchedLinesStayByteForByte_data();
    void UntouchedLinesStayByteForByte();
    void FirstOfDuplicateNamesCounts();
    void SeesChangesMadeByOthers();
    void IndexFollowsEveryEdit();

private:
    QTemporaryDir FDir;
    QString FName;
};

void TestIniFile::QuoteProtection_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("readBack");
    // A value that starts and ends with a quote is written with one more quote at each end, so
    // that the reader's removal of one outer pair gives the value back.
    QTest::newRow("quoted word") << "\"Wort\"" << QByteArray("Key=\"\"Wort\"\"") << "\"Wort\"";
    // Two quotes alone are written unchanged and read back empty, and a single quote is read back
    // as it is; this row and the next one pin exactly that behaviour.
    QTest::newRow("two quotes") << "\"\"" << QByteArray("Key=\"\"") << "";
    QTest::newRow("one quote") << "\"" << QByteArray("Key=\"") << "\"";
    QTest::newRow("quoted letter") << "\"a\"" << QByteArray("Key=\"\"a\"\"") << "\"a\"";
    QTest::newRow("quote at start only") << "\"Wort" << QByteArray("Key=\"Wort") << "\"Wort";
    QTest::newRow("inner quotes") << "a \"b\" c" << QByteArray("Key=a \"b\" c") << "a \"b\" c";
    QTest::newRow("plain umlauts") << "Größe"
                                   << QByteArray("Key=Gr\xc3\xb6\xc3\x9f"
                                                 "e")
                                   << "Größe";
}

void TestIniFile::QuoteProtection() {
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    QFETCH(QString, readBack);
    TtvIniFile ini(FName, 0);
    ini.WriteString("Settings", "Key", value);
    // Each write reaches the file at once, as a new section followed by its key, with \n line
    // ends.
    QCOMPARE(Content(FName), "[Settings]\n" + line + "\n");
    QCOMPARE(ini.ReadString("Settings", "Key", "default"), readBack);
}

void TestIniFile::ReadingRawLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("protected_");
    // TIniFile removes one outer pair of quotes (three remain on each side), while TtvIniFile
    // removes a second pair, undoing the doubling that its writes add.
    QTest::newRow("four pairs") << QByteArray("\"\"\"\"a\"\"\"\"") << "\"\"\"a\"\"\""
                                << "\"\"a\"\"";
    // Blanks around the value are dropped when it has no quotes.
    QTest::newRow("blanks around") << QByteArray("   wert  ") << "wert"
                                   << "wert";
    // Quotes keep the blanks inside them.
    QTest::newRow("quoted blanks") << QByteArray("\" a \"") << " a "
                                   << " a ";
    QTest::newRow("empty") << QByteArray("") << ""
                           << "";
}

void TestIniFile::ReadingRawLines() {
    QFETCH(QByteArray, line);
    QFETCH(QString, plain);
    QFETCH(QString, protected_);
    // A comment line, CRLF line ends, a lower-case section name and blanks around the key: both
    // readers still find the value because section and key names are matched without regard to
    // case.
    SetContent(FName, "; Kommentar\r\n[settings]\r\n  KEY = " + line + "\r\n");
    QCOMPARE(TIniFile(FName).ReadString("Settings", "key", "x"), plain);
    QCOMPARE(TtvIniFile(FName, 0).ReadString("SETTINGS", "Key", "x"), protected_);
}

void TestIniFile::LongValues() {
    TtvIniFile ini(FName, 0);
    // A value of exactly kMaxValueLength characters reads back whole; a value that is two
    // characters longer reads back cut to that same length.
    const QString exact(TIniFile::kMaxValueLength, u'x');
    ini.WriteString("S", "exact", exact);
    ini.WriteString("S", "longer", exact + "yz");
    QCOMPARE(ini.ReadString("S", "exact", ""), exact);
    QCOMPARE(ini.ReadString("S", "longer", ""), exact);
    // The file keeps the whole value.
    QVERIFY(Content(FName).contains((exact + "yz").toUtf8()));
}

void TestIniFile::WritesKeepEverythingElse() {
    SetContent(FName, "; Einstellungen\n[Main]\nb=2\na=1\n\n[Other]\n; bleibt\nx=y\n");
    TtvIniFile ini(FName, 0);
    // Writing to an existing key keeps its place in the file but takes the spelling of the name
    // used in the write, so a=1 becomes A=neu.
    ini.WriteString("main", "A", "neu");
    // A new key in an existing section goes after its last key, in front of the blank line that
    // separates it from the next section.
    ini.WriteString("Main", "c", "3");
    ini.WriteString("Neu", "k", "v");
    // Line breaks in a value are written as blanks, so the text [Main] in it cannot start a
    // section of its own.
    ini.WriteString("Other", "Text", "Zeile 1\nZeile 2\r\n[Main]");
    QCOMPARE(Content(FName), QByteArray("; Einstellungen\n[Main]\nb=2\nA=neu\nc=3\n\n[Other]\n; bleibt\nx=y\n"
                                        "Text=Zeile 1 Zeile 2 [Main]\n[Neu]\nk=v\n"));
    // Nothing is left behind beside the file.
    QCOMPARE(QDir(FDir.path()).entryList(QDir::Files), QStringList{"tresafe.ini"});
}

void TestIniFile::TypedValuesAndDefaults() {
    TtvIniFile ini(FName, 0);
    // A missing section or key reads as the given default.
    QCOMPARE(ini.ReadString("Fehlt", "ganz", "Vorgabe"), QString("Vorgabe"));
    ini.WriteInteger("S", "int", -42);
    ini.WriteBool("S", "yes", true);
    ini.WriteBool("S", "no", false);
    ini.WriteString("S", "garbage", "12a");
    ini.WriteString("S", "hex", "0x1F");
    ini.WriteFloat("S", "float", 2.5);
    QCOMPARE(ini.ReadInteger("S", "int", 0), -42);
    // 12a is not a complete number, so the default 7 is returned, while 0x1F reads as hexadecimal
    // 31.
    QCOMPARE(ini.ReadInteger("S", "garbage", 7), 7);
    QCOMPARE(ini.ReadInteger("S", "hex", 0), 31);
    QCOMPARE(ini.ReadInteger("S", "missing", 5), 5);
    QCOMPARE(ini.ReadBool("S", "yes", false), true);
    QCOMPARE(ini.ReadBool("S", "no", true), false);
    // The integer -42 reads as true, so a non-zero number that is not 1 still counts as true.
    QCOMPARE(ini.ReadBool("S", "int", false), true);
    QCOMPARE(ini.ReadBool("S", "missing", true), true);
    QCOMPARE(ini.ReadFloat("S", "float", 0), 2.5);
    // Booleans are stored as 1 and 0, and 2.5 is written as 2.5.
    QCOMPARE(Content(FName), QByteArray("[S]\nint=-42\nyes=1\nno=0\ngarbage=12a\nhex=0x1F\nfloat=2.5\n"));
}

void TestIniFile::SectionsAndErasing() {
    // Section C has no keys but is still listed, and it exists.
    SetContent(FName, "[A]\nx=1\ny=\"2\"\n[B]\nz=3\n[C]\n");
    TtvIniFile ini(FName, 0);
    QCOMPARE(ini.ReadSections(), (QStringList{"A", "B", "C"}));
    QCOMPARE(ini.ReadSection("a"), (QStringList{"x", "y"}));
    // ReadSectionValues returns the raw lines with their quotes, unlike ReadString.
    QCOMPARE(ini.ReadSectionValues("A"), (QStringList{"x=1", "y=\"2\""}));
    QVERIFY(ini.SectionExists("c"));
    QVERIFY(ini.ValueExists("b", "Z"));
    QVERIFY(!ini.ValueExists("A", "z"));
    ini.EraseSection("a");
    ini.DeleteKey("B", "z");
    // Removing a key or a section that does not exist changes nothing and raises no error.
    ini.DeleteKey("B", "missing");
    ini.EraseSection("missing");
    QCOMPARE(Content(FName), QByteArray("[B]\n[C]\n"));
}

void TestIniFile::RefusedWriteRaisesAndKeepsFile() {
    SetContent(FName, "[S]\nk=alt\n");
    ::chmod(QFile::encodeName(FName).constData(), 0444);
    TtvIniFile ini(FName, 0);
    try {
        ini.WriteString("S", "k", "neu");
        QFAIL("no error");
    } catch (const EIniFileException& e) {
        // The message names the file that could not be written.
        QCOMPARE(QString::fromStdString(e.what()), "nach " + FName + " kann nicht geschrieben werden");
        QCOMPARE(QString(e.ClassName()), QString("EIniFileException"));
    }
    // After the refused write, both the file and what the object reads still hold the old value.
    QCOMPARE(Content(FName), QByteArray("[S]\nk=alt\n"));
    QCOMPARE(ini.ReadString("S", "k", ""), QString("alt"));

    // A folder that does not exist reads as defaults, and writing there raises the same exception.
    TtvIniFile missingFolder(FDir.filePath("fehlt/tresafe.ini"), 0);
    QCOMPARE(missingFolder.ReadString("S", "k", "d"), QString("d"));
    QVERIFY_THROWS_EXCEPTION(EIniFileException, missingFolder.WriteString("S", "k", "v"));
}

void TestIniFile::BatchedWrites() {
    SetContent(FName, "[S]\nk=alt\n");
    TtvIniFile ini(FName, 0);
    // BeginUpdate calls nest, and only the outermost EndUpdate writes the collected changes.
    ini.BeginUpdate();
    ini.WriteString("S", "k", "neu");
    ini.BeginUpdate();
    ini.WriteInteger("T", "n", 5);
    ini.EraseSection("S");
    ini.EndUpdate();
    // Nothing reaches the file before the outermost EndUpdate; reads see the changes.
    QCOMPARE(Content(FName), QByteArray("[S]\nk=alt\n"));
    QCOMPARE(ini.ReadInteger("T", "n", 0), 5);
    QVERIFY(!ini.SectionExists("S"));
    ini.EndUpdate();
    QCOMPARE(Content(FName), QByteArray("[T]\nn=5\n"));
    // An extra EndUpdate does not leave the object in batch mode: the next write goes straight to
    // the file.
    ini.EndUpdate(); // unbalanced: harmless
    ini.WriteString("T", "n", "6");
    QCOMPARE(Content(FName), QByteArray("[T]\nn=6\n"));

    ::chmod(QFile::encodeName(FName).constData(), 0444);
    ini.BeginUpdate();
    ini.WriteString("T", "n", "7");
    // A refused write at the outermost EndUpdate raises the exception and drops the batched
    // changes, so reads fall back to what is on disk, 6.
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.EndUpdate());
    QCOMPARE(ini.ReadString("T", "n", ""), QString("6"));
    ::chmod(QFile::encodeName(FName).constData(), 0644);
}

void TestIniFile::PerUserFolder() {
    // The variable is saved so it can be restored at the end of the test.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString config = FDir.filePath("config");
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    {
        // The per-user form places the file under XDG_CONFIG_HOME in a tolvane folder, keeping
        // only the file name of ProgramIniName.
        TtvIniFile ini(true);
        QCOMPARE(ini.FileName(), config + "/tolvane/" + QFileInfo(TtvIniFile::ProgramIniName()).fileName());
        QVERIFY(QFileInfo(config + "/tolvane").isDir()); // created at once
        QVERIFY(!QFile::exists(ini.FileName()));         // the file only when written
        // With ioPerUserFolder, the folder part of the given path is replaced and only its file
        // name is kept.
        TtvIniFile named(FDir.filePath("elsewhere/tresafe.ini"), ioPerUserFolder);
        QCOMPARE(named.FileName(), config + "/tolvane/tresafe.ini");
    }
    // A fresh account has no configuration folder yet: it is made (for the
    // owner only) and the file goes there, not beside the program.
    const QString fresh = FDir.filePath("fresh/config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fresh));
    QCOMPARE(TtvIniFile(true).FileName(), fresh + "/tolvane/" + QFileInfo(TtvIniFile::ProgramIniName()).fileName());
    // A configuration folder made for a fresh account gets no read rights for group or others.
    QCOMPARE(QFileInfo(fresh).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // Only a folder that cannot be made leaves the file where it was named.
    SetContent(FDir.filePath("plain-file"), "x");
    // A path below a regular file cannot be made into a folder, so both constructors fall back to
    // ProgramIniName.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir.filePath("plain-file/config")));
    QCOMPARE(TtvIniFile(true).FileName(), TtvIniFile::ProgramIniName());
    QCOMPARE(TtvIniFile(false).FileName(), TtvIniFile::ProgramIniName());
    QVERIFY(TtvIniFile::ProgramIniName().endsWith("/common_test_ini.ini"));
    qputenv("XDG_CONFIG_HOME", saved);
}

void TestIniFile::UntouchedLinesStayByteForByte_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Another program's section in Latin-1 with CRLF line ends, written by us.
    QTest::newRow("latin-1 and crlf")
        << QByteArray("[Fremd]\r\nName=Gr\xf6\xdf" "e\r\n; Kommentar \xe4\r\n[Options]\r\nTop=1\r\n")
        << QByteArray("[Fremd]\r\nName=Gr\xf6\xdf" "e\r\n; Kommentar \xe4\r\n[Options]\r\nTop=5\r\nLeft=7\r\n");
    // A last line without a line end keeps it missing when the changes are made in an earlier
    // section.
    QTest::newRow("no final line end")
        << QByteArray("[Options]\nTop=1\n[Fremd]\nA=\xff")
        << QByteArray("[Options]\nTop=5\nLeft=7\n[Fremd]\nA=\xff");
    // When a section is added after a last line without an end, a line end in the file's style is
    // first added to that line.
    QTest::newRow("new section after a last line without end")
        << QByteArray("[Fremd]\r\nA=\xff")
        << QByteArray("[Fremd]\r\nA=\xff\r\n[Options]\r\nTop=5\r\nLeft=7\r\n");
    // A byte order mark at the start is kept and does not hide the first section name.
    QTest::newRow("byte order mark")
        << QByteArray("\xef\xbb\xbf[Options]\nTop=1\n")
        << QByteArray("\xef\xbb\xbf[Options]\nTop=5\nLeft=7\n");
}

void TestIniFile::UntouchedLinesStayByteForByte() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    SetContent(FName, before);
    TIniFile ini(FName);
    // Multiplying by the bool gives 1 when the row holds Top=1 and 0 otherwise, where the default
    // applies.
    QCOMPARE(ini.ReadInteger("options", "top", 0), 1 * before.contains("Top=1"));
    ini.BeginUpdate();
    ini.WriteInteger("Options", "Top", 5);
    ini.WriteInteger("Options", "Left", 7);
    ini.EndUpdate();
    QCOMPARE(Content(FName), after);
}

void TestIniFile::FirstOfDuplicateNamesCounts() {
    // The names differ only in case, so [A] and [a] are the same section and so are k and K: the
    // first of each counts, and j in the later [a] is never found.
    SetContent(FName, "[A]\nk=1\nK=2\n[a]\nk=3\nj=4\n");
    TIniFile ini(FName);
    QCOMPARE(ini.ReadString("A", "k", ""), "1");
    QCOMPARE(ini.ReadString("A", "j", "none"), "none");
    QCOMPARE(ini.ReadSections(), QStringList({"A", "a"}));
    // The write reaches the first matching key in the first matching section and renames it to the
    // spelling used, K.
    ini.WriteString("a", "K", "9");
    QCOMPARE(Content(FName), QByteArray("[A]\nK=9\nK=2\n[a]\nk=3\nj=4\n"));
    ini.DeleteKey("A", "k");
    // Once the first k is removed, the duplicate below it counts.
    QCOMPARE(ini.ReadString("A", "k", ""), "2");
}

// The file is read once, but a change on disk (another instance saving its
// settings) is seen by the next read.
void TestIniFile::SeesChangesMadeByOthers() {
    SetContent(FName, "[Options]\nTop=1\n");
    TIniFile mine(FName);
    // The first read loads the file; later reads must still see what others save.
    QCOMPARE(mine.ReadInteger("Options", "Top", 0), 1);
    TIniFile theirs(FName);
    theirs.WriteInteger("Options", "Top", 2);
    QCOMPARE(mine.ReadInteger("Options", "Top", 0), 2);
    SetContent(FName, "[Options]\nTop=33\n");
    QCOMPARE(mine.ReadInteger("Options", "Top", 0), 33);
    QFile::remove(FName);
    // Once the file is removed, reads return defaults.
    QCOMPARE(mine.ReadInteger("Options", "Top", 0), 0);
}

// Writes and removals update the index of sections and keys in place rather
// than parse the whole file again; after every step the object must read
// exactly what a fresh parse of the file it wrote reads.
void TestIniFile::IndexFollowsEveryEdit() {
    // The start file holds a duplicate key, a blank line, a section that repeats A in lower case,
    // a CRLF ending and a last line without a line end.
    SetContent(FName, "[A]\na=1\na=dup\n\n[B]\nb=2\n[a]\nx=hidden\n[C]\nc=3\r\nd=4");
    TIniFile ini(FName);
    // Checks the edited object against a fresh parse of the same file: the section list, the raw
    // lines of each section, and a grid of section and key reads that includes names that are
    // missing.
    const auto sameAsFresh = [&](const char* step) {
        const TIniFile fresh(FName);
        QCOMPARE(ini.ReadSections(), fresh.ReadSections());
        for (const QString& section : fresh.ReadSections())
            QVERIFY2(ini.ReadSectionValues(section) == fresh.ReadSectionValues(section), step);
        for (const char* section : {"A", "B", "C", "D", "E"})
            for (const char* key : {"a", "b", "c", "d", "e", "x", "y"})
                QVERIFY2(ini.ReadString(section, key, "-") == fresh.ReadString(section, key, "-"), step);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"new key in the first section", [&] { ini.WriteString("A", "e", "5"); }},
        {"new key in a middle section", [&] { ini.WriteString("B", "y", "6"); }},
        {"new key in the last section", [&] { ini.WriteString("C", "e", "7"); }},
        {"new section", [&] { ini.WriteString("D", "d", "8"); }},
        {"another new section", [&] { ini.WriteString("E", "e", "9"); }},
        {"key of a new section", [&] { ini.WriteString("D", "x", "10"); }},
        {"removed key, its duplicate counts", [&] { ini.DeleteKey("A", "a"); }},
        {"removed key in a middle section", [&] { ini.DeleteKey("B", "b"); }},
        {"write behind a removal", [&] { ini.WriteString("C", "c", "11"); }},
        {"removed key of a new section", [&] { ini.DeleteKey("D", "d"); }},
        {"key after the removals", [&] { ini.WriteString("B", "b", "12"); }},
    };
    // The check runs after each step, so the step name shows the first edit that breaks agreement.
    for (const auto& [step, edit] : steps) {
        edit();
        sameAsFresh(step);
    }
    // The dup value reads after the first a is removed, and the key added to the new section D is
    // found.
    QCOMPARE(ini.ReadString("A", "a", "-"), QStringLiteral("dup"));
    QCOMPARE(ini.ReadString("D", "x", "-"), QStringLiteral("10"));
    // The file ends with the last new section written with a line end.
    QVERIFY(Content(FName).endsWith("[E]\ne=9\n"));
}

QTEST_MAIN(TestIniFile)
#include "test_ini.moc"
