/*
 * Implements the field scrambler and the conversions between field values and their stored bytes:
 * little-endian integers, fixed-width blank-padded text, three-byte packed dates and a proleptic
 * Gregorian calendar for TDateTime day numbers. ScrambleText derives, from the key alone, a byte
 * stream that it XORs into the text, so running it twice restores the text. TScrambleMask caches
 * that stream, computed by scrambling zero bytes, and XORs it in directly. EncodeDate and
 * DecodeDate convert through DaysFromCivil and CivilFromDays, where day 0 of a TDateTime is 30
 * December 1899.
 */
#include "tr_scramble.h"

#include "tr_errors.h"
#include "tr_wipe.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Rotates right by n modulo 16; a count of zero returns v at once, so the left shift by 16 - n
// only runs for counts 1 to 15.
inline std::uint16_t RotR(std::uint16_t v, unsigned n) {
    n &= 15;
    return n == 0 ? v : static_cast<std::uint16_t>((v >> n) | (v << (16 - n)));
}

// Rotating left by n is rotating right by 16 - n; the outer mask turns a left rotation by 0 or 16
// into a right rotation by 0.
inline std::uint16_t RotL(std::uint16_t v, unsigned n) {
    return RotR(v, (16 - (n & 15)) & 15);
}

// Days of 1 January 0001, 24 February 5448 and 31 December 9999 since 30 December 1899.
constexpr long kFirstDay = -693593;
constexpr long kLastDay = 2958465;
// EncodeDate subtracts this, that is, adds 25569: 1 January 1970 is day 0 for DaysFromCivil and
// day 25569 as a TDateTime.
constexpr long kDaysFrom1970To1899 = -25569;

// Proleptic Gregorian calendar, days relative to 1 January 1970.
long DaysFromCivil(int y, int m, int d) {
    // Counts years from March, so the leap day is the last day of its year; eras are 400-year
    // cycles of 146097 days, and 719468 is the day count from 1 March of year 0 to 1 January 1970.
    // Example, 1 January 1970: y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years, so a year before 0 falls into the era below.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: shifts the count to start at 1 March of year 0, splits it into
// 400-year eras, then finds year, March-based month and day; the last two months of that count (mp
// 10 and 11, January and February) belong to the next calendar year.
void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Folds only A to Z, so Windows-1252 letters beyond ASCII must match byte for byte.
bool IsAsciiLetterEqual(char a, char b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(a) == lower(b);
}

} // namespace

AnsiString ScrambleText(const AnsiString& text, std::string_view key, int mode) {
    const size_t keyLength = key.size();
    // Both key bytes seed the state below, so a shorter key returns the text as it is, also
    // without the code page conversion of mode 1 or 2.
    if (keyLength < 2)
        return text;
    if (text.empty())
        return AnsiString();

    AnsiString result = mode == 1 ? AnsiToOem(text) : text;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    // s starts from the first two key bytes, low byte first, XORed with the key length's low 16
    // bits; ks always starts from the fixed seed.
    std::uint16_t s = static_cast<std::uint16_t>((k[1] << 8 | k[0]) ^ (keyLength & 0xFFFF));
    std::uint16_t ks = kScrambleSeed;
    size_t p = 0;
    // Each byte is XORed with the key byte at its position, cycling through the key, and then with
    // the low byte of ks. Neither s nor ks depends on the text, so the combined stream depends
    // only on key and position: this makes the function its own inverse and lets TScrambleMask
    // compute the stream in advance.
    for (char& c : result) {
        const unsigned char t = static_cast<unsigned char>(c) ^ k[p];
        if (++p == keyLength)
            p = 0;

        const std::uint16_t f = (s & 0xFF) ^ (s >> 8);
        s = RotR(static_cast<std::uint16_t>((s & 0xFF00) | f), f & 15);
        s = static_cast<std::uint16_t>((s ^ ks) + kScrambleAddend);

        // r is even, from 2 to 32, so ks is mixed in 1 to 16 rounds per byte, chosen by bits 1 to
        // 4 of s.
        const unsigned r = 2 + (s & 30);
        for (unsigned j = 1; j <= r / 2; ++j) {
            ks = RotR(ks, r - (2 * j - 1));
            ks = static_cast<std::uint16_t>(((ks & 0xFF) << 8) | (255 - (ks >> 8)));
            ks = RotL(ks, 1);
            ks ^= kScrambleSeed;
            const unsigned char low = ks & 0xFF;
            ks = static_cast<std::uint16_t>((ks & 0xFF00) |
                                            static_cast<unsigned char>((low << 1) | (low >> 7)));
        }
        c = static_cast<char>(t ^ (ks & 0xFF));
    }
    // Mode 2 converts after scrambling, so it undoes the steps of mode 1 in the opposite order
    // under the same key.
    return mode == 2 ? OemToAnsi(result) : result;
}

AnsiString FitText(const AnsiString& text, int width) {
    if (width <= 0)
        return AnsiString();
    // Cuts at width bytes, then pads a shorter text with blanks up to exactly width.
    AnsiString result = text.substr(0, static_cast<size_t>(width));
    result.resize(static_cast<size_t>(width), ' ');
    return result;
}

AnsiString TrimTrailingBlanks(const AnsiString& text) {
    // An empty or all-blank text gives an empty text.
    const size_t end = text.find_last_not_of(' ');
    return end == AnsiString::npos ? AnsiString() : text.substr(0, end + 1);
}

AnsiString ByteToText(std::uint8_t value) {
    return AnsiString(1, static_cast<char>(value));
}

std::uint8_t TextToByte(const AnsiString& text) {
    return text.size() == 1 ? static_cast<std::uint8_t>(text[0]) : 0;
}

AnsiString WordToText(std::uint16_t value) {
    AnsiString result(2, '\0');
    result[0] = static_cast<char>(value & 0xFF);
    result[1] = static_cast<char>(value >> 8);
    return result;
}

std::uint16_t TextToWord(const AnsiString& text) {
    if (text.size() != 2)
        return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(text[0]) |
                                      static_cast<unsigned char>(text[1]) << 8);
}

// Least significant byte first; a negative value goes as its two's-complement bit pattern, so
// TextToLong(LongToText(-1)) gives -1 again.
AnsiString LongToText(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    AnsiString result(4, '\0');
    for (int i = 0; i < 4; ++i)
        result[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return result;
}

std::int32_t TextToLong(const AnsiString& text) {
    if (text.size() != 4)
        return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(text[i]);
    return static_cast<std::int32_t>(v);
}

// 0 means no date and packs to three zero bytes, which UnpackDate reads back as 0.
AnsiString PackDate(TDateTime date) {
    if (date == 0)
        return AnsiString(3, '\0');
    int y, m, d;
    DecodeDate(date, y, m, d);
    // 385 = 12 * 32 + 1 leaves room for every month and day of a year, and a real date never packs
    // to 0 because its day is at least 1. Example: 1 January 0001 gives 1; 24 February 5448 gives
    // 5447 * 385 + 32 + 24 = 2097151, the largest 21-bit value, so 25 February reaches 2^21 and is
    // refused.
    const long a = static_cast<long>(y - 1) * 385 + (m - 1) * 32 + d;
    if (a >= (1L << 21))
        throw EConvertError("Das Datum " + std::to_string(d) + "." + std::to_string(m) + "." +
                            std::to_string(y) +
                            " liegt nach dem 24.02.5448 und kann nicht gespeichert werden.");
    AnsiString result(3, '\0');
    // Seven bits per byte, most significant first: a = 2097151 packs to 127, 127, 127.
    result[0] = static_cast<char>((a >> 14) & 127);
    result[1] = static_cast<char>((a >> 7) & 127);
    result[2] = static_cast<char>(a & 127);
    return result;
}

TDateTime UnpackDate(const AnsiString& text) {
    if (text.size() < 3)
        return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    // Reads the same 21 bits; bytes above 127 from damaged data make a larger a, whose year the
    // check below replaces.
    const long a = static_cast<long>(b[0]) * 16384 + b[1] * 128 + b[2];
    if (a == 0)
        return 0;
    long y = a / 385 + 1;
    const long q = a % 385;
    long m = q / 32 + 1;
    long d = q % 32;
    // Parts out of range are set to 1 instead of refused; a day that does not exist in its month,
    // such as 30 February, still makes EncodeDate throw.
    if (y < 1 || y > 9999)
        y = 1;
    if (m < 1 || m > 12)
        m = 1;
    if (d < 1 || d > 31)
        d = 1;
    return EncodeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

bool TextStartsWith(const AnsiString& text, const AnsiString& prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (!IsAsciiLetterEqual(text[i], prefix[i]))
            return false;
    }
    return true;
}

int TextToIntDef(const AnsiString& text, int def) {
    size_t begin = text.find_first_not_of(' ');
    if (begin == AnsiString::npos)
        return def;
    const size_t end = text.find_last_not_of(' ') + 1;
    bool negative = false;
    if (text[begin] == '+' || text[begin] == '-') {
        negative = text[begin] == '-';
        ++begin;
    }
    // A sign with no digits gives def; a blank after the sign, as in "- 5", fails the digit test
    // below.
    if (begin == end)
        return def;
    long long value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return def;
        value = value * 10 + (text[i] - '0');
        // Stops once the magnitude passes 2147483648, so a long run of digits cannot overflow;
        // 2147483648 itself is kept for the negative case. Example: "-2147483648" gives the
        // smallest int, while "2147483648" passes here but fails the check below and gives def.
        if (value > 2147483648LL)
            return def;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return def;
    return static_cast<int>(value);
}

bool IsValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

TDateTime EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day))
        throw EConvertError("Ungültiges Datum: " + std::to_string(day) + "." + std::to_string(month) + "." +
                            std::to_string(year));
    return static_cast<TDateTime>(DaysFromCivil(year, month, day) - kDaysFrom1970To1899);
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    const double whole = std::trunc(date);
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(whole >= kFirstDay && whole <= kLastDay))
        throw EConvertError("Ungültiger Datumswert");
    CivilFromDays(static_cast<long>(whole) + kDaysFrom1970To1899, year, month, day);
}

TDateTime DateOf(TDateTime date) {
    return std::trunc(date);
}

TScrambleMask::TScrambleMask(std::string_view key) : FKey(key) {}

TScrambleMask::~TScrambleMask() {
    Wipe(FMask);
}

void TScrambleMask::SetKey(std::string_view key) {
    // Wipes and drops the stream of the old key, so the next Stream call builds it from the new
    // key.
    Wipe(FMask);
    FMask.clear();
    FKey.Assign(key);
}

const char* TScrambleMask::Stream(std::size_t length) {
    // Grows the cached stream to at least length, and to at least double its size and 256 bytes,
    // so a run of growing fields rebuilds it only a few times; the old stream is wiped before it
    // is replaced. The buffer can move, which is why the returned pointer is valid only until the
    // next call.
    if (length > FMask.size()) {
        const std::size_t grown = std::max<std::size_t>({length, FMask.size() * 2, 256});
        Wipe(FMask);
        // Scrambling zero bytes yields the stream itself.
        FMask = ScrambleText(AnsiString(grown, '\0'), FKey.View());
    }
    return FMask.data();
}

AnsiString TScrambleMask::operator()(std::string_view text) {
    AnsiString result(text);
    Apply(result.data(), result.size());
    return result;
}

// XOR with the stream from index 0 equals ScrambleText in mode 0 under the same key; with a key
// under two bytes the stream stays all zeros, so the text is unchanged, as ScrambleText leaves it.
void TScrambleMask::Apply(char* text, std::size_t length) {
    const char* stream = Stream(length);
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(text[i] ^ stream[i]);
}
