// Bitwarden's unencrypted exports (JSON and CSV) and CSV files of any other
// layout through a column assignment.
#include "tr_import_readers.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>

namespace {

void PlaceOfOffset(const QByteArray& bytes, qsizetype offset, qint64& line, qint64& column) {
    // Clamped, so an offset past the end still gives a place at the end of the text.
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i)
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    column = QString::fromUtf8(bytes.constData() + lineStart, offset - lineStart).size() + 1;
}

QString KindOfItem(int type) {
    // Names a skipped item's type for the Skipped list; any type but 2–5 is reported as an unknown
    // kind.
    switch (type) {
    case 2:
        return QStringLiteral("sichere Notiz");
    case 3:
        return QStringLiteral("Karte");
    case 4:
        return QStringLiteral("Identität");
    case 5:
        return QStringLiteral("SSH-Schlüssel");
    default:
        return QStringLiteral("unbekannte Art");
    }
}

// A bare secret (the form older exports hold) as an otpauth:// URI.
QString OtpFromBitwarden(const QString& totp, const QString& name, const QString& user) {
    const QString t = totp.trimmed();
    if (t.isEmpty() || t.startsWith(u"otpauth://", Qt::CaseInsensitive))
        return t;
    if (t.startsWith(u"steam://", Qt::CaseInsensitive))
        return OtpUriFromSeed(t.mid(8), QStringLiteral("30;S"), name, user);
    return OtpUriFromSeed(t, QStringLiteral("30;6"), name, user);
}

QDateTime JsonTime(const QJsonValue& value) {
    // Empty for a missing or non-string value, and for a string that does not parse as ISO 8601
    // with optional milliseconds.
    return value.isString() ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs) : QDateTime();
}

} // namespace

// Parses the document and rejects encrypted exports and documents without an items array. Each
// item then becomes an entry or a line in Skipped. Items with a deletion date, and items of any
// type but 1, are skipped with a reason. A kept item gives the title, the group from the folder
// map, the notes, the login fields, custom fields, the creation date and a sorted password
// history.
TImportSource ReadBitwardenJson(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A parse error carries only a byte offset; PlaceOfOffset turns it into a line and column for
    // the message.
    if (error.error != QJsonParseError::NoError) {
        qint64 line, column;
        PlaceOfOffset(bytes, error.offset, line, column);
        throw EImportError(QStringLiteral("Die JSON-Datei ist fehlerhaft."), line, column);
    }
    const QJsonObject root = doc.object();
    // Checked before the shape test, so an encrypted file gets its own message rather than the one
    // about the missing list.
    if (root.value(u"encrypted").toBool())
        throw EImportError(QStringLiteral("Die Bitwarden-Datei ist verschlüsselt. Exportieren Sie den Tresor "
                                          "erneut im Format „.json“ ohne Verschlüsselung."));
    if (!doc.isObject() || !root.value(u"items").isArray())
        throw EImportError(QStringLiteral("Die JSON-Datei ist kein Bitwarden-Export (die Liste „items“ "
                                          "fehlt)."));
    // Folders and collections share one id map. An id present in both ends with the collection's
    // name, since collections are inserted later.
    QHash<QString, QString> folders;
    for (const QJsonValue& f : root.value(u"folders").toArray())
        folders.insert(f[u"id"].toString(), f[u"name"].toString());
    for (const QJsonValue& c : root.value(u"collections").toArray())
        folders.insert(c[u"id"].toString(), c[u"name"].toString());

    TImportSource source;
    source.Format = QStringLiteral("Bitwarden-JSON");
    const QJsonArray items = root.value(u"items").toArray();
    source.Entries.reserve(items.size());
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const QString name = item.value(u"name").toString();
        // A deletedDate that is present and not null marks an item in the trash.
        if (!item.value(u"deletedDate").isNull() && !item.value(u"deletedDate").isUndefined()) {
            source.Skipped << QStringLiteral("„%1“: im Papierkorb").arg(name);
            continue;
        }
        const int type = item.value(u"type").toInt();
        if (type != 1) {
            source.Skipped << QStringLiteral("„%1“: %2").arg(name, KindOfItem(type));
            continue;
        }
        TImportEntry entry;
        entry.Title = name;
        QString folderId = item.value(u"folderId").toString();
        // Without a folder, the first collection gives the group. An id missing from the map gives
        // an empty group.
        if (folderId.isEmpty()) {
            const QJsonArray collections = item.value(u"collectionIds").toArray();
            if (!collections.isEmpty())
                folderId = collections.first().toString();
        }
        entry.Group = folders.value(folderId);
        entry.Notes = item.value(u"notes").toString();
        const QJsonObject login = item.value(u"login").toObject();
        entry.UserName = login.value(u"username").toString();
        entry.Password = login.value(u"password").toString();
        const QJsonArray uris = login.value(u"uris").toArray();
        // The first URI becomes the URL even when empty; later empty URIs are dropped.
        for (qsizetype k = 0; k < uris.size(); ++k) {
            const QString uri = uris[k][u"uri"].toString();
            if (k == 0)
                entry.URL = uri;
            else if (!uri.isEmpty())
                entry.Extra << QStringLiteral("Weitere Adresse: ") + uri;
        }
        entry.Otp = OtpFromBitwarden(login.value(u"totp").toString(), name, entry.UserName);
        for (const QJsonValue& f : item.value(u"fields").toArray()) {
            if (f[u"type"].toInt() == 3) // linked to another field: holds no value of its own
                continue;
            const QJsonValue v = f[u"value"];
            // Boolean values become "true" or "false". Other non-string values, such as numbers,
            // give an empty text through toString.
            const QString text = v.isBool() ? (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                            : v.toString();
            entry.Extra << f[u"name"].toString() + QStringLiteral(": ") + text;
        }
        entry.Created = JsonTime(item.value(u"creationDate"));
        // A history entry has only its last-used time, kept as Until; entries with an empty
        // password are left out.
        for (const QJsonValue& h : item.value(u"passwordHistory").toArray()) {
            const QString pw = h[u"password"].toString();
            if (!pw.isEmpty())
                entry.History.push_back({pw, QDateTime(), JsonTime(h[u"lastUsedDate"])});
        }
        // Sorted by Until; the sort is stable, so entries with equal times keep their file order.
        std::stable_sort(entry.History.begin(), entry.History.end(),
                         [](const TImportHistory& a, const TImportHistory& b) { return a.Until < b.Until; });
        source.Entries.push_back(std::move(entry));
    }
    return source;
}

// Keeps the detected options but forces comma and double quote. The first record is the header,
// and TCsvColumns finds fields by name, so the column order in the file does not matter. Only rows
// of type login become entries. Other rows go to Skipped, and note is shown by its German name.
TImportSource ReadBitwardenCsv(const QByteArray& bytes) {
    TCsvOptions options = DetectCsvOptions(bytes);
    options.Separator = u',';
    options.Quote = u'"';
    const std::vector<QStringList> records = ReadCsv(bytes, options);
    if (records.empty())
        throw EImportError(QStringLiteral("Die CSV-Datei ist leer."));
    const TCsvColumns columns(records[0]);
    auto field = [&](const QStringList& record, const char* name) { return columns.Field(record, name); };
    TImportSource source;
    source.Format = QStringLiteral("Bitwarden-CSV");
    for (std::size_t r = 1; r < records.size(); ++r) {
        const QStringList& record = records[r];
        const QString name = field(record, "name");
        const QString type = field(record, "type");
        if (type != u"login") {
            source.Skipped << QStringLiteral("„%1“: %2")
                                  .arg(name, type == u"note" ? QStringLiteral("sichere Notiz") : type);
            continue;
        }
        TImportEntry entry;
        entry.Title = name;
        entry.Group = field(record, "folder");
        // Without a folder, the first of the comma-separated collections is the group.
        if (entry.Group.isEmpty())
            entry.Group = field(record, "collections").section(u',', 0, 0);
        entry.Notes = field(record, "notes");
        entry.UserName = field(record, "login_username");
        entry.Password = field(record, "login_password");
        // Several addresses of one item are joined by commas.
        const QStringList uris = field(record, "login_uri").split(u',', Qt::SkipEmptyParts);
        for (qsizetype k = 0; k < uris.size(); ++k) {
            if (k == 0)
                entry.URL = uris[k];
            else
                entry.Extra << QStringLiteral("Weitere Adresse: ") + uris[k];
        }
        entry.Otp = OtpFromBitwarden(field(record, "login_totp"), name, entry.UserName);
        const QString fields = field(record, "fields");
        // Custom fields come as one text with one field per line; each non-empty line becomes a
        // trimmed extra line.
        for (const QString& line : fields.split(u'\n', Qt::SkipEmptyParts))
            entry.Extra << line.trimmed();
        source.Entries.push_back(std::move(entry));
    }
    return source;
}

QString CsvTargetCaption(TCsvTarget target) {
    static const char* const captions[kCsvTargetCount] = {
        "(ignorieren)", "Kategorie", "Bezeichnung", "Login/User-ID", "Passwort", "Ort",
        "Anmerkungen",  "Referenz",  "Einmalcode (otpauth)", "Erzeugt am", "Läuft ab", "Als Anmerkungszeile"};
    // Indexed by the enum value, so the order and count of the captions must follow TCsvTarget.
    return QString::fromUtf8(captions[static_cast<int>(target)]);
}

// Proposes a target for each header column by matching the trimmed, lowercased name against a
// fixed table; unknown names are ignored. Only the first column of a meaning gets it. For example,
// the header "Email","Username","Title" gives UserName, Ignore, Title.
std::vector<TCsvTarget> GuessCsvColumns(const QStringList& header) {
    static const std::pair<const char*, TCsvTarget> names[] = {
        {"group", TCsvTarget::Group},        {"folder", TCsvTarget::Group},
        {"kategorie", TCsvTarget::Group},    {"category", TCsvTarget::Group},
        {"gruppe", TCsvTarget::Group},       {"title", TCsvTarget::Title},
        {"name", TCsvTarget::Title},         {"bezeichnung", TCsvTarget::Title},
        {"titel", TCsvTarget::Title},        {"username", TCsvTarget::UserName},
        {"user", TCsvTarget::UserName},      {"login", TCsvTarget::UserName},
        {"login_username", TCsvTarget::UserName}, {"benutzername", TCsvTarget::UserName},
        {"loginwort", TCsvTarget::UserName}, {"email", TCsvTarget::UserName},
        {"password", TCsvTarget::Password},  {"passwort", TCsvTarget::Password},
        {"kennwort", TCsvTarget::Password},  {"login_password", TCsvTarget::Password},
        {"url", TCsvTarget::URL},            {"ort", TCsvTarget::URL},
        {"website", TCsvTarget::URL},        {"login_uri", TCsvTarget::URL},
        {"notes", TCsvTarget::Notes},        {"note", TCsvTarget::Notes},
        {"notizen", TCsvTarget::Notes},      {"anmerkungen", TCsvTarget::Notes},
        {"comment", TCsvTarget::Notes},      {"referenz", TCsvTarget::Reference},
        {"totp", TCsvTarget::Otp},           {"otp", TCsvTarget::Otp},
        {"login_totp", TCsvTarget::Otp},     {"created", TCsvTarget::Created},
        {"expires", TCsvTarget::Expires},    {"benutzer", TCsvTarget::UserName},
        {"webseite", TCsvTarget::URL},       {"internetadresse", TCsvTarget::URL},
        {"adresse", TCsvTarget::URL},        {"kommentar", TCsvTarget::Notes},
        {"notiz", TCsvTarget::Notes},        {"ablaufdatum", TCsvTarget::Expires},
        {"erzeugt", TCsvTarget::Created},
    };
    std::vector<TCsvTarget> targets;
    for (const QString& column : header) {
        const QString key = column.trimmed().toLower();
        TCsvTarget target = TCsvTarget::Ignore;
        // Each name appears once in the table, so the first match is the only match.
        for (const auto& [name, t] : names)
            if (key == QLatin1String(name)) {
                target = t;
                break;
            }
        // Each field once: a second column of the same meaning is ignored.
        if (target != TCsvTarget::Ignore && std::find(targets.begin(), targets.end(), target) != targets.end())
            target = TCsvTarget::Ignore;
        targets.push_back(target);
    }
    return targets;
}

namespace {

// Tries the day-first formats before ISO 8601, with or without a time. Each format must match the
// whole text, so a day with a time fails the date-only formats and is caught by a later one. An
// empty or unparsable text gives an invalid QDateTime.
QDateTime ParseLooseDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    // A plain ISO date fails the date-time parse, so it is read as a date at midnight.
    if (!d.isValid())
        d = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    return d;
}

} // namespace

// Applies a mapping chosen by the user: mapping.Columns gives the target of each column by index.
// With HeaderRow the first record is skipped and kept to label extra lines. Every remaining record
// becomes an entry, even one with all fields empty; nothing goes to Skipped.
TImportSource ReadMappedCsv(const QByteArray& bytes, const TCsvMapping& mapping) {
    const std::vector<QStringList> records = ReadCsv(bytes, mapping.Options);
    TImportSource source;
    source.Format = QStringLiteral("CSV");
    QStringList header;
    std::size_t first = 0;
    if (mapping.HeaderRow && !records.empty()) {
        header = records[0];
        first = 1;
    }
    source.Entries.reserve(records.size());
    for (std::size_t r = first; r < records.size(); ++r) {
        const QStringList& record = records[r];
        TImportEntry entry;
        // Stops at the shorter of the record and the mapping, so a ragged row is read as far as
        // both reach.
        for (qsizetype k = 0; k < record.size() && k < static_cast<qsizetype>(mapping.Columns.size()); ++k) {
            const QString& v = record[k];
            // When two columns map to the same target, the later column's value wins, except for
            // Extra, which collects lines.
            switch (mapping.Columns[k]) {
            case TCsvTarget::Ignore:
                break;
            case TCsvTarget::Group:
                entry.Group = v;
                break;
            case TCsvTarget::Title:
                entry.Title = v;
                break;
            case TCsvTarget::UserName:
                entry.UserName = v;
                break;
            case TCsvTarget::Password:
                entry.Password = v;
                break;
            case TCsvTarget::URL:
                entry.URL = v;
                break;
            case TCsvTarget::Notes:
                entry.Notes = v;
                break;
            case TCsvTarget::Reference:
                entry.Reference = v;
                break;
            case TCsvTarget::Otp:
                entry.Otp = v;
                break;
            case TCsvTarget::Created:
                entry.Created = ParseLooseDate(v);
                break;
            case TCsvTarget::Expires:
                entry.Expires = ParseLooseDate(v);
                break;
            // Labels the value with the column's header, or with "Spalte n" and a 1-based number
            // when there is none. For example, the third column without a header gives "Spalte 3:
            // value".
            case TCsvTarget::Extra:
                if (!v.isEmpty())
                    entry.Extra << (k < header.size() && !header[k].isEmpty() ? header[k]
                                                                              : QStringLiteral("Spalte %1").arg(k + 1)) +
                                       QStringLiteral(": ") + v;
                break;
            }
        }
        source.Entries.push_back(std::move(entry));
    }
    return source;
}
