/*
 * Plans how a neutral list of import entries is taken into a key file, then applies that plan in
 * one pass. Plan runs from the constructor and again from SetPolicies, and never touches the
 * target. It maps each entry onto six Windows-1252 texts of fixed width, records every loss or
 * refusal as a finding, and matches duplicates against the target by description and login. It
 * also assigns existing or new category numbers. Apply writes the new categories and planned keys
 * only if the target still has the key and category counts seen when planning.
 */
#include "tr_import_plan.h"

#include "tr_codepage.h"
#include "tr_errors.h"

#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <unordered_map>

namespace {

// The order here matches texts[] in Plan. Index 5, the remarks, uses kMaxCountedText as its limit
// and is checked apart from the others.
constexpr int kFieldCount = 6;
const char* const kFieldNames[kFieldCount] = {"Bezeichnung", "Login/User-ID", "Passwort",
                                              "Referenz",    "Ort",           "Anmerkungen"};
constexpr int kFieldWidths[kFieldCount] = {kTextWidth, kTextWidth, kTextWidth, kTextWidth, kUrlWidth,
                                           kMaxCountedText};
constexpr char kEllipsis = '\x85'; // "…" in Windows-1252

QString FieldName(int field) {
    return QString::fromUtf8(kFieldNames[field]);
}

// The distinct characters of a text that Windows-1252 lacks, at most five.
QString ForeignCharacters(const QString& text) {
    QString found;
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80)
            continue;
        char32_t cp = c.unicode();
        qsizetype len = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text[i + 1]);
            len = 2;
        }
        if (UnicodeToAnsiChar(cp) < 0) {
            const QString ch = text.mid(i, len);
            if (!found.contains(ch)) {
                if (++count > 5) {
                    found += QStringLiteral("…");
                    break;
                }
                found += ch;
            }
        }
        // Together with the loop's increment, this steps over the low surrogate of a pair.
        i += len - 1;
    }
    return found;
}

// Text already brought into Windows-1252 (NearestAnsiText), as its bytes.
AnsiString ToAnsiBytes(const QString& text) {
    AnsiString out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const int b = c.unicode() < 0x80 ? c.unicode() : UnicodeToAnsiChar(c.unicode());
        out.push_back(static_cast<char>(b < 0 ? '?' : b));
    }
    return out;
}

// All three line-end styles become CR LF. The first replacement must come first: otherwise CR LF
// would become CR LF LF, and then CR CR LF. "a\rb\r\nc\nd" becomes "a\r\nb\r\nc\r\nd".
QString WithCrLf(const QString& text) {
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t;
}

// Dates as the person's calendar shows them. Asking each QDateTime for its
// local time has the C library look at the system's time zone file again
// for every date (a third of a large import's time); the zone object reads
// it once.
class TLocalCalendar {
public:
    QDateTime Local(const QDateTime& time) const { return time.toTimeZone(FZone); }

    // Day number of the key file (days since 30 December 1899), 0 when the
    // date is unknown; refused is set for a date the file cannot hold.
    double DayNumber(const QDateTime& time, bool& refused) const {
        // refused is reset on every call, so the caller can reuse one flag for several dates.
        refused = false;
        if (!time.isValid())
            return 0;
        const QDate date = Local(time).date();
        // Dates outside the range the file holds are refused and give 0, the same value as an
        // unknown date.
        if (date.year() < 1 || date.year() > 5448 || (date.year() == 5448 && date > QDate(5448, 2, 24))) {
            refused = true;
            return 0;
        }
        // Whole days of the local date are counted; the time of day is dropped.
        return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
    }

private:
    QTimeZone FZone = QTimeZone::systemTimeZone();
};

QString HistoryLine(const TImportHistory& h, const TLocalCalendar& calendar) {
    QString line = h.Password;
    // Dates are added only when Until is known, as "pw (dd.MM.yyyy - dd.MM.yyyy hh:mm:ss)". The
    // From part is left out when From is unknown.
    if (h.Until.isValid()) {
        line += QStringLiteral(" (");
        if (h.From.isValid())
            line += calendar.Local(h.From).toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ");
        line += calendar.Local(h.Until).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + u')';
    }
    // One line per password: a break inside one would split it.
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

// The description is compared without regard to case, while the login is compared exactly; both
// ignore trailing blanks. The zero byte keeps "AB"+"C" apart from "A"+"BC".
std::string DuplicateKey(const AnsiString& description, const AnsiString& login) {
    std::string key = AnsiUpperCase(TrimTrailingBlanks(description));
    key.push_back('\0');
    key += TrimTrailingBlanks(login);
    return key;
}

} // namespace

// Mappable characters are kept. Letters listed in the table get their base letter. Everything else
// is decomposed (NFKD) with combining marks dropped, so ő becomes "o" and the ligature ﬁ becomes
// "fi". Parts that still do not map become '?', and when nothing is left the result is a single
// '?'.
QString NearestAnsiText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t cp = c.unicode();
        qsizetype len = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text[i + 1]);
            len = 2;
        }
        // The low surrogate is consumed here so that it is not read again as a character of its
        // own.
        i += len - 1;
        if (cp < 0x80 || UnicodeToAnsiChar(cp) >= 0) {
            out += c;
            continue;
        }
        // Letters that Unicode does not decompose but that have an obvious base.
        static const QHash<char32_t, char> plain = {
            {U'Ł', 'L'}, {U'ł', 'l'}, {U'Đ', 'D'}, {U'đ', 'd'}, {U'Ħ', 'H'}, {U'ħ', 'h'},
            {U'ı', 'i'}, {U'ŀ', 'l'}, {U'Ŀ', 'L'}, {U'ŧ', 't'}, {U'Ŧ', 'T'}, {U'‐', '-'},
            {U'‑', '-'}, {U'‒', '-'}, {U'−', '-'}, {U'′', '\''}, {U'″', '"'}, {U'\u00A0', ' '}};
        if (const auto it = plain.find(cp); it != plain.end()) {
            out += QLatin1Char(*it);
            continue;
        }
        QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD);
        QString kept;
        for (const char32_t d : decomposed.toUcs4()) {
            if (QChar::isMark(d))
                continue;
            if (d < 0x80 || UnicodeToAnsiChar(d) >= 0)
                kept += QChar(static_cast<char16_t>(d));
            else
                kept += u'?';
        }
        out += kept.isEmpty() ? QStringLiteral("?") : kept;
    }
    return out;
}

TImportPlan::TImportPlan(const TSecretList& target, TImportSource source, TCharPolicy chars,
                         TDuplicatePolicy duplicates)
    : FTarget(target), FSource(std::move(source)), FChars(chars), FDuplicates(duplicates) {
    // The plan is computed at once, so counts and findings are ready as soon as the object exists.
    Plan();
}

void TImportPlan::SetPolicies(TCharPolicy chars, TDuplicatePolicy duplicates) {
    FChars = chars;
    FDuplicates = duplicates;
    // Findings, counts and planned keys all depend on both policies, so everything is planned
    // again from scratch.
    Plan();
}

void TImportPlan::Plan() {
    const TLocalCalendar calendar;
    // Every output is cleared, so Plan can run any number of times with the same result for the
    // same policies.
    FKeys.clear();
    FNewCategories.clear();
    FFindings.clear();
    FAdded = FReplaced = FSkipped = FDuplicateCount = FForeignCount = 0;
    FTargetCount = FTarget.Count();
    FTargetCategories = static_cast<int>(FTarget.Categories().size());

    // Numbers start at 1 in the target's order. New categories are added to this map as they are
    // planned, so a later entry with the same name, in any case, reuses them.
    std::unordered_map<std::string, int> categories; // upper-cased name -> 1-based number
    for (int k = 0; k < FTargetCategories; ++k)
        categories.emplace(AnsiUpperCase(FTarget.Categories()[k]), k + 1);
    std::unordered_map<std::string, int> existing; // description and login -> index
    {
        TSecretReader reader(FTarget);
        existing.reserve(static_cast<std::size_t>(FTargetCount));
        for (int k = 0; k < FTargetCount; ++k) {
            const TSecret& key = *FTarget.Items(k);
            // emplace keeps the first index when the target already holds equal keys, so Replace
            // overwrites the earliest of them.
            existing.emplace(DuplicateKey(reader.Text(key, TSecretField::Description),
                                          reader.Text(key, TSecretField::Login)),
                             k);
        }
    }

    FKeys.reserve(FSource.Entries.size());
    for (std::size_t i = 0; i < FSource.Entries.size(); ++i) {
        const TImportEntry& e = FSource.Entries[i];
        const int index = static_cast<int>(i);
        auto finding = [&](TImportFinding::Kind kind, const QString& field, const QString& reason) {
            FFindings.push_back({kind, index, e.Title, field, reason});
        };

        // The remarks are the notes, then the extra lines, then the otp URI, joined with LF.
        QString remarks = e.Notes;
        QStringList lines = e.Extra;
        if (!e.Otp.isEmpty())
            lines << e.Otp;
        if (!lines.isEmpty())
            remarks += (remarks.isEmpty() ? QString() : QStringLiteral("\n")) + lines.join(u'\n');
        QString texts[kFieldCount] = {e.Title, e.UserName, e.Password, e.Reference, e.URL, remarks};
        QStringList history;
        for (const TImportHistory& h : e.History)
            history << HistoryLine(h, calendar);

        // Characters the key file cannot hold: named field by field.
        bool foreign = false;
        auto checkChars = [&](const QString& text, const QString& field) {
            const QString bad = ForeignCharacters(text);
            if (bad.isEmpty())
                return;
            foreign = true;
            finding(TImportFinding::Characters, field,
                    FChars == TCharPolicy::Replace
                        ? QStringLiteral("„%1“ gibt es in der Schlüsseldatei nicht: wird zu „%2“")
                              .arg(bad, NearestAnsiText(bad))
                        : QStringLiteral("„%1“ gibt es in der Schlüsseldatei nicht: Eintrag wird übersprungen")
                              .arg(bad));
        };
        // Every field is checked before any decision is taken, so the Skip policy still reports
        // each foreign field of the entry.
        for (int f = 0; f < kFieldCount; ++f)
            checkChars(texts[f], FieldName(f));
        checkChars(e.Group, QStringLiteral("Kategorie"));
        for (const QString& line : history)
            checkChars(line, QStringLiteral("Historie"));
        if (foreign) {
            ++FForeignCount;
            if (FChars == TCharPolicy::Skip) {
                ++FSkipped;
                continue;
            }
        }

        TPlannedKey key;
        QStringList overflow;
        for (int f = 0; f < kFieldCount - 1; ++f) {
            // Once any field is foreign, every field goes through NearestAnsiText; fields that are
            // already mappable pass through unchanged.
            AnsiString value = ToAnsiBytes(foreign ? NearestAnsiText(texts[f]) : texts[f]);
            // The width is measured in bytes after conversion. The overflow note keeps the
            // original, unconverted text.
            if (static_cast<int>(value.size()) > kFieldWidths[f]) {
                finding(TImportFinding::Truncated, FieldName(f),
                        QStringLiteral("länger als %1 Zeichen: gekürzt, der volle Wert steht in den Anmerkungen")
                            .arg(kFieldWidths[f]));
                overflow << FieldName(f) + QStringLiteral(" (vollständig): ") + texts[f];
                value.resize(static_cast<std::size_t>(kFieldWidths[f]));
            }
            key.Texts[f] = std::move(value);
        }
        // Duplicates and the key limit decide before the category is planned:
        // a key that is not taken over creates no category.
        if (const auto it = existing.find(DuplicateKey(key.Texts[0], key.Texts[1])); it != existing.end()) {
            ++FDuplicateCount;
            // The array is indexed by the policy's numeric value, so its order must follow the
            // enum's declaration.
            static const char* const what[] = {"wird übersprungen", "wird zusätzlich angelegt",
                                               "ersetzt den vorhandenen Schlüssel"};
            finding(TImportFinding::Duplicate, QString(),
                    QStringLiteral("Ein Schlüssel mit dieser Bezeichnung und diesem Login ist schon da: ") +
                        QString::fromUtf8(what[static_cast<int>(FDuplicates)]));
            if (FDuplicates == TDuplicatePolicy::Skip) {
                ++FSkipped;
                continue;
            }
            if (FDuplicates == TDuplicatePolicy::Replace)
                key.Replaces = it->second;
        }
        // The limit counts the existing keys plus those added so far; a replacement does not add
        // to the count.
        if (key.Replaces < 0 && FTargetCount + FAdded >= kMaxListCount) {
            finding(TImportFinding::KeyLimit, QString(),
                    QStringLiteral("%1 Schlüssel erreicht: wird nicht übernommen").arg(kMaxListCount));
            ++FSkipped;
            continue;
        }
        // The full values of cut fields go into the remarks only after the skip decisions, so a
        // skipped key costs nothing.
        if (!overflow.isEmpty())
            texts[5] += (texts[5].isEmpty() ? QString() : QStringLiteral("\n")) + overflow.join(u'\n');
        // The line breaks become CR LF before the length check, so each break counts as two bytes.
        AnsiString remarksAnsi = ToAnsiBytes(WithCrLf(foreign ? NearestAnsiText(texts[5]) : texts[5]));
        if (remarksAnsi.size() > static_cast<std::size_t>(kMaxCountedText)) {
            finding(TImportFinding::Truncated, FieldName(5),
                    QStringLiteral("%1 Bytes: nach %2 Bytes abgeschnitten")
                        .arg(remarksAnsi.size())
                        .arg(kMaxCountedText));
            remarksAnsi.resize(static_cast<std::size_t>(kMaxCountedText));
        }
        key.Texts[5] = std::move(remarksAnsi);

        std::size_t historyBytes = 0;
        for (const QString& line : history) {
            key.History.push_back(ToAnsiBytes(foreign ? NearestAnsiText(line) : line));
            // Each line is counted with two extra bytes. Example: lines of 40, 30 and 20 bytes
            // against a 70-byte limit total 96; dropping the oldest leaves 54, so dropped is 1.
            historyBytes += key.History.back().size() + 2;
        }
        if (historyBytes > static_cast<std::size_t>(kMaxCountedText)) {
            std::size_t dropped = 0;
            while (!key.History.empty() && historyBytes > static_cast<std::size_t>(kMaxCountedText)) {
                historyBytes -= key.History.front().size() + 2;
                key.History.erase(key.History.begin());
                ++dropped;
            }
            finding(TImportFinding::Truncated, QStringLiteral("Historie"),
                    QStringLiteral("länger als %1 Bytes: die %2 ältesten Passwörter fallen weg")
                        .arg(kMaxCountedText)
                        .arg(dropped));
        }

        bool refused = false;
        // DayNumber resets refused, so the same flag is reused for both dates.
        key.Created = calendar.DayNumber(e.Created, refused);
        if (refused)
            finding(TImportFinding::Date, QStringLiteral("Erzeugt am"),
                    QStringLiteral("Datum außerhalb des Bereichs der Schlüsseldatei: bleibt leer"));
        key.Expires = calendar.DayNumber(e.Expires, refused);
        if (refused)
            finding(TImportFinding::Date, QStringLiteral("Läuft ab"),
                    QStringLiteral("Datum außerhalb des Bereichs der Schlüsseldatei: bleibt leer"));

        if (!e.Group.isEmpty()) {
            AnsiString name = ToAnsiBytes(foreign ? NearestAnsiText(e.Group) : e.Group);
            if (static_cast<int>(name.size()) > kTextWidth) {
                // A name that is too long is cut to exactly kTextWidth bytes, the last of them the
                // ellipsis byte.
                name.resize(kTextWidth - 1);
                name.push_back(kEllipsis);
                finding(TImportFinding::Category, QStringLiteral("Kategorie"),
                        QStringLiteral("„%1“ ist länger als %2 Zeichen: wird zu „%3“")
                            .arg(e.Group)
                            .arg(kTextWidth)
                            .arg(QString::fromStdString(AnsiToUtf8(name))));
            }
            const std::string upper = AnsiUpperCase(name);
            if (const auto it = categories.find(upper); it != categories.end()) {
                key.Category = it->second;
            } else if (FTargetCategories + static_cast<int>(FNewCategories.size()) >= kMaxCategories) {
                finding(TImportFinding::CategoryLimit, QStringLiteral("Kategorie"),
                        QStringLiteral("%1 Kategorien erreicht: „%2“ wird nicht angelegt, der Schlüssel bleibt "
                                       "ohne Kategorie")
                            .arg(kMaxCategories)
                            .arg(QString::fromStdString(AnsiToUtf8(name))));
            } else {
                FNewCategories.push_back(name);
                // The number equals the existing count plus the position in the new list, which is
                // where Apply appends the name.
                key.Category = FTargetCategories + static_cast<int>(FNewCategories.size());
                categories.emplace(upper, key.Category);
            }
        }

        if (key.Replaces >= 0)
            ++FReplaced;
        else
            ++FAdded;
        FKeys.push_back(std::move(key));
    }
}

std::vector<int> TImportPlan::ReplacedKeys() const {
    // These are the target indexes the plan overwrites, in the order of the planned keys.
    std::vector<int> replaced;
    for (const TPlannedKey& planned : FKeys)
        if (planned.Replaces >= 0)
            replaced.push_back(planned.Replaces);
    return replaced;
}

void TImportPlan::Apply(TSecretList& target) const {
    // The plan is applied only to the very object it was planned for, and only while its key and
    // category counts are unchanged.
    if (&target != &FTarget || target.Count() != FTargetCount ||
        static_cast<int>(target.Categories().size()) != FTargetCategories)
        throw ELimitError("Die Schlüsseldatei hat sich seit der Vorschau geändert.");
    // One change notice for the whole import, not one per key.
    auto onChange = std::move(target.OnChange);
    // OnChange is restored on both paths. SetModified runs on both too, since a failed import may
    // already have changed the target.
    target.OnChange = nullptr;
    try {
        // Categories are appended first, so the numbers planned as existing count plus position
        // are valid when keys receive them.
        for (const AnsiString& name : FNewCategories)
            target.Categories().push_back(name);
        // One scrambling mask for the whole import: the setters would
        // unscramble the master key again for every field of every key. The
        // held values are what the setters store (fitted to the field's
        // width, dates packed, scrambled).
        TScrambleMask mask(target.MasterPassword());
        for (const TPlannedKey& planned : FKeys) {
            // The held array follows the TSecretField order, which differs from the plan's order:
            // the remarks (Texts[5]) come before the URL (Texts[4]).
            const std::array<AnsiString, kSecretFieldCount> held = {
                mask(FitText(planned.Texts[0], kTextWidth)), mask(FitText(planned.Texts[1], kTextWidth)),
                mask(FitText(planned.Texts[2], kTextWidth)), mask(FitText(planned.Texts[3], kTextWidth)),
                mask(planned.Texts[5]),                      mask(FitText(planned.Texts[4], kUrlWidth)),
                mask(PackDate(planned.Created)),             mask(PackDate(planned.Expires))};
            TSecret* key;
            std::unique_ptr<TSecret> fresh;
            if (planned.Replaces >= 0) {
                key = target.Items(planned.Replaces);
                // A replacement overwrites every field of the existing key in place.
                for (int f = 0; f < kSecretFieldCount; ++f)
                    key->SetHeld(static_cast<TSecretField>(f), held[f]);
            } else {
                std::array<std::string_view, kSecretFieldCount> views;
                for (int f = 0; f < kSecretFieldCount; ++f)
                    views[f] = held[f];
                // The views point into held, which lives through this iteration, so construction
                // reads valid data.
                fresh = std::make_unique<TSecret>(&target, views);
                key = fresh.get();
            }
            key->History = planned.History;
            key->SetCategory(static_cast<unsigned char>(planned.Category));
            // A new key is added to the target only after its history and category are set.
            if (fresh)
                target.Add(std::move(fresh));
        }
    } catch (...) {
        target.OnChange = std::move(onChange);
        target.SetModified(true);
        throw;
    }
    target.OnChange = std::move(onChange);
    target.SetModified(true);
}
