// Comma-separated text as RFC 4180 defines it, read and written exactly:
// fields in double quotes may hold separators, quotes (doubled) and line
// breaks; a quote anywhere else is an error, not something to guess around.
// The reader also takes a byte-order mark, lines ended by LF alone, and other
// separators, quotes and encodings, since exporters differ in all three.
#pragma once

#include "tr_import_entry.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

enum class TCsvEncoding { Utf8, Windows1252 };

struct TCsvOptions {
    QChar Separator = u',';
    QChar Quote = u'"'; // QChar() for none: every character is literal
    TCsvEncoding Encoding = TCsvEncoding::Utf8;
};

// The separator, quote and encoding a file most likely uses: UTF-8 with a
// byte-order mark or when every byte sequence is valid UTF-8, Windows-1252
// otherwise; the separator whose count is the same and highest in the first
// lines.
TCsvOptions DetectCsvOptions(const QByteArray& bytes);

// The bytes as text in the given encoding, without a byte-order mark.
// EImportError with line and column at the first byte that is no UTF-8.
QString DecodeCsvText(const QByteArray& bytes, TCsvEncoding encoding);

// Every record of the file, each a list of its fields. Lines that hold
// nothing are left out. EImportError with line and column for a quote left
// open, a character after a closing quote, or a quote inside an unquoted field.
// maxRecords > 0 stops after that many records (the column assignment step
// shows the first ones only).
std::vector<QStringList> ReadCsv(const QByteArray& bytes, const TCsvOptions& options, int maxRecords = 0);
std::vector<QStringList> ReadCsvText(const QString& text, const TCsvOptions& options, int maxRecords = 0);

// One record as RFC 4180 writes it: every field in double quotes, inner
// quotes doubled, fields separated by commas, ended by CR LF.
void AppendCsvRecord(QString& out, const QStringList& fields);

// The fields of a record by the column titles of the file's first record;
// a title the file lacks, or a short record, gives an empty field.
class TCsvColumns {
public:
    explicit TCsvColumns(const QStringList& titles) {
        for (qsizetype k = 0; k < titles.size(); ++k)
            FAt.insert(titles[k], static_cast<int>(k));
    }
    QString Field(const QStringList& record, const char* title) const {
        const int k = FAt.value(QLatin1String(title), -1);
        return k >= 0 && k < record.size() ? record[k] : QString();
    }

private:
    QHash<QString, int> FAt;
};
