// Import from other password managers and the CSV export for them, without a
// window: the CSV reader against RFC 4180, the readers on files the peer
// programs wrote, the planner's findings, hostile files, and a round trip.
// Test time limit: 120 s
#include "tr_class.h"
#include "tr_codepage.h"
#include "tr_export_csv.h"
#include "tr_import_plan.h"
#include "tr_import_readers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Builds the path from the TRESORIA_FIXTURES environment variable plus "/import/" and the name. A
// missing or unreadable file stops the whole run with qFatal instead of failing a single test, so
// every fixture test can assume it got bytes.
QByteArray Fixture(const char* name) {
    QFile file(qEnvironmentVariable("TRESORIA_FIXTURES") + QStringLiteral("/import/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", name);
    return file.readAll();
}

// Linear search for the first entry with exactly this title. Returns a pointer into
// source.Entries, valid only while that source lives and its vector is not resized. Returns
// nullptr when nothing matches, which is why most callers QVERIFY the result before using it.
const TImportEntry* Find(const TImportSource& source, const QString& title) {
    for (const TImportEntry& e : source.Entries)
        if (e.Title == title)
            return &e;
    return nullptr;
}

// Converts a key-file AnsiString to a QString via UTF-8, so values from a TSecretList can be
// compared with Unicode literals such as "Müller" or "€".
QString U(const AnsiString& ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

// ru_maxrss is the peak resident size of the whole process, so this value only grows over a run.
// The division treats it as kilobytes, as Linux reports it, and truncates to whole megabytes.
long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name without the suffix.
class TestImport : public QObject {
    Q_OBJECT
private slots:
    void csvRecords_data();
    void csvRecords();
    void csvErrors_data();
    void csvErrors();
    void csvDetection();
    void keepassXmlFixture();
    void keepassCsvFixture();
    void bitwardenFixtures();
    void badFiles_data();
    void badFiles();
    void foreignCharactersNamedAndChosen();
    void limitsOfTheKeyFile();
    void duplicates();
    void hostileInputs_data();
    void hostileInputs();
    void exportRoundTrip();
};

// Each row pairs raw bytes with the exact records ReadCsv must return under default options, one
// QStringList per record.
void TestImport::csvRecords_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("records");
    // Inside a quoted field a doubled quote yields one quote character, and the quotes around the
    // field are dropped.
    QTest::newRow("doubled quotes") << QByteArray("\"a \"\"b\"\" c\",d\r\n")
                                    << QList<QStringList>{{"a \"b\" c", "d"}};
    // The CRLF inside quotes stays part of the field text. Only the CRLF after z ends the first
    // record, so two records come out.
    QTest::newRow("CRLF inside quotes") << QByteArray("\"x\r\ny\",z\r\nn,m\r\n")
                                        << QList<QStringList>{{"x\r\ny", "z"}, {"n", "m"}};
    // Input without a final line end still yields its last record.
    QTest::newRow("separator inside quotes") << QByteArray("\"1,2\",3") << QList<QStringList>{{"1,2", "3"}};
    // The UTF-8 byte-order mark is dropped, so the first field reads "a" rather than starting with
    // the mark.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF\"a\",b\r\n") << QList<QStringList>{{"a", "b"}};
    // ",," gives three empty fields, and a quoted "" reads the same as an empty unquoted field. A
    // bare LF also ends a record.
    QTest::newRow("empty fields and LF") << QByteArray(",,\n\"\",x\n")
                                         << QList<QStringList>{{"", "", ""}, {"", "x"}};
    // Unlike ",," above, a truly empty line yields no record at all, not a record with one empty
    // field.
    QTest::newRow("blank lines left out") << QByteArray("a\r\n\r\nb\r\n") << QList<QStringList>{{"a"}, {"b"}};
}

void TestImport::csvRecords() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, records);
    // ReadCsv returns a std::vector. It is copied into a QList because the data column was
    // declared with that type and QCOMPARE needs equal types.
    const std::vector<QStringList> read = ReadCsv(bytes, TCsvOptions());
    QCOMPARE(QList<QStringList>(read.begin(), read.end()), records);
}

// Each row gives bytes, the encoding to declare, and the 1-based line and column that ReadCsv must
// report when it throws EImportError.
void TestImport::csvErrors_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    const int utf8 = static_cast<int>(TCsvEncoding::Utf8);
    QTest::newRow("quote left open") << QByteArray("a,\"bc\r\nd") << utf8 << 1 << 3;
    QTest::newRow("text after closing quote") << QByteArray("x\r\n\"ab\"c,d") << utf8 << 2 << 5;
    // A quote in the middle of an unquoted field is an error at its own place, column 3.
    QTest::newRow("quote inside unquoted field") << QByteArray("ab\"c") << utf8 << 1 << 3;
    QTest::newRow("place counts lines inside quotes") << QByteArray("\"a\r\nb\",c\r\nd,e\"f") << utf8 << 3 << 4;
    // The two-byte UTF-8 Ä counts as one column, so the lone \xE4 that is invalid as UTF-8 sits at
    // column 3. If columns counted bytes, it would be column 4.
    QTest::newRow("Latin-1 byte declared UTF-8") << QByteArray("a,b\r\nÄ,\xE4x") << utf8 << 2 << 3;
}

void TestImport::csvErrors() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(int, line);
    QFETCH(int, column);
    TCsvOptions options;
    options.Encoding = static_cast<TCsvEncoding>(encoding);
    try {
        ReadCsv(bytes, options);
        // Reached only if ReadCsv returns normally, which every row here counts as a failure.
        QFAIL("no error");
    } catch (const EImportError& e) {
        QCOMPARE(int(e.Line()), line);
        QCOMPARE(int(e.Column()), column);
        // The user-facing German text starts with the same line and column that Line() and
        // Column() return, so the place shown to the user matches the stored one.
        QVERIFY(e.Text().startsWith(QStringLiteral("Zeile %1, Spalte %2: ").arg(line).arg(column)));
    }
}

void TestImport::csvDetection() {
    // The separator is guessed from the bytes. Each line holds two semicolons outside quotes and
    // no comma, so ';' wins, and plain ASCII is taken as UTF-8.
    TCsvOptions o = DetectCsvOptions("Name;Passwort;Notiz\r\n\"a;b\";x;y\r\nc;d;e\r\n");
    QCOMPARE(o.Separator, QChar(u';'));
    QCOMPARE(o.Encoding, TCsvEncoding::Utf8);
    // Every line holds two tabs and one comma, and the expected separator is the tab.
    o = DetectCsvOptions("a\tb,c\tz\r\n1\t2,3\tq\r\n");
    QCOMPARE(o.Separator, QChar(u'\t'));
    // Windows-1252 bytes: the umlaut and the euro sign come out right.
    o = DetectCsvOptions("Bezeichnung,Passwort\r\nM\xFCller,5\x80\r\n");
    // \xFC followed by 'l', and the lone \x80, are not valid UTF-8 sequences, and detection is
    // expected to fall back to Windows-1252.
    QCOMPARE(o.Encoding, TCsvEncoding::Windows1252);
    // ReadCsv keeps the header as record 0, so the data row is records[1].
    const auto records = ReadCsv("Bezeichnung,Passwort\r\nM\xFCller,5\x80\r\n", o);
    QCOMPARE(records[1], QStringList({QStringLiteral("Müller"), QStringLiteral("5€")}));
}

void TestImport::keepassXmlFixture() {
    const QByteArray bytes = Fixture("keepass.xml");
    // The format is detected from the content alone; the file name plays no part.
    QCOMPARE(DetectImportFormat(bytes), TImportFormat::KeePassXml);
    const TImportSource source = ReadKeePassXml(bytes);
    // The recycle-bin entry is not among the four entries. It appears only in Skipped, with a
    // German reason after its title in typographic quotes.
    QCOMPARE(source.Entries.size(), std::size_t(4));
    QCOMPARE(source.Skipped, QStringList{QStringLiteral("„Altes Konto“: im Papierkorb")});

    const TImportEntry* post = Find(source, QStringLiteral("Post Müller"));
    QVERIFY(post);
    QCOMPARE(post->Group, QStringLiteral("Internet/E-Mail"));
    QCOMPARE(post->UserName, QStringLiteral("jürgen@example.org"));
    QCOMPARE(post->Password, QStringLiteral("anfang-1"));
    QCOMPARE(post->URL, QStringLiteral("https://mail.example.org/"));
    QCOMPARE(post->Notes, QStringLiteral("Zeile eins\nZeile zwei mit 5 €"));
    QVERIFY(post->Otp.startsWith(QStringLiteral("otpauth://totp/")));
    QVERIFY(post->Otp.contains(QStringLiteral("secret=JBFHX9CSUMMI2IFV")));
    // Custom string fields that have no column of their own arrive in Extra as "Key: value".
    QCOMPARE(post->Extra, QStringList{QStringLiteral("PIN: 4711")});
    // Times are compared as UTC QDateTimes, so the reader has to keep the time zone of the stored
    // value.
    QCOMPARE(post->Created, QDateTime(QDate(2022, 1, 15), QTime(8, 0), Qt::UTC));
    QCOMPARE(post->Expires, QDateTime(QDate(2027, 6, 30), QTime(12, 0), Qt::UTC));

    // The older seed/settings pair becomes a URI with its eight digits.
    const TImportEntry* forum = Find(source, QStringLiteral("Forum Łódź"));
    QVERIFY(forum);
    QCOMPARE(forum->Group, QStringLiteral("Internet"));
    QVERIFY(forum->Otp.contains(QStringLiteral("secret=GEZDGNBVGY3TQOJQ")));
    QVERIFY(forum->Otp.contains(QStringLiteral("digits=8")));
    QVERIFY(forum->Extra.isEmpty());
    // An entry without an expiry yields an invalid QDateTime, not some far-off date.
    QVERIFY(!forum->Expires.isValid());

    const TImportEntry* bank = Find(source, QStringLiteral("Sparkasse"));
    QVERIFY(bank);
    // Nested group names are joined with '/'. This path is longer than a key-file category allows,
    // which matters once the plan runs below.
    QCOMPARE(bank->Group, QStringLiteral("Banken und Versicherungen der ganzen Familie/Girokonten"));
    QCOMPARE(bank->Password, QStringLiteral("neu-3"));
    // History holds only earlier passwords, oldest first. The current password neu-3 is not part
    // of it.
    QCOMPARE(bank->History.size(), std::size_t(2));
    QCOMPARE(bank->History[0].Password, QStringLiteral("alt-0"));
    QCOMPARE(bank->History[0].From, QDateTime(QDate(2020, 2, 29), QTime(12, 0), Qt::UTC));
    QCOMPARE(bank->History[1].Password, QStringLiteral("zwischen-2"));
    // Consecutive history periods join without a gap: one period ends exactly where the next
    // begins.
    QCOMPARE(bank->History[0].Until, bank->History[1].From);
    QVERIFY(bank->History[1].Until > bank->History[1].From);

    const TImportEntry* top = Find(source, QStringLiteral("Ohne Gruppe"));
    QVERIFY(top);
    // An entry directly under the root gets an empty group.
    QCOMPARE(top->Group, QString());
    // A password holding a quote and a comma survives the XML read unchanged.
    QCOMPARE(top->Password, QStringLiteral("p\"w,1"));

    // Into a collection: the history lines carry their dates, the long group
    // path is cut with "…", the remarks get the attribute and the URI.
    TSecretList list;
    // The plan works out its counts against the list without touching it; only Apply changes the
    // list.
    TImportPlan plan(list, source);
    // Four keys; the three categories are "Internet/E-Mail", "Internet" and the cut bank path. The
    // entry without a group adds none.
    QCOMPARE(plan.KeysAdded(), 4);
    QCOMPARE(plan.CategoriesAdded(), 3);
    plan.Apply(list);
    QCOMPARE(list.Count(), 4);
    const TSecret* key = list.Items(list.IndexOfDescription("Sparkasse"));
    QCOMPARE(key->History.size(), std::size_t(2));
    // Each history line is the old password followed by its period in parentheses: the start as a
    // date only, the end as a date with a time.
    QVERIFY(QRegularExpression(QStringLiteral("^alt-0 \\(29\\.02\\.2020 - \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\)$"))
                .match(U(key->History[0]))
                .hasMatch());
    // Category() is a 1-based index into Categories(), with 0 meaning none, hence the -1. "Banken
    // und Versicherungen der ganzen Fa" is 39 characters; with "…" the name is 40.
    QCOMPARE(U(list.Categories()[key->Category() - 1]), QStringLiteral("Banken und Versicherungen der ganzen Fa…"));
    key = list.Items(list.IndexOfDescription(*Utf8ToAnsi("Post Müller")));
    QCOMPARE(U(list.Categories()[key->Category() - 1]), QStringLiteral("Internet/E-Mail"));
    // The remarks are built from the notes with LF turned into CRLF, then each Extra line, then
    // the one-time code URI, one per line.
    QVERIFY(U(key->Remarks()).startsWith(QStringLiteral("Zeile eins\r\nZeile zwei mit 5 €\r\nPIN: 4711\r\notpauth://")));
    // Only the date survives into the key. The times of day, 08:00 and 12:00, are dropped by
    // EncodeDate.
    QCOMPARE(key->CreationDate(), EncodeDate(2022, 1, 15));
    QCOMPARE(key->ExpirationDate(), EncodeDate(2027, 6, 30));
}

// Reads the same data from a KeePass CSV export. It checks the same entry values as the XML test,
// except the URL, extras, expiry and history.
void TestImport::keepassCsvFixture() {
    const QByteArray bytes = Fixture("keepass.csv");
    QCOMPARE(DetectImportFormat(bytes), TImportFormat::KeePassCsv);
    const TImportSource source = ReadKeePassCsv(bytes);
    QCOMPARE(source.Entries.size(), std::size_t(4));
    QCOMPARE(source.Skipped, QStringList{QStringLiteral("„Altes Konto“: im Papierkorb")});
    const TImportEntry* post = Find(source, QStringLiteral("Post Müller"));
    QVERIFY(post);
    QCOMPARE(post->Group, QStringLiteral("Internet/E-Mail"));
    QCOMPARE(post->UserName, QStringLiteral("jürgen@example.org"));
    QCOMPARE(post->Password, QStringLiteral("anfang-1"));
    QCOMPARE(post->Notes, QStringLiteral("Zeile eins\nZeile zwei mit 5 €"));
    QVERIFY(post->Otp.contains(QStringLiteral("secret=JBFHX9CSUMMI2IFV")));
    QCOMPARE(post->Created, QDateTime(QDate(2022, 1, 15), QTime(8, 0), Qt::UTC));
    QCOMPARE(Find(source, QStringLiteral("Ohne Gruppe"))->Password, QStringLiteral("p\"w,1"));
    QCOMPARE(Find(source, QStringLiteral("Ohne Gruppe"))->Group, QString());
}

// One loop covers both Bitwarden formats, which hold the same two logins.
void TestImport::bitwardenFixtures() {
    for (const char* name : {"bitwarden.json", "bitwarden.csv"}) {
        const QByteArray bytes = Fixture(name);
        // The file name picks only the expected format. DetectImportFormat must reach the same
        // answer from the content.
        const bool json = QByteArray(name).endsWith("json");
        QCOMPARE(DetectImportFormat(bytes), json ? TImportFormat::BitwardenJson : TImportFormat::BitwardenCsv);
        // ReadImportFile dispatches to the reader for the detected format.
        const TImportSource source = ReadImportFile(bytes, DetectImportFormat(bytes));
        QCOMPARE(source.Entries.size(), std::size_t(2));
        // The JSON export also lists cards, identities, secure notes and deleted items, each named
        // in Skipped with its reason. For CSV, only the secure note is named.
        if (json)
            QCOMPARE(source.Skipped, QStringList({QStringLiteral("„WLAN-Notiz“: sichere Notiz"),
                                                  QStringLiteral("„Kreditkarte“: Karte"),
                                                  QStringLiteral("„Personalausweis“: Identität"),
                                                  QStringLiteral("„Gelöscht“: im Papierkorb")}));
        else
            QCOMPARE(source.Skipped, QStringList{QStringLiteral("„WLAN-Notiz“: sichere Notiz")});
        const TImportEntry* lib = Find(source, QStringLiteral("Bücherei Köln"));
        QVERIFY(lib);
        QCOMPARE(lib->Group, QStringLiteral("Privat"));
        QCOMPARE(lib->UserName, QStringLiteral("leserin"));
        QCOMPARE(lib->Password, QStringLiteral("dritte€"));
        QCOMPARE(lib->URL, QStringLiteral("https://buecherei.example.de/login"));
        // Line ends are normalised before the comparison, so LF and CRLF notes both pass.
        QCOMPARE(QString(lib->Notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                 QStringLiteral("Ausweis Nr. 42\nFrist 3 Wochen"));
        // A second URI, the custom fields and a boolean field all land in Extra, and the boolean
        // is written as "false".
        QCOMPARE(lib->Extra, QStringList({QStringLiteral("Weitere Adresse: https://app.buecherei.example.de"),
                                          QStringLiteral("PIN: 0815"), QStringLiteral("Newsletter: false")}));
        QVERIFY(lib->Otp.startsWith(QStringLiteral("otpauth://totp/")));
        QVERIFY(lib->Otp.contains(QStringLiteral("secret=JBFHX9CSUMMI2IFV")));
        const TImportEntry* build = Find(source, QStringLiteral("Build-Server"));
        QCOMPARE(build->Group, QStringLiteral("Arbeit/Server"));
        QCOMPARE(build->Otp, QStringLiteral("otpauth://totp/Build:ci?secret=GEZDGNBVGY3TQOJQ&issuer=Build"));
        // History and creation date are checked only for JSON. The CSV branch checks instead that
        // quotes and commas in a password survive.
        if (json) {
            QCOMPARE(lib->History.size(), std::size_t(2));
            QCOMPARE(lib->History[0].Password, QStringLiteral("erstes"));
            QCOMPARE(lib->History[1].Until, QDateTime(QDate(2025, 5, 20), QTime(18, 30), Qt::UTC));
            QCOMPARE(lib->Created.date(), QDate(2023, 9, 14));
        } else {
            QCOMPARE(build->Password, QStringLiteral("ein \"Zitat\", mit Komma"));
        }
    }
}

// Each row gives the bytes, the format that detection must report, and the exact German message
// the reader throws.
void TestImport::badFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("broken CSV quoting")
        << QByteArray("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                      "\"Last Modified\",\"Created\"\r\n\"Root\",\"a\"b\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\"\r\n")
        << int(TImportFormat::KeePassCsv)
        << QStringLiteral("Zeile 2, Spalte 11: Nach dem schließenden Anführungszeichen folgt weder ein "
                          "Trennzeichen noch ein Zeilenende.");
    QTest::newRow("invalid JSON") << QByteArray("{\n  \"items\": [\n    {\"name\": }\n  ]\n}")
                                  << int(TImportFormat::BitwardenJson)
                                  << QStringLiteral("Zeile 3, Spalte 15: Die JSON-Datei ist fehlerhaft.");
    // The file is detected as Bitwarden JSON but refused, with a hint to export it again without
    // encryption.
    QTest::newRow("encrypted Bitwarden")
        << QByteArray("{\"encrypted\": true, \"passwordProtected\": true, \"salt\": \"x\", \"data\": \"2.abc\"}")
        << int(TImportFormat::BitwardenJson)
        << QStringLiteral("Die Bitwarden-Datei ist verschlüsselt. Exportieren Sie den Tresor erneut im Format "
                          "„.json“ ohne Verschlüsselung.");
    QTest::newRow("XML that is not KeePass") << QByteArray("<?xml version=\"1.0\"?>\n<html><body/></html>")
                                             << int(TImportFormat::KeePassXml)
                                             << QStringLiteral("Zeile 2, Spalte 7: Die XML-Datei ist keine "
                                                               "KeePass-Datei (das erste Element heißt „html“ "
                                                               "statt „KeePassFile“).");
    QTest::newRow("XML cut short") << QByteArray("<KeePassFile><Root><Group><Name>a</Name>\n<Entry>")
                                   << int(TImportFormat::KeePassXml)
                                   << QStringLiteral("Zeile 2, Spalte 8: Die XML-Datei endet vorzeitig.");
    QTest::newRow("encrypted XML value")
        << QByteArray("<KeePassFile><Root><Group><Entry><String><Key>Password</Key>\n"
                      "<Value Protected=\"True\">q83v</Value></String></Entry></Group></Root></KeePassFile>")
        << int(TImportFormat::KeePassXml)
        << QStringLiteral("Zeile 2, Spalte 25: Die XML-Datei enthält verschlüsselte Werte. Exportieren Sie "
                          "die Datenbank unverschlüsselt.");
}

// Detection is checked first, so each row goes through the reader that detection itself would
// pick.
void TestImport::badFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(QString, text);
    QCOMPARE(int(DetectImportFormat(bytes)), format);
    try {
        ReadImportFile(bytes, static_cast<TImportFormat>(format));
        QFAIL("read without an error");
    } catch (const EImportError& e) {
        QCOMPARE(e.Text(), text);
    }
}

// Characters that the key file's code page cannot hold are reported per field and then replaced,
// or cause the entry to be skipped.
void TestImport::foreignCharactersNamedAndChosen() {
    TImportSource source;
    source.Entries.push_back({});
    source.Entries[0].Title = QStringLiteral("Forum Łódź");
    source.Entries[0].Password = QStringLiteral("ąę→x");
    source.Entries[0].Group = QStringLiteral("Polska 🙂");
    source.Entries.push_back({});
    source.Entries[1].Title = QStringLiteral("Müller € ok");
    TSecretList list;
    TImportPlan plan(list, source);
    // The count is of entries, not findings: one entry with three findings. The second entry's ü
    // and € fit the code page.
    QCOMPARE(plan.EntriesWithForeignCharacters(), 1);
    QStringList fields;
    // Every finding belongs to the one affected entry, one per field.
    for (const TImportFinding& f : plan.Findings()) {
        QCOMPARE(f.Title, QStringLiteral("Forum Łódź"));
        QCOMPARE(f.What, TImportFinding::Characters);
        fields << f.Field + u'|' + f.Reason;
    }
    // The reason lists only the characters that do not fit, in order. Replacement maps Ł to L, ź
    // to z, ą to a and ę to e. The arrow and the emoji have no counterpart and become '?'. The ó
    // fits and is kept.
    QCOMPARE(fields, QStringList({QStringLiteral("Bezeichnung|„Łź“ gibt es in der Schlüsseldatei nicht: wird zu „Lz“"),
                                  QStringLiteral("Passwort|„ąę→“ gibt es in der Schlüsseldatei nicht: wird zu „ae?“"),
                                  QStringLiteral("Kategorie|„🙂“ gibt es in der Schlüsseldatei nicht: wird zu „?“")}));
    // With the default policies both entries are added.
    QCOMPARE(plan.KeysAdded(), 2);
    // Skipping on foreign characters drops the whole Łódź entry. Its group goes with it, and the
    // other entry has no group, so no category is added.
    plan.SetPolicies(TCharPolicy::Skip, TDuplicatePolicy::Skip);
    QCOMPARE(plan.KeysAdded(), 1);
    QCOMPARE(plan.KeysSkipped(), 1);
    QCOMPARE(plan.CategoriesAdded(), 0);
    // Policies can be changed again and again; each change recomputes the plan's counts.
    plan.SetPolicies(TCharPolicy::Replace, TDuplicatePolicy::Skip);
    QCOMPARE(list.Count(), 0); // nothing changes before Apply
    plan.Apply(list);
    QCOMPARE(U(list.Items(0)->Description()), QStringLiteral("Forum Lódz"));
    QCOMPARE(U(list.Items(0)->Password()), QStringLiteral("ae?x"));
    QCOMPARE(U(list.Items(1)->Description()), QStringLiteral("Müller € ok"));
    // Apply marks the list as modified.
    QVERIFY(list.Modified());
}

void TestImport::limitsOfTheKeyFile() {
    TSecretList list;
    // 250 categories already exist, which leaves room for only 5 more before the 255 limit.
    for (int k = 0; k < 250; ++k)
        list.Categories().push_back("Vorhanden " + std::to_string(k));
    TImportSource source;
    for (int k = 0; k < 8; ++k) {
        TImportEntry e;
        e.Title = QStringLiteral("Eintrag %1").arg(k);
        e.Group = QStringLiteral("Neu %1").arg(k);
        source.Entries.push_back(e);
    }
    // This name matches the existing "Vorhanden 3" despite the different case, so it adds no
    // category.
    source.Entries[0].Group = QStringLiteral("VORHANDEN 3"); // an existing one, other case
    source.Entries[1].Password = QString(45, u'p');
    source.Entries[1].Notes = QStringLiteral("Notiz");
    source.Entries[2].Notes = QString(70000, u'n');
    // Entries 1 to 7 bring seven new group names. Only "Neu 1" to "Neu 5" fit, so entries 6 and 7
    // each raise a CategoryLimit finding.
    TImportPlan plan(list, source);
    // 250 + 5 new names reach 255: the last two entries stay without category.
    QCOMPARE(plan.CategoriesAdded(), 5);
    int limit = 0, truncated = 0;
    for (const TImportFinding& f : plan.Findings()) {
        limit += f.What == TImportFinding::CategoryLimit;
        truncated += f.What == TImportFinding::Truncated;
    }
    QCOMPARE(limit, 2);
    // The two truncations are entry 1's 45-character password and entry 2's 70000-character notes.
    QCOMPARE(truncated, 2);
    plan.Apply(list);
    QCOMPARE(list.Categories().size(), std::size_t(255));
    // "Vorhanden 3" is the fourth category, and indexes are 1-based.
    QCOMPARE(list.Items(0)->Category(), 4);
    QCOMPARE(list.Items(7)->Category(), 0);
    // A password wider than the field: cut, and the whole of it kept in the remarks.
    QCOMPARE(list.Items(1)->Password(), std::string(40, 'p'));
    // The full password goes after the existing notes, separated by CRLF and behind a German
    // label, in the key-file code page.
    QCOMPARE(list.Items(1)->Remarks(), *Utf8ToAnsi("Notiz\r\nPasswort (vollständig): " + std::string(45, 'p')));
    // Remarks are cut to 65535 characters, and the test checks that exact size.
    QCOMPARE(list.Items(2)->Remarks().size(), std::size_t(65535));
    // An exception here would fail the test, so the applied list must stay within the file's
    // limits.
    list.CheckFileLimits();
}

void TestImport::duplicates() {
    TSecretList list;
    // Creates a key owned by list and appends it, in call order.
    auto add = [&](const char* description, const char* login, const char* password) {
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription(description);
        key->SetLogin(login);
        key->SetPassword(password);
        list.Add(std::move(key));
    };
    add("Mail", "anna", "alt");
    add("Bank", "anna", "bank");
    TImportSource source;
    source.Entries.push_back({});
    // "MAIL" matches the existing "Mail" with the same login, so this entry is a duplicate even
    // though the case differs.
    source.Entries[0].Title = QStringLiteral("MAIL");
    source.Entries[0].UserName = QStringLiteral("anna");
    source.Entries[0].Password = QStringLiteral("neu");
    source.Entries.push_back({});
    source.Entries[1].Title = QStringLiteral("Bank");
    source.Entries[1].UserName = QStringLiteral("bert"); // another login: no duplicate
    // With Skip, 2 old keys plus Bank give 3, and Mail keeps "alt". KeepBoth gives 4. Replace
    // gives 3, and the new password "neu" sits at index 0, so the replaced key keeps its position.
    const struct {
        TDuplicatePolicy Policy;
        int Count;
        const char* FirstPassword;
    } cases[] = {{TDuplicatePolicy::Skip, 3, "alt"},
                 {TDuplicatePolicy::KeepBoth, 4, "alt"},
                 {TDuplicatePolicy::Replace, 3, "neu"}};
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the same two keys, made with Assign, so the cases
        // do not affect one another.
        TSecretList target;
        for (int k = 0; k < list.Count(); ++k) {
            auto key = std::make_unique<TSecret>(&target);
            key->Assign(list.Items(k));
            target.Add(std::move(key));
        }
        TImportPlan plan(target, source, TCharPolicy::Replace, c.Policy);
        QCOMPARE(plan.Duplicates(), 1);
        plan.Apply(target);
        QCOMPARE(target.Count(), c.Count);
        QCOMPARE(target.Items(0)->Password(), std::string(c.FirstPassword));
    }
    // A plan for a collection that has changed since does not apply.
    TImportPlan plan(list, source);
    add("Neu", "x", "y");
    QVERIFY_THROWS_EXCEPTION(ELimitError, plan.Apply(list));
    QCOMPARE(list.Count(), 3);
}

void TestImport::hostileInputs_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("entries");  // -1: refused with a message
    QTest::addColumn<int>("budgetMb"); // growth of the peak memory allowed
    QByteArray rows = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                      "\"Last Modified\",\"Created\"\r\n";
    // Reserving up front keeps the growth of this byte array from adding to the measured peak.
    rows.reserve(100000 * 80);
    for (int k = 0; k < 100000; ++k) {
        rows += "\"Root/G";
        // k % 50 spreads the rows over 50 groups, "Root/G0" to "Root/G49".
        rows += QByteArray::number(k % 50);
        rows += "\",\"Titel ";
        rows += QByteArray::number(k);
        // Every row's notes hold a CRLF and doubled quotes, so each row goes through the
        // quoted-field path.
        rows += "\",\"u\",\"p\",\"\",\"Zeile\r\nzwei \"\"x\"\"\",\"\",\"0\",\"\",\"\"\r\n";
    }
    QTest::newRow("100 000 rows") << rows << 100000 << 600;
    QByteArray note = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                      "\"Last Modified\",\"Created\"\r\n\"Root\",\"Groß\",\"u\",\"p\",\"\",\"";
    // A single 50 MiB field in one record. Its 600 MB budget is larger than the other rows' 50 MB.
    note += QByteArray(50 * 1024 * 1024, 'n') + "\",\"\",\"0\",\"\",\"\"\r\n";
    QTest::newRow("50 MB note") << note << 1 << 700;
    QByteArray deep = "<KeePassFile><Root><Group><Name>Root</Name>";
    for (int k = 0; k < 20; ++k)
        deep += "<Group><Name>Ebene " + QByteArray::number(k) + "</Name>";
    deep += "<Entry><String><Key>Title</Key><Value>tief</Value></String></Entry>";
    for (int k = 0; k < 20; ++k)
        deep += "</Group>";
    deep += "</Group></Root></KeePassFile>";
    // 21 nested groups in all; the single entry is read normally.
    QTest::newRow("groups 20 deep") << deep << 1 << 50;
    // Each run of seven x becomes "<Group>", which gives 20000 opening tags and no closing ones.
    // This input is expected to be refused with an EImportError.
    QByteArray deeper = "<KeePassFile><Root>" + QByteArray(20000 * 7, 'x').replace("xxxxxxx", "<Group>");
    QTest::newRow("groups 20 000 deep") << deeper << -1 << 50;
    // The byte-order mark declares UTF-8, but \xFC is not valid UTF-8, so the file is refused.
    QTest::newRow("BOM, then Latin-1 in UTF-8")
        << QByteArray("\xEF\xBB\xBF\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                      "\"Last Modified\",\"Created\"\r\n\"Root\",\"M\xFCller\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\"\r\n")
        << -1 << 50;
}

void TestImport::hostileInputs() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, entries);
    QFETCH(int, budgetMb);
    // The peak covers the whole process, so a row shows growth only if it climbs above every
    // earlier peak.
    const long before = PeakRssMb();
    try {
        TImportSource source = ReadImportFile(bytes, DetectImportFormat(bytes));
        QCOMPARE(int(source.Entries.size()), entries);
        TSecretList list;
        // The source is moved into the plan, so two copies of large inputs are not held at once.
        TImportPlan plan(list, std::move(source));
        plan.Apply(list);
        // Written as a bound rather than an exact count.
        QVERIFY(list.Count() <= entries);
        list.CheckFileLimits();
    } catch (const EImportError& e) {
        QCOMPARE(entries, -1);
        // Every refusal carries a place in the file.
        QVERIFY(e.Line() > 0);
    }
    // On failure, the message shows the measured growth in MB.
    QVERIFY2(PeakRssMb() - before <= budgetMb, qPrintable(QString::number(PeakRssMb() - before)));
}

void TestImport::exportRoundTrip() {
    TSecretList list;
    list.SetMasterPassword("geheim");
    list.Categories() = {*Utf8ToAnsi("Büro"), "Privat"};
    const struct {
        const char* Description;
        const char* Login;
        const char* Password;
        const char* Reference;
        const char* Url;
        const char* Remarks;
        int Category;
        int Year;
    } keys[] = {
        {"Mail", "anna", "p\"a,ss", "", "https://mail.example", "zwei\r\nZeilen", 1, 2021},
        {"Bank €", "12 34", "äöü", "K-77", "", "otpauth://totp/B?secret=ABC\r\nPIN: 1", 2, 2019},
        {"Ohne", "", "", "", "", "", 0, 0},
    };
    for (const auto& k : keys) {
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription(*Utf8ToAnsi(k.Description));
        key->SetLogin(k.Login);
        key->SetPassword(*Utf8ToAnsi(k.Password));
        key->SetReference(k.Reference);
        key->SetURL(k.Url);
        key->SetRemarks(k.Remarks);
        key->SetCategory(static_cast<unsigned char>(k.Category));
        if (k.Year)
            key->SetCreationDate(EncodeDate(k.Year, 3, 4));
        list.Add(std::move(key));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    ExportKeysToCsvFile(list, path);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // After the export, only the owner may read and write.
    QCOMPARE(st.st_mode & 0777, 0600u);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // KeePass CSV header. Category 1 is exported as "Root/" plus its name in UTF-8, and the quote
    // in the password is doubled.
    QVERIFY(bytes.startsWith("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                             "\"Last Modified\",\"Created\"\r\n\"Root/B\xC3\xBCro\",\"Mail\",\"anna\",\"p\"\"a,ss\""));
    // The otpauth line leaves the remarks for the TOTP column.
    QVERIFY(bytes.contains("\"otpauth://totp/B?secret=ABC\""));

    // The export is detected as KeePass CSV, so it comes back through the ordinary reader.
    QCOMPARE(DetectImportFormat(bytes), TImportFormat::KeePassCsv);
    TSecretList back;
    TImportPlan plan(back, ReadKeePassCsv(bytes));
    // No findings: every exported value fits the key file again.
    QVERIFY(plan.Findings().empty());
    plan.Apply(back);
    QCOMPARE(back.Count(), list.Count());
    // Categories come back equal and in the same order, with the "Root/" prefix removed again.
    QCOMPARE(back.Categories(), list.Categories());
    // Keys are compared by index, because the import keeps the order of the export.
    for (int k = 0; k < list.Count(); ++k) {
        const TSecret& a = *list.Items(k);
        const TSecret& b = *back.Items(k);
        QCOMPARE(b.Description(), a.Description());
        QCOMPARE(b.Login(), a.Login());
        QCOMPARE(b.Password(), a.Password());
        QCOMPARE(b.Reference(), a.Reference());
        QCOMPARE(b.URL(), a.URL());
        QCOMPARE(b.Category(), a.Category());
        QCOMPARE(b.CreationDate(), a.CreationDate());
        // The one-time code line leaves the remarks for its column and comes back last.
        QString remarks = U(a.Remarks());
        QString rest;
        // OtpLineOf works on LF text. It returns the otpauth line and puts the remaining text in
        // rest, hence the conversions to LF and back.
        const QString otp = OtpLineOf(QString(remarks).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), &rest);
        if (!otp.isEmpty())
            remarks = rest.replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("\r\n") + otp;
        QCOMPARE(U(b.Remarks()), remarks);
    }
}

// Runs the tests without a GUI application, as no window is needed.
QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
