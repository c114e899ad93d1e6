/*
 * Turns the raw bytes of a CSV file into records of fields, and writes records back in RFC 4180
 * form. DecodeCsvText converts the bytes or validates them as UTF-8, and raises EImportError with
 * the line and column of the first bad byte. DetectCsvOptions guesses the encoding, separator and
 * quote from the head of the file. ReadCsvText walks the decoded text one field at a time and
 * tracks the line and column for its own errors. ReadCsv joins decoding and reading, and when only
 * the first records are wanted it tries a cut-down head before falling back to the whole file.
 */
#include "tr_import_csv.h"

#include "tr_codepage.h"

#include <algorithm>
#include <array>

EImportError::EImportError(const QString& message, qint64 line, qint64 column)
    : std::runtime_error(message.toStdString()), FMessage(message), FLine(line), FColumn(column) {}

// The place is added only as far as it is known. A line of 0 or less gives the bare message, a
// line without a column gives "Zeile 3: …", and a line with a column names both.
QString EImportError::Text() const {
    if (FLine <= 0)
        return FMessage;
    if (FColumn <= 0)
        return QStringLiteral("Zeile %1: %2").arg(FLine).arg(FMessage);
    return QStringLiteral("Zeile %1, Spalte %2: %3").arg(FLine).arg(FColumn).arg(FMessage);
}

namespace {

bool HasBom(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF");
}

// Offset of the first byte that does not belong to a valid UTF-8 sequence, or
// -1. Overlong forms, surrogates and code points past U+10FFFF count as invalid.
qsizetype FirstInvalidUtf8(const QByteArray& bytes) {
    // The bytes are read as unsigned char so that comparisons against 0x80 and above work whether
    // char is signed or not.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // Lead bytes 0xC0 and 0xC1 fall to the else branch because they could only start overlong
        // two-byte forms. So do stray continuation bytes (0x80–0xBF) and bytes from 0xF5 upward.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end of the buffer is reported at its lead byte.
        if (i + len > n)
            return i;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            // Each continuation byte adds six bits. For example, C3 A9 gives cp = 0x03, then (0x03
            // << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Two-byte forms need no range test, since a lead byte of at least 0xC2 already gives cp ≥
        // 0x80. Three-byte values below 0x800 are overlong, and 0xD800–0xDFFF are surrogates.
        // Four-byte values below 0x10000 are overlong, and values past 0x10FFFF are out of range.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return i;
        i += len;
    }
    return -1;
}

// Line and column (1-based, columns in characters) of a byte offset.
void PlaceOfByte(const QByteArray& bytes, qsizetype offset, qint64& line, qint64& column) {
    line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        // Only LF counts as a line break here.
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // The bytes before the offset are valid UTF-8 because the offset is the first invalid byte, so
    // decoding them gives the column in characters. For example, a line starting C3 A4 with the
    // bad byte at offset 2 decodes to one character, which gives column 2.
    column = QString::fromUtf8(bytes.constData() + lineStart, offset - lineStart).size() + 1;
}

} // namespace

QString DecodeCsvText(const QByteArray& bytes, TCsvEncoding encoding) {
    if (encoding == TCsvEncoding::Windows1252) {
        // Every byte maps to exactly one UTF-16 unit, so the string is sized up front and filled
        // directly with no validation step.
        QString text(bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out[i] = QChar(static_cast<char16_t>(AnsiCharToUnicode(static_cast<unsigned char>(bytes[i]))));
        return text;
    }
    // The text is validated before decoding because QString::fromUtf8 would quietly substitute
    // replacement characters instead of failing.
    const qsizetype bad = FirstInvalidUtf8(bytes);
    if (bad >= 0) {
        qint64 line, column;
        PlaceOfByte(bytes, bad, line, column);
        throw EImportError(QStringLiteral("Die Datei ist nicht gültig UTF-8-codiert. Wählen Sie eine andere "
                                          "Zeichencodierung."),
                           line, column);
    }
    // The byte-order mark is itself valid UTF-8, so it passes the check above and is dropped here
    // by skipping its three bytes.
    return HasBom(bytes) ? QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3) : QString::fromUtf8(bytes);
}

TCsvOptions DetectCsvOptions(const QByteArray& bytes) {
    TCsvOptions options;
    // Pure ASCII validates and so counts as UTF-8. The validity test runs over the whole buffer,
    // not just the scanned head.
    options.Encoding = HasBom(bytes) || FirstInvalidUtf8(bytes) < 0 ? TCsvEncoding::Utf8 : TCsvEncoding::Windows1252;
    // Count each candidate per line over the first lines, outside quotes. The
    // right separator appears equally often on every line (a quoted line break
    // spoils that only for the records that hold one).
    const std::array<char, 4> candidates = {',', ';', '\t', '|'};
    // counts[k] holds one finished per-line count of candidate k for each line; current[k] is the
    // running count on the line in progress.
    std::array<std::vector<int>, 4> counts;
    std::array<int, 4> current{};
    bool quoted = false;
    int lines = 0;
    bool anyQuote = false, anyApostrophe = false;
    // The scan stops after 20 line ends or 64 KiB, whichever comes first.
    for (qsizetype i = 0; i < bytes.size() && i < 65536 && lines < 20; ++i) {
        const char c = bytes[i];
        // A doubled quote toggles twice, so an escaped quote inside a field leaves the state
        // unchanged. Apostrophes never toggle; they are only noted.
        if (c == '"') {
            quoted = !quoted;
            anyQuote = true;
        } else if (c == '\'') {
            anyApostrophe = true;
        } else if (!quoted && c == '\n') {
            for (std::size_t k = 0; k < candidates.size(); ++k) {
                counts[k].push_back(current[k]);
                current[k] = 0;
            }
            ++lines;
        } else if (!quoted) {
            for (std::size_t k = 0; k < candidates.size(); ++k)
                if (c == candidates[k])
                    ++current[k];
        }
    }
    // An unterminated last line counts only if it holds the candidate, so a trailing empty
    // fragment does not spoil consistency.
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (current[k] > 0)
            counts[k].push_back(current[k]);
    int bestScore = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        // A candidate missing from the first line is never chosen. If no candidate qualifies, the
        // separator stays the default comma.
        if (counts[k].empty() || counts[k][0] == 0)
            continue;
        int same = 0;
        for (int n : counts[k])
            if (n == counts[k][0])
                ++same;
        // Consistency first, then how many fields a line gets.
        const int score = same * 1000 + counts[k][0];
        // Because the comparison is strict, a tie goes to the earlier candidate, in the order
        // comma, semicolon, tab, pipe.
        if (score > bestScore) {
            bestScore = score;
            options.Separator = QChar(candidates[k]);
        }
    }
    // The apostrophe becomes the quote only when the sample holds no double quote, holds an
    // apostrophe, and the file starts with one.
    if (!anyQuote && anyApostrophe && bytes.startsWith('\''))
        options.Quote = u'\'';
    return options;
}

std::vector<QStringList> ReadCsvText(const QString& text, const TCsvOptions& options, int maxRecords) {
    std::vector<QStringList> records;
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    const QChar sep = options.Separator;
    const QChar quote = options.Quote;
    // A null quote turns quoting off, so every quote character becomes plain data.
    const bool quoting = !quote.isNull();
    qsizetype i = 0;
    qint64 line = 1;
    qsizetype lineStart = 0;
    // lineStart is kept at the first index of the current physical line, including lines opened
    // inside quoted fields, so columns count from there.
    auto columnOf = [&](qsizetype at) { return static_cast<qint64>(at - lineStart + 1); };
    QStringList record;
    // Records have as many fields as the first one, usually: no regrowing.
    qsizetype fieldsPerRecord = 8;
    record.reserve(fieldsPerRecord);
    // A line with no characters gives one empty field and is dropped. A lone separator or an empty
    // quoted field ("") marks the record as kept.
    bool recordHasContent = false;
    // The test uses <= so that a text ending in a separator still gets its final empty field; at i
    // == n the unquoted branch yields "".
    while (i <= n) {
        // One field starts at i.
        QString field;
        if (quoting && i < n && s[i] == quote) {
            // The opening place is kept so that an unclosed quote is reported where it opened, not
            // at the end of the text.
            const qint64 openLine = line, openColumn = columnOf(i);
            ++i;
            qsizetype runStart = i;
            for (;;) {
                if (i >= n)
                    throw EImportError(QStringLiteral("Ein Feld in Anführungszeichen wird nicht geschlossen."),
                                       openLine, openColumn);
                const QChar c = s[i];
                if (c == quote) {
                    // Text is copied in runs between quotes. A doubled quote flushes the run, adds
                    // one quote and starts a new run, so "a""b" becomes a"b.
                    field.append(s + runStart, i - runStart);
                    if (i + 1 < n && s[i + 1] == quote) {
                        field.append(quote);
                        i += 2;
                        runStart = i;
                        continue;
                    }
                    ++i;
                    break;
                }
                // Inside a quoted field, CR LF advances the line once (at its LF), and a lone CR
                // advances it by itself.
                if (c == u'\n') {
                    ++line;
                    lineStart = i + 1;
                } else if (c == u'\r' && !(i + 1 < n && s[i + 1] == u'\n')) {
                    ++line;
                    lineStart = i + 1;
                }
                ++i;
            }
            // After a closing quote only a separator, a line break or the end may follow; "ab"c
            // raises an error at c.
            if (i < n && s[i] != sep && s[i] != u'\r' && s[i] != u'\n')
                throw EImportError(QStringLiteral("Nach dem schließenden Anführungszeichen folgt weder ein "
                                                  "Trennzeichen noch ein Zeilenende."),
                                   line, columnOf(i));
            recordHasContent = true;
        } else {
            const qsizetype start = i;
            while (i < n && s[i] != sep && s[i] != u'\r' && s[i] != u'\n') {
                if (quoting && s[i] == quote)
                    throw EImportError(QStringLiteral("Ein Anführungszeichen steht mitten in einem Feld ohne "
                                                      "Anführungszeichen."),
                                       line, columnOf(i));
                ++i;
            }
            field = QString(s + start, i - start);
            if (i > start)
                recordHasContent = true;
        }
        record.append(field);
        // A separator means another field follows in the same record, even an empty one, so "a,"
        // yields two fields.
        if (i < n && s[i] == sep) {
            recordHasContent = true;
            ++i;
            continue;
        }
        // End of the record: a line break or the end of the text.
        fieldsPerRecord = std::max(fieldsPerRecord, record.size());
        if (recordHasContent)
            records.push_back(std::move(record));
        record = QStringList();
        record.reserve(fieldsPerRecord);
        recordHasContent = false;
        // Only kept records count toward maxRecords; dropped blank lines do not.
        if (maxRecords > 0 && static_cast<int>(records.size()) >= maxRecords)
            break;
        if (i >= n)
            break;
        // CR LF is consumed as one break; a lone CR or LF is consumed as one character.
        if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        ++i;
        ++line;
        lineStart = i;
        // The loop stops here so that a trailing line break does not produce an empty trailing
        // field.
        if (i == n)
            break;
    }
    return records;
}

std::vector<QStringList> ReadCsv(const QByteArray& bytes, const TCsvOptions& options, int maxRecords) {
    if (maxRecords > 0) {
        // The first records only: decode no more than a generous head of the
        // file, cut at a line end so no character is split.
        const qsizetype limit = 256 * 1024;
        // Only files over 256 KiB are cut. lastIndexOf searches backward from the limit, and a cut
        // at 0 (or no LF at all) leaves nothing to read.
        if (bytes.size() > limit) {
            qsizetype cut = bytes.lastIndexOf('\n', limit);
            if (cut > 0) {
                QByteArray head = bytes.left(cut + 1);
                // Any EImportError from the head, whether from decoding or parsing, falls through
                // to the full read, which reports its own places.
                try {
                    return ReadCsvText(DecodeCsvText(head, options.Encoding), options, maxRecords);
                } catch (const EImportError&) {
                    // A quoted field may run past the cut: read the whole file.
                }
            }
        }
    }
    return ReadCsvText(DecodeCsvText(bytes, options.Encoding), options, maxRecords);
}

// Every field is quoted, even an empty one, and the separator is always a comma whatever
// TCsvOptions was read with. An empty list yields just CR LF, and a"b is written as "a""b".
void AppendCsvRecord(QString& out, const QStringList& fields) {
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (k > 0)
            out += u',';
        out += u'"';
        const QString& f = fields[k];
        if (f.contains(u'"')) {
            QString doubled = f;
            doubled.replace(u'"', QStringLiteral("\"\""));
            out += doubled;
        } else {
            out += f;
        }
        out += u'"';
    }
    out += QStringLiteral("\r\n");
}
