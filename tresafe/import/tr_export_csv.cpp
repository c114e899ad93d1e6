/*
 * Builds the CSV export in memory. ExportKeysToCsv writes a header record and one record per key
 * through AppendCsvRecord, moving the otpauth line out of the remarks into its own column and the
 * reference number into the notes. ExportKeysToCsvFile narrows the target file's mode before the
 * atomic write. It wipes the text and the encoded bytes afterwards, also when the write throws.
 */
#include "tr_export_csv.h"

#include "tr_atomicfile.h"
#include "tr_codepage.h"
#include "tr_import_csv.h"
#include "tr_wipe.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <sys/stat.h>

namespace {

QString FromAnsi(const AnsiString& text) {
    return QString::fromStdString(AnsiToUtf8(text));
}

// A day of the key file as the layout's time stamp: local midnight of that
// day in UTC, so a reader in the same time zone gets the same day back.
QString DayStamp(double day) {
    // Zero or a negative day counts as no date and gives an empty column.
    if (day <= 0)
        return QString();
    // Days count from 1899-12-30, so day 2 is 1900-01-01; the cast drops any fraction of a day.
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(day));
    // Midnight is taken as local time and then converted. In a zone one hour ahead of UTC it
    // becomes 23:00 UTC of the day before.
    return QDateTime(date, QTime(0, 0)).toUTC().toString(Qt::ISODate);
}

} // namespace

// Takes only the first matching line and returns it trimmed; later otpauth lines stay in rest.
// Without a match, rest gets the remarks unchanged and the result is empty.
QString OtpLineOf(const QString& remarks, QString* rest) {
    const QStringList lines = remarks.split(u'\n');
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString line = lines[k].trimmed();
        if (line.startsWith(u"otpauth://", Qt::CaseInsensitive)) {
            if (rest) {
                // Removes the line by index from the untrimmed list, so the other lines keep their
                // spacing.
                QStringList others = lines;
                others.removeAt(k);
                *rest = others.join(u'\n');
            }
            return line;
        }
    }
    if (rest)
        *rest = remarks;
    return QString();
}

QByteArray ExportKeysToCsv(const TSecretList& keys) {
    QString out;
    AppendCsvRecord(out, {"Group", "Title", "Username", "Password", "URL", "Notes", "TOTP", "Icon",
                          "Last Modified", "Created"});
    TSecretReader reader(keys);
    const std::vector<AnsiString>& categories = keys.Categories();
    for (int k = 0; k < keys.Count(); ++k) {
        const TSecret& key = *keys.Items(k);
        // Every group sits below Root. A category number outside 1..number of categories leaves
        // the key in Root itself.
        QString group = QStringLiteral("Root");
        const int category = key.Category();
        if (category >= 1 && category <= static_cast<int>(categories.size()))
            group += u'/' + FromAnsi(categories[category - 1]);
        QString remarks = FromAnsi(reader.Text(key, TSecretField::Remarks));
        // CRLF is normalised first, so the split on \n in OtpLineOf leaves no \r at the line ends.
        remarks.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString notes;
        const QString otp = OtpLineOf(remarks, &notes);
        const QString reference = FromAnsi(reader.Text(key, TSecretField::Reference));
        if (!reference.isEmpty())
            notes += (notes.isEmpty() ? QString() : QStringLiteral("\n")) + QLatin1String(kReferenceLine) +
                     reference;
        // The record has no modification date, so the creation day fills both date columns.
        const QString created = DayStamp(reader.Date(key, TSecretField::CreationDate));
        AppendCsvRecord(out, {group, FromAnsi(reader.Text(key, TSecretField::Description)),
                              FromAnsi(reader.Text(key, TSecretField::Login)),
                              FromAnsi(reader.Text(key, TSecretField::Password)),
                              FromAnsi(reader.Text(key, TSecretField::URL)), notes, otp, QStringLiteral("0"),
                              created, created});
    }
    QByteArray bytes = out.toUtf8();
    // The text held passwords: leave no copy of it behind.
    WipeMemory(out.data(), std::size_t(out.size()) * sizeof(QChar));
    return bytes;
}

void ExportKeysToCsvFile(const TSecretList& keys, const QString& fileName) {
    const std::string path = QFile::encodeName(fileName).toStdString();
    // The atomic writer keeps the bits of a file it replaces: narrow them
    // first, so the passwords are never readable by others, not even briefly.
    struct stat st {};
    // Only an existing regular file is narrowed; a new file gets its mode from the writer.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    QByteArray bytes = ExportKeysToCsv(keys);
    try {
        WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (...) {
        WipeMemory(bytes.data(), std::size_t(bytes.size()));
        throw;
    }
    WipeMemory(bytes.data(), std::size_t(bytes.size()));
}
