/*
 * Implements a line edit whose edit style limits and shapes typed input (dates, times, numbers
 * with a currency or measurement unit, hex, address text or free text), plus the locale-derived
 * format settings and date conversions it relies on. The settings live in one process-wide
 * optional that FormatSettings fills from the system locale on first use unless SetFormatSettings
 * ran first. In the non-text styles, keys and input-method commits go through TypeChar, and
 * pastes, middle clicks and drops through InsertFromText. Date and time typing goes through
 * TypeIntoMask, which adds separators and leading zeros. Numbers carry the field's decimals and
 * unit, with the unit painted into a reserved right margin.
 */
#include "tl_ctrls.h"

#include "tl_utils.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionFrame>
#include <cmath>
#include <optional>

namespace {

// A function-local static, created on first call and empty until FormatSettings or
// SetFormatSettings fills it.
std::optional<TtvFormatSettings>& Settings() {
    static std::optional<TtvFormatSettings> settings;
    return settings;
}

bool IsDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

bool IsDateStyle(TtvEditStyle style) {
    return style == tveDate || style == tveAnnualDate;
}

bool IsMaskStyle(TtvEditStyle style) {
    return IsDateStyle(style) || style == tveTime;
}

// The characters a style takes from the keyboard (separators already converted).
bool InCharSet(TtvEditStyle style, QChar ch, const TtvFormatSettings& fs) {
    switch (style) {
    case tveText:
        return true;
    case tveDate:
    case tveAnnualDate:
        return IsDigit(ch) || ch == fs.DateSeparator;
    case tveTime:
        return IsDigit(ch) || ch == fs.TimeSeparator;
    case tveInteger:
    case tveDigits:
        return IsDigit(ch);
    case tveFloat:
    case tveCurrency:
    case tveMeasurement:
        return IsDigit(ch) || ch == fs.DecimalSeparator;
    case tveEMail:
    case tveURL:
        // Only ASCII letters, digits, dot, at sign and underscore pass; any other character is
        // refused.
        return ch == u'.' || IsDigit(ch) || ch == u'@' || ch == u'_' || (ch >= u'A' && ch <= u'Z') ||
               (ch >= u'a' && ch <= u'z');
    case tveHex:
        return IsDigit(ch) || (ch >= u'A' && ch <= u'F') || (ch >= u'a' && ch <= u'f');
    case tveIPv4:
    case tveIPv6:
        return ch == u'.' || IsDigit(ch);
    }
    // Reached only for a style value outside the listed ones.
    return false;
}

// The field's date format in Qt's notation (ours uses "n" for minutes).
QString QtFormat(const QString& format) {
    QString result = format;
    // Example: "hh:nn" becomes "HH:mm", a 24-hour Qt format; upper-case "M" for months is
    // untouched, since only lower-case n and h change.
    result.replace(u'n', u'm').replace(u'h', u'H');
    return result;
}

QString Expand(QString format, QChar letter, int width) {
    // Widens a run of one letter to the given width ("d" -> "dd", "yy" -> "yyyy").
    const qsizetype at = format.indexOf(letter);
    // Only the first run of the letter is looked at; a run already at least as wide, like "MMM",
    // stays as it is.
    if (at < 0)
        return format;
    qsizetype end = at;
    while (end < format.size() && format[end] == letter)
        ++end;
    if (end - at < width)
        format.replace(at, end - at, QString(width, letter));
    return format;
}

// The text after one typed character, and the caret position that follows it.
struct TMaskTyping {
    QString Text;
    int Caret;
};

// One character typed into a date or time field at the caret (0-based, with
// the selection of selLength characters from there replaced); nothing when
// the character is refused. The field puts the separators in itself, so a
// separator typed where one already stands just steps over it, and one typed
// after a single digit completes the part with a leading zero.
std::optional<TMaskTyping> TypeIntoMask(const QString& text, int caret, int selLength, QChar ch,
                                        const QString& mask, QChar sep, bool time) {
    // 1-based positions as the mask is read; anything outside gives no letter.
    auto maskAt = [&](int pos) { return pos >= 1 && pos <= mask.size() ? mask[pos - 1].toUpper() : QChar(); };
    // Example with mask "dd.MM.yyyy" and separator ".": typing 1 then 5 into an empty field gives
    // "1" and then "15." with the caret at 3, the separator appended because the day is full.
    int p = caret;
    QString n = text;
    n.remove(p, selLength);
    // Typing "." right after that "15." lands here with n[p - 1] a separator, so nothing changes
    // but the call succeeds.
    if (ch == sep && selLength == 0) {
        // The separator the field added itself (or one typed over in the middle).
        if (p < n.size() && n[p] == sep && maskAt(p + 1) == sep)
            return TMaskTyping{n, p + 1};
        if (p > 0 && n[p - 1] == sep)
            return TMaskTyping{n, p};
    }
    n.insert(p, ch);
    // A character beyond the mask's length is refused.
    if (n.size() > mask.size())
        return std::nullopt;
    // "1" plus "." gives "01." with caret 3, because b equals a and a zero goes before the digit;
    // "." into an empty field gives "01." for a date and "00:" for a time; "0." in a date field is
    // refused, as a day or month of 00 cannot be completed.
    if (ch == sep && maskAt(p + 1) != sep) {
        const QChar a = maskAt(p + 1);
        const QChar b = maskAt(p);
        const bool part = time ? (a == u'H' || a == u'N') : (a == u'D' || a == u'M');
        if (part) {
            if (b == a) {
                if (!time && n[p - 1] == u'0')
                    return std::nullopt;
                n.insert(p - 1, u'0');
                p += 1;
            } else {
                n.insert(p, time ? QStringLiteral("00") : QStringLiteral("01"));
                p += 2;
            }
        }
    }
    // A separator that still does not land on a separator place of the mask, e.g. one typed after
    // a year digit, is refused.
    if (ch == sep && maskAt(p + 1) != sep)
        return std::nullopt;
    // The next separator appears once a part is full, at the end of the text
    // only: in the middle the separator is already there.
    if (p + 1 == n.size() && maskAt(p + 2) == sep) {
        n.append(sep);
        p += 1;
    }
    // Up to the caret the text must fit the mask: digits where the mask has
    // letters, its separators where it has them.
    if (n.size() > mask.size())
        return std::nullopt;
    // Mask letters are compared upper-cased, so "mm" and "MM" both ask for digits, while
    // separators must equal the mask character exactly.
    for (int i = 0; i <= p && i < n.size(); ++i) {
        const QChar m = mask[i].toUpper();
        const bool letter = m.isLetter();
        if (letter ? !IsDigit(n[i]) : n[i] != mask[i])
            return std::nullopt;
    }
    return TMaskTyping{n, p + 1};
}

} // namespace

TtvFormatSettings TtvFormatSettings::FromLocale(const QLocale& locale) {
    TtvFormatSettings fs;
    QString date = locale.dateFormat(QLocale::ShortFormat);
    fs.DateSeparator = u'/';
    for (QChar ch : date)
        if (!ch.isLetter()) {
            fs.DateSeparator = ch;
            break;
        }
    // Days and months with two digits, years with four, as typed into a mask.
    date = Expand(Expand(Expand(date, u'd', 2), u'M', 2), u'y', 4);
    fs.ShortDateFormat = date;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    fs.TimeSeparator = u':';
    for (QChar ch : time)
        if (!ch.isLetter()) {
            fs.TimeSeparator = ch;
            break;
        }
    // The time mask is always hours and minutes in 24-hour notation, whatever order the locale
    // uses, with no seconds.
    fs.ShortTimeFormat = QStringLiteral("hh") + fs.TimeSeparator + QStringLiteral("nn");
    fs.DecimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().at(0);
    fs.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    const QString sample = locale.toCurrencyString(1.0, fs.CurrencyString);
    const bool before = sample.startsWith(fs.CurrencyString) || sample.startsWith(u'-');
    const bool blank =
        sample.contains(QChar(u' ')) || sample.contains(QChar(0xA0)) || sample.contains(QChar(0x202F));
    // The four layouts: 0 symbol first, 1 symbol last, 2 symbol first with a space, 3 symbol last
    // with a space, as FormatValue writes them. A sample starting with a minus sign also counts as
    // symbol-first, and a no-break or narrow no-break space counts as a space; "1,00" followed by
    // a no-break space and the symbol gives 3.
    fs.CurrencyFormat = before ? (blank ? 2 : 0) : (blank ? 3 : 1);
    return fs;
}

const TtvFormatSettings& FormatSettings() {
    if (!Settings())
        Settings() = TtvFormatSettings::FromLocale(QLocale::system());
    return *Settings();
}

void SetFormatSettings(const TtvFormatSettings& settings) {
    Settings() = settings;
}

double DateToDayNumber(const QDate& date) {
    // Day 0 is 1899-12-30, so 1899-12-31 is 1 and 1900-01-01 is 2; earlier dates give negative
    // numbers.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

QDate DayNumberToDate(double day) {
    // Any fraction of a day is dropped toward minus infinity: 2.75 gives 1900-01-01 and -0.5 gives
    // 1899-12-29.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(day)));
}

QDate TextToDate(const QString& text, const TtvFormatSettings& fs) {
    const QStringList parts = text.trimmed().split(fs.DateSeparator);
    // Two parts mean day and month in the current year; any count other than two or three is no
    // date.
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    QList<int> numbers;
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        // Each part must be 1 to 4 ASCII digits, so signs, inner spaces and five-digit years fail.
        if (trimmed.isEmpty() || trimmed.size() > 4)
            return {};
        for (QChar ch : trimmed)
            if (!IsDigit(ch))
                return {};
        numbers << trimmed.toInt();
    }
    // Order of day, month and year as the short format has them.
    const QString format = fs.ShortDateFormat.toUpper();
    QList<std::pair<qsizetype, QChar>> order{
        {format.indexOf(u'D'), u'D'}, {format.indexOf(u'M'), u'M'}, {format.indexOf(u'Y'), u'Y'}};
    // Sorting by position yields the order of the parts: day, month, year for "dd.MM.yyyy"; month,
    // day, year for "MM/dd/yyyy".
    std::sort(order.begin(), order.end());
    if (numbers.size() == 2)
        order.erase(
            std::remove_if(order.begin(), order.end(), [](const auto& e) { return e.second == u'Y'; }),
            order.end());
    int day = 0, month = 0, year = QDate::currentDate().year();
    bool shortYear = false;
    for (int i = 0; i < numbers.size(); ++i) {
        switch (order[i].second.unicode()) {
        case u'D':
            day = numbers[i];
            break;
        case u'M':
            month = numbers[i];
            break;
        default:
            year = numbers[i];
            // Only a part of one or two characters counts as a short year, so "024" stays year 24.
            shortYear = parts[i].trimmed().size() <= 2;
        }
    }
    if (shortYear) {
        // Two-digit years fall into the hundred years from 50 years ago.
        const int start = QDate::currentDate().year() - 50;
        year += start / 100 * 100;
        if (year < start)
            year += 100;
    }
    // Out-of-range numbers such as month 13 give an invalid QDate, which AsDate and
    // HoldsDateOrNothing test with isValid.
    return QDate(year, month, day);
}

// ---------------------------------------------------------------------------

TtvCustomEdit::TtvCustomEdit(QWidget* parent) : QLineEdit(parent) {}

void TtvCustomEdit::SetEditStyle(TtvEditStyle style) {
    if (style == FEditStyle)
        return;
    FEditStyle = style;
    // The margin depends on the style, since only currency and measurement fields show a unit.
    UpdateTextMargins();
}

void TtvCustomEdit::SetUnitName(const QString& unitName) {
    if (unitName == FUnitName)
        return;
    FUnitName = unitName;
    UpdateTextMargins();
}

QString TtvCustomEdit::UnitNameInEffect() const {
    // A currency field with no unit of its own shows the locale's currency string.
    if (FEditStyle == tveCurrency && FUnitName.isEmpty())
        return FormatSettings().CurrencyString;
    return FUnitName;
}

void TtvCustomEdit::UpdateTextMargins() {
    int right = 0;
    if (FEditStyle == tveCurrency || FEditStyle == tveMeasurement) {
        const QString unit = UnitNameInEffect();
        if (!unit.isEmpty())
            right = fontMetrics().horizontalAdvance(unit + u' ');
    }
    setTextMargins(0, 0, right, 0);
    update();
}

QString TtvCustomEdit::EditMask() const {
    const TtvFormatSettings& fs = FormatSettings();
    switch (FEditStyle) {
    case tveDate:
        return fs.ShortDateFormat;
    case tveAnnualDate: {
        const QString upper = fs.ShortDateFormat.toUpper();
        // The annual mask has no year and follows the short format's order: "dd.MM.yyyy" gives
        // "dd" plus separator plus "mm". Mask letters are upper-cased where they are read, so "mm"
        // means months here.
        if (upper.indexOf(u'M') < upper.indexOf(u'D'))
            return QStringLiteral("mm") + fs.DateSeparator + QStringLiteral("dd");
        return QStringLiteral("dd") + fs.DateSeparator + QStringLiteral("mm");
    }
    case tveTime:
        return fs.ShortTimeFormat;
    default:
        return {};
    }
}

double TtvCustomEdit::AsDate() const {
    const QDate date = TextToDate(text(), FormatSettings());
    // 0.0 stands for no date, matching SetAsDate, which empties the field for 0.
    return date.isValid() ? DateToDayNumber(date) : 0.0;
}

bool TtvCustomEdit::HoldsDateOrNothing() const {
    return text().trimmed().isEmpty() || TextToDate(text(), FormatSettings()).isValid();
}

void TtvCustomEdit::SetAsDate(double day) {
    if (day == 0) {
        setText(QString());
        return;
    }
    // The text follows the same short format as the date mask, with "h" and "n" mapped to Qt's
    // letters.
    setText(DayNumberToDate(day).toString(QtFormat(FormatSettings().ShortDateFormat)));
}

double TtvCustomEdit::AsFloat() const {
    const TtvFormatSettings& fs = FormatSettings();
    QString number = NumberText(text()).trimmed();
    if (fs.DecimalSeparator != u'.') {
        // With a separator other than a dot, any dot, such as a grouping dot in "1.234,5", makes
        // the value 0.
        if (number.contains(u'.'))
            return 0.0;
        number.replace(fs.DecimalSeparator, u'.');
    }
    QLocale c = QLocale::c();
    // The C locale then parses with "." as the only decimal point and refuses grouping commas;
    // anything unparsable gives 0. With separator "," and unit "kg", "12,5 kg" becomes "12,5",
    // then "12.5", then 12.5.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(number, &ok);
    return ok ? value : 0.0;
}

void TtvCustomEdit::SetAsFloat(double value) {
    setText(FormatValue(value));
}

QString TtvCustomEdit::FormatValue(double value) const {
    const TtvFormatSettings& fs = FormatSettings();
    auto number = [&] {
        if (FDecimals <= 0) {
            const double rounded = std::nearbyint(value); // halves to the even neighbour
            // Under the default rounding mode 2.5 gives "2" and 3.5 gives "4"; the comparison with
            // 0 replaces a negative zero, so -0.4 shows "0" rather than "-0".
            return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0);
        }
        QString text = QString::number(value, 'f', FDecimals);
        // With two decimals and separator ",", 3.14159 becomes "3,14".
        text.replace(u'.', fs.DecimalSeparator);
        return text;
    };
    switch (FEditStyle) {
    case tveInteger:
        // Integers ignore FDecimals and the decimal separator but round the same way.
        return QString::number(std::nearbyint(value) == 0 ? 0.0 : std::nearbyint(value), 'f', 0);
    case tveFloat:
        return number();
    case tveCurrency:
        // Layout codes come from FromLocale; 3 and any unknown value put the symbol last, after a
        // space.
        switch (fs.CurrencyFormat) {
        case 0:
            return fs.CurrencyString + number();
        case 1:
            return number() + fs.CurrencyString;
        case 2:
            return fs.CurrencyString + u' ' + number();
        default:
            return number() + u' ' + fs.CurrencyString;
        }
    case tveMeasurement: {
        const QString unit = UnitNameInEffect();
        return unit.isEmpty() ? number() : number() + u' ' + unit;
    }
    default:
        // Other styles have no numeric text, so SetAsFloat empties them.
        return {};
    }
}

QString TtvCustomEdit::NumberText(const QString& text) const {
    // The unit is removed only where the text carries it: a number typed without
    // it must not lose its last digits.
    switch (FEditStyle) {
    case tveCurrency: {
        const TtvFormatSettings& fs = FormatSettings();
        const QString symbol = fs.CurrencyString;
        const QString trimmed = text.trimmed();
        if (symbol.isEmpty())
            return text;
        // With symbol "$" and layout 0, " $12.50 " gives "12.50"; with layout 1 the same text has
        // no trailing symbol and comes back unchanged.
        if ((fs.CurrencyFormat == 0 || fs.CurrencyFormat == 2) && trimmed.startsWith(symbol))
            return trimmed.mid(symbol.size()).trimmed();
        if ((fs.CurrencyFormat == 1 || fs.CurrencyFormat == 3) && trimmed.endsWith(symbol))
            return trimmed.left(trimmed.size() - symbol.size()).trimmed();
        return text;
    }
    case tveMeasurement: {
        const QString unit = UnitNameInEffect();
        const QString trimmed = text.trimmed();
        if (!unit.isEmpty() && trimmed.endsWith(unit))
            return trimmed.left(trimmed.size() - unit.size()).trimmed();
        return text;
    }
    default:
        return text;
    }
}

bool TtvCustomEdit::IsValidText(const QString& text) const {
    const TtvFormatSettings& fs = FormatSettings();
    if (IsMaskStyle(FEditStyle)) {
        const QString mask = EditMask();
        // A partial text fits as long as each character so far matches its mask place: "15.0" fits
        // "dd.MM.yyyy" but "15/0" does not.
        if (text.size() > mask.size())
            return false;
        // Time masks take H, N and S as digit places, date masks D, M and Y; every other mask
        // character must be matched exactly.
        const QString letters = FEditStyle == tveTime ? QStringLiteral("HNS") : QStringLiteral("DMY");
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar m = mask[i].toUpper();
            if (letters.contains(m) ? !IsDigit(text[i]) : text[i] != mask[i])
                return false;
        }
        return true;
    }
    int separators = 0;
    for (QChar ch : text) {
        if (!InCharSet(FEditStyle, ch, fs))
            return false;
        if (ch == fs.DecimalSeparator)
            ++separators;
    }
    // Only float and currency fields are limited to one decimal separator, measurement fields are
    // not; empty text is valid in every style.
    if ((FEditStyle == tveFloat || FEditStyle == tveCurrency) && separators > 1)
        return false;
    return true;
}

bool TtvCustomEdit::TypeChar(QChar ch) {
    const TtvFormatSettings& fs = FormatSettings();
    // Comma and dot both stand for the style's separator, so either key works whatever the locale.
    if (ch == u',' || ch == u'.') {
        switch (FEditStyle) {
        case tveDate:
        case tveAnnualDate:
            ch = fs.DateSeparator;
            break;
        case tveTime:
            ch = fs.TimeSeparator;
            break;
        case tveFloat:
        case tveCurrency:
        case tveMeasurement:
            ch = fs.DecimalSeparator;
            break;
        case tveIPv4:
        case tveIPv6:
            ch = u'.';
            break;
        default:
            break;
        }
    }
    // Returning false hands the character to QLineEdit: control characters, and everything in the
    // text style.
    if (ch.unicode() < 32 || FEditStyle == tveText)
        return false;
    if (IsMaskStyle(FEditStyle)) {
        if (!InCharSet(FEditStyle, ch, fs)) {
            Beep();
            // Returning true marks the key as handled even when it is refused, so QLineEdit never
            // inserts it.
            return true;
        }
        return CompleteDateTime(ch);
    }
    if (!InCharSet(FEditStyle, ch, fs))
        return true; // dropped silently
    if ((FEditStyle == tveFloat || FEditStyle == tveCurrency) && ch == fs.DecimalSeparator &&
        text().contains(fs.DecimalSeparator))
        return true;
    // insert replaces any selection, as ordinary typing would.
    insert(QString(ch));
    return true;
}

bool TtvCustomEdit::CompleteDateTime(QChar ch) {
    const bool time = FEditStyle == tveTime;
    const QChar sep = time ? FormatSettings().TimeSeparator : FormatSettings().DateSeparator;
    // With a selection, the character replaces it from its start; otherwise it goes in at the
    // caret.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const std::optional<TMaskTyping> typed =
        TypeIntoMask(text(), start, hasSelectedText() ? int(selectedText().size()) : 0, ch, EditMask(), sep, time);
    if (!typed) {
        Beep();
        return true;
    }
    setText(typed->Text);
    setCursorPosition(typed->Caret);
    return true;
}

void TtvCustomEdit::InsertFromText(const QString& pasted) {
    QString piece = pasted;
    for (qsizetype i = 0; i < piece.size(); ++i)
        if (piece[i].unicode() < 32) {
            // Only the text before the first control character is used, so a multi-line paste
            // keeps its first line.
            piece.truncate(i);
            break;
        }
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    QString n = text();
    if (hasSelectedText())
        n.remove(selectionStart(), selectedText().size());
    n.insert(start, piece);
    // A result that fits the style, even partially, goes in directly with the caret after the
    // pasted piece.
    if (IsValidText(n)) {
        setText(n);
        setCursorPosition(start + piece.size());
        return;
    }
    // A date or time pasted over the whole field may be written the way it is
    // typed ("1.3.24", "15032024"): it goes in as if typed key by key.
    if (IsMaskStyle(FEditStyle) && n == piece) {
        const bool time = FEditStyle == tveTime;
        const TtvFormatSettings& fs = FormatSettings();
        const QString mask = EditMask();
        TMaskTyping typed{QString(), 0};
        bool refused = false;
        for (QChar ch : piece.trimmed()) {
            if (ch == u',' || ch == u'.')
                ch = time ? fs.TimeSeparator : fs.DateSeparator;
            const std::optional<TMaskTyping> next =
                InCharSet(FEditStyle, ch, fs)
                    ? TypeIntoMask(typed.Text, typed.Caret, 0, ch, mask, time ? fs.TimeSeparator : fs.DateSeparator,
                                   time)
                    : std::nullopt;
            if (!next) {
                refused = true;
                break;
            }
            typed = *next;
        }
        // A date must also parse; a time only needs at least one accepted character.
        if (!refused && !typed.Text.isEmpty() && (time || TextToDate(typed.Text, fs).isValid())) {
            setText(typed.Text);
            setCursorPosition(typed.Caret);
            return;
        }
    }
    // Anything else is refused with a beep, the field unchanged.
    Beep();
}

void TtvCustomEdit::PasteText() {
    if (isReadOnly())
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return;
    InsertFromText(data->text());
}

void TtvCustomEdit::keyPressEvent(QKeyEvent* event) {
    // The paste shortcut goes through InsertFromText, so pasted text is filtered like typed text.
    if (event == QKeySequence::Paste) {
        PasteText();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Ctrl and Meta combinations, and keys giving no character or several, such as arrows, go to
    // QLineEdit.
    if (!isReadOnly() && typed.size() == 1 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && TypeChar(typed[0])) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TtvCustomEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Text still being composed, read-only fields and the text style keep the default handling;
    // only committed text is filtered.
    if (FEditStyle == tveText || !event->preeditString().isEmpty() || isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    for (QChar ch : event->commitString())
        if (!TypeChar(ch))
            insert(QString(ch));
    event->accept();
}

void TtvCustomEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        // The standard paste is disconnected and replaced, so pasting from the menu goes through
        // the same filtering as the shortcut.
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, &TtvCustomEdit::PasteText);
    }
    // The menu deletes itself when closed, since popup returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TtvCustomEdit::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Middle-click pasting works only where the clipboard has a selection mode; the selection text
    // goes in at the click point.
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        InsertFromText(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TtvCustomEdit::dropEvent(QDropEvent* event) {
    // Drops into text fields, or drops carrying no text, keep QLineEdit's handling.
    if (FEditStyle == tveText || !event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    InsertFromText(event->mimeData()->text());
    event->acceptProposedAction();
}

void TtvCustomEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (FEditStyle != tveCurrency && FEditStyle != tveMeasurement)
        return;
    const QString unit = UnitNameInEffect();
    if (unit.isEmpty())
        return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    QPainter painter(this);
    // The unit is drawn right-aligned in the contents rectangle, landing in the margin
    // UpdateTextMargins keeps free; disabled fields show it grey.
    painter.setPen(isEnabled() ? palette().color(QPalette::Text) : QColor(Qt::gray));
    painter.drawText(area.adjusted(0, 1, 0, 0), Qt::AlignRight | Qt::AlignVCenter, unit);
}
