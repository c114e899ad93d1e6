// KeePass 2 XML and the CSV layout of the peer programs, the format guess,
// and the otpauth:// URIs both need.
#include "tr_import_readers.h"

#include "tr_export_csv.h"

#include <QHash>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>
#include <utility>

namespace {

// Deeper nesting than any real database has; a file nested further is
// hostile and would otherwise run the recursion out of stack.
constexpr int kMaxGroupDepth = 256;

// An empty or blank text gives an invalid QDateTime, which the rest of the code treats as unknown.
// A '-' selects the ISO text form; anything else is decoded as base64.
QDateTime ParseKeePassTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (t.contains(u'-')) {
        QDateTime time = QDateTime::fromString(t, Qt::ISODate);
        // An ISO time without a zone designator is taken as UTC. setTimeSpec keeps the same clock
        // reading instead of converting it.
        if (time.isValid() && time.timeSpec() == Qt::LocalTime && !t.endsWith(u'Z'))
            time.setTimeSpec(Qt::UTC);
        return time;
    }
    // The newer form: seconds since 1 January 0001 UTC, 8 bytes little endian,
    // in base64.
    const QByteArray raw = QByteArray::fromBase64(t.toLatin1());
    // Any text that does not decode to exactly 8 bytes is treated as unknown.
    if (raw.size() != 8)
        return {};
    qint64 seconds = 0;
    // Bytes are taken from index 7 down to 0, so raw[7] ends up in the top byte. Eight bytes of 01
    // 00 00 00 00 00 00 00 give 1 second.
    for (int k = 7; k >= 0; --k)
        seconds = (seconds << 8) | static_cast<unsigned char>(raw[k]);
    // A set top bit makes the value negative, and such values are refused.
    if (seconds < 0)
        return {};
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).addSecs(seconds);
}

// One entry as read from the XML, before it is mapped to TImportEntry. Strings are kept as pairs
// in file order, duplicates included. Value returns the first match, or empty when the key is
// absent.
struct TXmlEntry {
    QList<std::pair<QString, QString>> Strings; // in file order
    QDateTime Created, Modified, ExpiryTime;
    bool Expires = false;
    std::vector<TXmlEntry> History;

    QString Value(const QString& key) const {
        for (const auto& [k, v] : Strings)
            if (k == key)
                return v;
        return {};
    }
};

// A single-use streaming reader. Read descends into Meta and Root in the order the file gives
// them, and collects entries into FSource. Recycle-bin detection relies on Meta having set
// FBinUuid before Root is read.
class TKeePassXmlReader {
public:
    explicit TKeePassXmlReader(const QByteArray& bytes) : FXml(bytes) {}

    TImportSource Read() {
        FSource.Format = QStringLiteral("KeePass-XML");
        // A false return on the first call means there is no element or there is a parser error.
        // Fail raises the parser error first; otherwise the "no XML" error follows.
        if (!FXml.readNextStartElement()) {
            Fail();
            throw EImportError(QStringLiteral("Die Datei enthält kein XML."), FXml.lineNumber(),
                               FXml.columnNumber() + 1);
        }
        // The unexpected element name is cut to 40 characters for the message.
        if (FXml.name() != u"KeePassFile")
            throw EImportError(QStringLiteral("Die XML-Datei ist keine KeePass-Datei (das erste Element heißt "
                                              "„%1“ statt „KeePassFile“).")
                                   .arg(FXml.name().toString().left(40)),
                               FXml.lineNumber(), FXml.columnNumber() + 1);
        while (FXml.readNextStartElement()) {
            if (FXml.name() == u"Meta")
                ReadMeta();
            else if (FXml.name() == u"Root")
                ReadRoot();
            else
                FXml.skipCurrentElement();
        }
        // readNextStartElement just returns false on a parser error, so without this check a
        // damaged or truncated file would look complete.
        Fail();
        return std::move(FSource);
    }

private:
    // Fail is called after every element loop. The column gets +1 because QXmlStreamReader counts
    // columns from 0 while EImportError places are 1-based.
    void Fail() {
        if (FXml.hasError())
            throw EImportError(FXml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                                   ? QStringLiteral("Die XML-Datei endet vorzeitig.")
                                   : QStringLiteral("Die XML-Datei ist fehlerhaft."),
                               FXml.lineNumber(), FXml.columnNumber() + 1);
    }

    void ReadMeta() {
        // binEnabled defaults to true, so a missing RecycleBinEnabled keeps the UUID. A disabled
        // bin clears it, and then no group matches.
        bool binEnabled = true;
        while (FXml.readNextStartElement()) {
            if (FXml.name() == u"RecycleBinUUID")
                FBinUuid = FXml.readElementText();
            else if (FXml.name() == u"RecycleBinEnabled")
                binEnabled = FXml.readElementText().compare(u"True", Qt::CaseInsensitive) == 0;
            else
                FXml.skipCurrentElement();
        }
        if (!binEnabled)
            FBinUuid.clear();
    }

    void ReadRoot() {
        // Only the first top-level Group is marked top; any later sibling is read as an ordinary
        // group named by its own Name.
        bool first = true;
        while (FXml.readNextStartElement()) {
            if (FXml.name() == u"Group") {
                // The top group is the database itself: its name is no category.
                ReadGroup(QString(), first, false, 0);
                first = false;
            } else {
                FXml.skipCurrentElement();
            }
        }
    }

    // path starts as the parent's path and changes once this group's Name is read; subgroups and
    // entries use the path current when they are met. inBin is passed by value down to subgroups,
    // so everything below the bin is skipped.
    void ReadGroup(const QString& parentPath, bool top, bool inBin, int depth) {
        if (depth > kMaxGroupDepth)
            throw EImportError(QStringLiteral("Die Gruppen der XML-Datei sind zu tief verschachtelt."),
                               FXml.lineNumber(), FXml.columnNumber() + 1);
        QString path = parentPath;
        while (FXml.readNextStartElement()) {
            const auto name = FXml.name();
            if (name == u"UUID") {
                if (!FBinUuid.isEmpty() && FXml.readElementText() == FBinUuid)
                    inBin = true;
            } else if (name == u"Name") {
                const QString groupName = FXml.readElementText();
                // The top group's name is ignored, so database > Mail > Work yields the path
                // "Mail/Work".
                if (!top)
                    path = parentPath.isEmpty() ? groupName : parentPath + u'/' + groupName;
            } else if (name == u"Group") {
                ReadGroup(path, false, inBin, depth + 1);
            } else if (name == u"Entry") {
                // Entries in the bin are still parsed in full so the stream moves past them; only
                // their title is used, for the skip note.
                TXmlEntry entry = ReadEntry(0);
                if (inBin)
                    FSource.Skipped << QStringLiteral("„%1“: im Papierkorb").arg(entry.Value("Title"));
                else
                    FSource.Entries.push_back(MakeEntry(entry, path));
            } else {
                FXml.skipCurrentElement();
            }
        }
        Fail();
    }

    // depth is 0 for a live entry and 1 for a history version. History is read only at depth 0, so
    // history nested inside history is skipped.
    TXmlEntry ReadEntry(int depth) {
        TXmlEntry entry;
        while (FXml.readNextStartElement()) {
            const auto name = FXml.name();
            if (name == u"String") {
                QString key, value;
                while (FXml.readNextStartElement()) {
                    if (FXml.name() == u"Key") {
                        key = FXml.readElementText();
                    } else if (FXml.name() == u"Value") {
                        // A value marked Protected stops the whole import. The reader has no way
                        // to decrypt it, and importing the stored text would carry ciphertext into
                        // the key.
                        if (FXml.attributes().value(QLatin1String("Protected")).compare(u"True", Qt::CaseInsensitive) == 0)
                            throw EImportError(QStringLiteral("Die XML-Datei enthält verschlüsselte Werte. "
                                                              "Exportieren Sie die Datenbank unverschlüsselt."),
                                               FXml.lineNumber(), FXml.columnNumber() + 1);
                        value = FXml.readElementText();
                    } else {
                        FXml.skipCurrentElement();
                    }
                }
                // The pair is appended even when Key or Value is missing, with an empty string in
                // its place.
                entry.Strings.append({key, value});
            } else if (name == u"Times") {
                while (FXml.readNextStartElement()) {
                    const auto t = FXml.name();
                    if (t == u"CreationTime")
                        entry.Created = ParseKeePassTime(FXml.readElementText());
                    else if (t == u"LastModificationTime")
                        entry.Modified = ParseKeePassTime(FXml.readElementText());
                    else if (t == u"ExpiryTime")
                        entry.ExpiryTime = ParseKeePassTime(FXml.readElementText());
                    else if (t == u"Expires")
                        entry.Expires = FXml.readElementText().compare(u"True", Qt::CaseInsensitive) == 0;
                    else
                        FXml.skipCurrentElement();
                }
            } else if (name == u"History" && depth == 0) {
                while (FXml.readNextStartElement()) {
                    if (FXml.name() == u"Entry")
                        entry.History.push_back(ReadEntry(depth + 1));
                    else
                        FXml.skipCurrentElement();
                }
            } else {
                FXml.skipCurrentElement();
            }
        }
        Fail();
        return entry;
    }

    static TImportEntry MakeEntry(const TXmlEntry& xml, const QString& path) {
        TImportEntry entry;
        entry.Group = path;
        entry.Created = xml.Created;
        // ExpiryTime is used only when the Expires flag is set; otherwise Expires stays invalid,
        // which means "never".
        if (xml.Expires)
            entry.Expires = xml.ExpiryTime;
        QString seed, settings;
        // The known keys fill their fields. "TOTP Seed" and "TOTP Settings" are set aside. Any
        // other key with a non-empty value becomes an Extra line "key: value".
        for (const auto& [key, value] : xml.Strings) {
            if (key == u"Title")
                entry.Title = value;
            else if (key == u"UserName")
                entry.UserName = value;
            else if (key == u"Password")
                entry.Password = value;
            else if (key == u"URL")
                entry.URL = value;
            else if (key == u"Notes")
                entry.Notes = value;
            else if (key == u"otp")
                entry.Otp = value;
            else if (key == u"TOTP Seed")
                seed = value;
            else if (key == u"TOTP Settings")
                settings = value;
            else if (!value.isEmpty())
                entry.Extra << key + QStringLiteral(": ") + value;
        }
        // An explicit otp string takes precedence; the seed is converted only when there is none.
        if (entry.Otp.isEmpty() && !seed.isEmpty())
            entry.Otp = OtpUriFromSeed(seed, settings, entry.Title, entry.UserName);
        // Every version of the entry, oldest first, then the current one: a
        // password that was replaced becomes one history line, from the
        // version that set it until the one that replaced it.
        std::vector<const TXmlEntry*> versions;
        // Example: versions with the passwords a (created C), a (modified M2), b (M3) and the
        // current c (M4) yield {a, C, M3} and {b, M3, M4}. The current password c is not part of
        // History.
        for (const TXmlEntry& old : xml.History)
            versions.push_back(&old);
        versions.push_back(&xml);
        QString password = versions.front()->Value("Password");
        // When the oldest version has no creation time, its modification time serves as the start.
        QDateTime since = versions.front()->Created.isValid() ? versions.front()->Created
                                                               : versions.front()->Modified;
        for (std::size_t k = 1; k < versions.size(); ++k) {
            const QString next = versions[k]->Value("Password");
            if (next == password)
                continue;
            // An empty password yields no history line, but it still becomes the password that the
            // next change replaces.
            if (!password.isEmpty())
                entry.History.push_back({password, since, versions[k]->Modified});
            password = next;
            since = versions[k]->Modified;
        }
        return entry;
    }

    QXmlStreamReader FXml;
    QString FBinUuid;
    TImportSource FSource;
};

// These are the exact first ten titles that DetectImportFormat requires for KeePass-CSV. The
// function-local static is built on first use.
const QStringList& KeePassCsvHeader() {
    static const QStringList header = {"Group", "Title", "Username", "Password", "URL", "Notes", "TOTP",
                                       "Icon",  "Last Modified", "Created"};
    return header;
}

} // namespace

// settings has the form "period;digits". "30;8" gives period 30 and 8 digits, while "30;S" gives
// the steam encoder and 5 digits. Missing, non-positive or unparseable parts keep the defaults of
// 30 and 6.
QString OtpUriFromSeed(const QString& seed, const QString& settings, const QString& title,
                       const QString& user) {
    const QStringList parts = settings.split(u';');
    int period = 30;
    QString digits = QStringLiteral("6");
    QString encoder;
    if (parts.size() >= 1 && parts[0].toInt() > 0)
        period = parts[0].toInt();
    if (parts.size() >= 2) {
        if (parts[1] == u"S")
            encoder = QStringLiteral("&encoder=steam"), digits = QStringLiteral("5");
        else if (parts[1].toInt() > 0)
            digits = QString::number(parts[1].toInt());
    }
    QString secret = seed;
    // Spaces inside the seed are removed before it is percent-encoded as the secret.
    secret.remove(u' ');
    // The title serves both as the label prefix and as the issuer, and each part of the label is
    // percent-encoded on its own, so "a b" and "x" give "a%20b:x".
    const QString label = QString::fromLatin1(QUrl::toPercentEncoding(title)) + u':' +
                          QString::fromLatin1(QUrl::toPercentEncoding(user));
    return QStringLiteral("otpauth://totp/%1?secret=%2&period=%3&digits=%4&issuer=%5%6")
        .arg(label, QString::fromLatin1(QUrl::toPercentEncoding(secret)), QString::number(period), digits,
             QString::fromLatin1(QUrl::toPercentEncoding(title)), encoder);
}

TImportSource ReadKeePassXml(const QByteArray& bytes) {
    return TKeePassXmlReader(bytes).Read();
}

// Only the encoding is taken from detection; the separator and quote are forced to the KeePass
// export's comma and double quote. A header with fewer than six columns is refused.
TImportSource ReadKeePassCsv(const QByteArray& bytes) {
    TCsvOptions options = DetectCsvOptions(bytes);
    options.Separator = u',';
    options.Quote = u'"';
    const std::vector<QStringList> records = ReadCsv(bytes, options);
    if (records.empty() || records[0].size() < 6)
        throw EImportError(QStringLiteral("Die CSV-Datei hat nicht die erwarteten Spalten."), 1, 1);
    // Fields are looked up by header title, so column order does not matter; a missing title gives
    // an empty field.
    const TCsvColumns columns(records[0]);
    auto field = [&](const QStringList& record, const char* name) { return columns.Field(record, name); };
    TImportSource source;
    source.Format = QStringLiteral("KeePass-CSV");
    source.Entries.reserve(records.size());
    // Record 0 is the header, so reading starts at 1.
    for (std::size_t r = 1; r < records.size(); ++r) {
        const QStringList& record = records[r];
        TImportEntry entry;
        // The first part of the group path is the database's top group.
        QString group = field(record, "Group");
        // "Database/Mail/Work" becomes "Mail/Work", and a path with no slash (the top group only)
        // becomes empty.
        const qsizetype slash = group.indexOf(u'/');
        group = slash >= 0 ? group.mid(slash + 1) : QString();
        entry.Title = field(record, "Title");
        const QString topGroup = group.section(u'/', 0, 0);
        // Only a top category named "Recycle Bin" or "Papierkorb" is taken as the bin.
        if (topGroup == u"Recycle Bin" || topGroup == u"Papierkorb") {
            source.Skipped << QStringLiteral("„%1“: im Papierkorb").arg(entry.Title);
            continue;
        }
        entry.Group = group;
        entry.UserName = field(record, "Username");
        entry.Password = field(record, "Password");
        entry.URL = field(record, "URL");
        entry.Notes = field(record, "Notes");
        // The reference number has no column of its own: the export here puts
        // it into a last line of the notes.
        const qsizetype lastBreak = entry.Notes.lastIndexOf(u'\n');
        // With no line break, lastBreak is -1 and mid(0) takes the whole notes as the last line.
        const QString lastLine = entry.Notes.mid(lastBreak + 1);
        if (lastLine.startsWith(QLatin1String(kReferenceLine))) {
            // sizeof minus one is the length of the prefix without its terminating zero;
            // everything after the prefix is the reference.
            entry.Reference = lastLine.mid(qsizetype(sizeof(kReferenceLine)) - 1);
            // The notes are cut before that last line; notes that hold only this line become
            // empty.
            entry.Notes.truncate(lastBreak >= 0 ? lastBreak : 0);
        }
        entry.Otp = field(record, "TOTP");
        // The Icon and Last Modified columns are not used.
        entry.Created = ParseKeePassTime(field(record, "Created"));
        source.Entries.push_back(std::move(entry));
    }
    return source;
}

TImportFormat DetectImportFormat(const QByteArray& bytes) {
    // A UTF-8 byte-order mark and leading whitespace are skipped before the first significant
    // character is examined.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    if (i >= bytes.size())
        return TImportFormat::Unknown;
    if (bytes[i] == '<')
        return TImportFormat::KeePassXml;
    if (bytes[i] == '{')
        return TImportFormat::BitwardenJson;
    // The header line alone tells the layout; a fault further on is for the
    // reader to report with its place.
    const qsizetype lineEnd = bytes.indexOf('\n');
    // Only the first line, up to and including its LF, is read for the header, and the separator
    // is detected from it alone.
    const QByteArray head = lineEnd >= 0 ? bytes.left(lineEnd + 1) : bytes;
    TCsvOptions options = DetectCsvOptions(head);
    std::vector<QStringList> first;
    try {
        first = ReadCsv(head, options, 1);
    } catch (const EImportError&) {
        // A header that cannot be read still counts as CSV, and is passed on as OtherCsv rather
        // than Unknown.
        return TImportFormat::OtherCsv;
    }
    if (first.empty())
        return TImportFormat::Unknown;
    const QStringList& header = first[0];
    // The KeePass titles must start the header exactly, and extra trailing columns are allowed.
    // mid clips to ten titles, so a shorter header never compares equal.
    if (header.mid(0, KeePassCsvHeader().size()) == KeePassCsvHeader())
        return TImportFormat::KeePassCsv;
    // The four Bitwarden titles may appear in any position.
    if (header.contains(u"login_username") && header.contains(u"login_password") && header.contains(u"type") &&
        header.contains(u"name"))
        return TImportFormat::BitwardenCsv;
    return TImportFormat::OtherCsv;
}

TImportSource ReadImportFile(const QByteArray& bytes, TImportFormat format) {
    switch (format) {
    case TImportFormat::KeePassXml:
        return ReadKeePassXml(bytes);
    case TImportFormat::KeePassCsv:
        return ReadKeePassCsv(bytes);
    case TImportFormat::BitwardenJson:
        return ReadBitwardenJson(bytes);
    case TImportFormat::BitwardenCsv:
        return ReadBitwardenCsv(bytes);
    // OtherCsv and Unknown both end in the unknown-format error below.
    case TImportFormat::OtherCsv:
    case TImportFormat::Unknown:
        break;
    }
    throw EImportError(QStringLiteral("Das Format der Datei ist unbekannt."));
}
