/*
 * Converts text between the locale's character set and Windows-1252 and writes lines to one output
 * stream. The constructor reads the locale's codeset once: for UTF-8 it fills a per-byte lookup
 * table, otherwise it opens iconv converters, and on a terminal it also works out which single
 * bytes are C1 controls. Outgoing text goes through AppendFromAnsi or Fixed, then Line masks
 * control characters on a terminal and Write records any failed write. Finish flushes and reports
 * whether every line arrived, and the destructor closes the converters that were opened.
 */
#include "tr_console.h"

#include "tr_wipe.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <stdexcept>
#include <unistd.h>

#include "tr_codepage.h"
#include "tr_scramble.h"

namespace {

// iconv_open's failure value; it is also the default of the converter fields, so the destructor
// skips any that were never opened.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// An empty name, when nl_langinfo reports no codeset, counts as ASCII too and so becomes UTF-8.
bool IsPlainAscii(const std::string& charset) {
    return charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII" || charset.empty();
}

iconv_t OpenConverter(const std::string& to, const std::string& from) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == kNoConverter)
        throw std::runtime_error("Zeichensatz " + from + " -> " + to + " wird nicht unterstützt");
    return cd;
}

// Converts with iconv. On a character the target cannot hold, either gives up
// (replacement == 0) or writes the replacement and skips one input character.
std::optional<std::string> Convert(iconv_t cd, std::string_view input, char replacement, bool utf8Input) {
    // Resets the converter's shift state, since the same descriptor is reused across calls.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string result;
    // One allocation: growing would leave copies of a converted password behind.
    result.reserve(input.size() * 2 + 8);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[512];
    // Wipes the stack buffer on every exit, including the early nullopt return.
    struct TWipe {
        char* Buffer;
        ~TWipe() { WipeMemory(Buffer, 512); }
    } wipe{buffer};
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        // Whatever was converted before a stop is kept; E2BIG only means the buffer filled, so the
        // loop goes on with it emptied.
        result.append(buffer, out - buffer);
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (replacement == 0) {
            Wipe(result);
            return std::nullopt;
        }
        // EILSEQ or a sequence cut off at the end (EINVAL): skip one character.
        result.push_back(replacement);
        // With UTF-8 input, continuation bytes are skipped too, so one character gives one
        // replacement: "€" (E2 82 AC) skips 3 bytes.
        size_t skip = 1;
        if (utf8Input)
            while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                ++skip;
        in += skip;
        inLeft -= skip;
    }
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    // The final call with no input writes any closing shift sequence a stateful target needs.
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    result.append(buffer, out - buffer);
    return result;
}

// strftime wants the weekday and day of the year too, whatever the locale's form uses.
std::tm CalendarDay(double date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    long days = static_cast<long>(std::floor(date));
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // 30 December 1899 (day 0) was a Saturday.
    tm.tm_wday = static_cast<int>((days % 7 + 7 + 6) % 7);
    // Counts from 0: 1 January of any year gives 0.
    tm.tm_yday = static_cast<int>(days - static_cast<long>(EncodeDate(year, 1, 1)));
    tm.tm_isdst = -1;
    return tm;
}

} // namespace

TConsole::TConsole(std::FILE* out) : FOut(out) {
    const char* codeset = nl_langinfo(CODESET);
    FCharset = codeset ? codeset : "";
    if (IsPlainAscii(FCharset))
        FCharset = "UTF-8";
    FUtf8 = FCharset == "UTF-8" || FCharset == "utf8" || FCharset == "UTF8";
    if (FUtf8) {
        for (int b = 0; b < 256; ++b) {
            const AnsiString ansi(1, static_cast<char>(b));
            // The five bytes the code page leaves undefined show as "?".
            const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            const std::string utf8 = undefined ? std::string("?") : AnsiToUtf8(ansi);
            auto& entry = FUtf8Of[static_cast<std::size_t>(b)];
            std::copy(utf8.begin(), utf8.end(), entry.begin());
            // Windows-1252 maps only into the BMP, so three bytes always suffice; 0x80 becomes E2
            // 82 AC with count 3.
            entry[3] = static_cast<char>(utf8.size());
        }
    } else {
        FToLocal = OpenConverter(FCharset, "CP1252");
    }
    // Opened for every locale, since ToAnsi needs it whether the output side uses the table or
    // iconv.
    FFromLocal = OpenConverter("CP1252", FCharset);
    if (!FUtf8)
        FFixedToLocal = OpenConverter(FCharset, "UTF-8");

    FMaskControls = ::isatty(::fileno(out)) == 1;
    if (FMaskControls && !FUtf8) {
        iconv_t toUtf8 = iconv_open("UTF-8", FCharset.c_str());
        if (toUtf8 != kNoConverter) {
            for (int b = 0x80; b < 0xA0; ++b) {
                // A byte is a C1 control when it converts to C2 80 through C2 9F; if the converter
                // cannot be opened, no single byte is masked.
                std::optional<std::string> utf8 = Convert(toUtf8, std::string(1, static_cast<char>(b)), 0, false);
                FC1Byte[b - 0x80] = utf8 && utf8->size() == 2 && static_cast<unsigned char>((*utf8)[0]) == 0xC2 &&
                                    static_cast<unsigned char>((*utf8)[1]) < 0xA0;
            }
            iconv_close(toUtf8);
        }
    }
}

TConsole::~TConsole() {
    for (iconv_t cd : {FToLocal, FFromLocal, FFixedToLocal})
        if (cd != kNoConverter)
            iconv_close(cd);
}

std::string TConsole::FromAnsi(std::string_view ansi) const {
    std::string result;
    AppendFromAnsi(result, ansi);
    return result;
}

void TConsole::AppendFromAnsi(std::string& out, std::string_view ansi) const {
    if (FUtf8) {
        const std::size_t start = out.size();
        // Sized for the worst case of three bytes per input byte, then shrunk to the bytes
        // actually written.
        out.resize(start + 3 * ansi.size());
        char* p = out.data() + start;
        for (unsigned char c : ansi) {
            if (c < 0x80) {
                *p++ = static_cast<char>(c);
            } else {
                const auto& entry = FUtf8Of[c];
                for (int i = 0; i < entry[3]; ++i)
                    *p++ = entry[static_cast<std::size_t>(i)];
            }
        }
        out.resize(static_cast<std::size_t>(p - out.data()));
    } else if (IsAscii(ansi)) {
        out.append(ansi);
    } else {
        // With '?' as replacement Convert never returns nullopt, so the dereference holds.
        out += *Convert(FToLocal, ansi, '?', false);
    }
}

std::string TConsole::Fixed(const char* utf8) const {
    std::string text(utf8);
    if (FUtf8 || IsAscii(text))
        return text;
    return *Convert(FFixedToLocal, text, '?', true);
}

std::optional<std::string> TConsole::ToAnsi(std::string_view local) const {
    // ASCII is the same in Windows-1252; otherwise a zero replacement makes any unrepresentable
    // character yield nullopt.
    if (IsAscii(local))
        return std::string(local);
    return Convert(FFromLocal, local, 0, FUtf8);
}

std::string TConsole::DateText(double date) const {
    // 2.0 is 1 January 1900; "no date" (0) falls below it too.
    if (!(date >= 2.0))
        return Fixed("(unbekannt)");
    std::tm tm = CalendarDay(date);
    char buffer[128];
    // strftime returns 0 when the text does not fit, which gives an empty date.
    size_t n = std::strftime(buffer, sizeof buffer, "%x", &tm);
    return std::string(buffer, n);
}

std::string TConsole::Masked(std::string_view text) const {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // C0 controls and DEL are always masked, in any character set.
        if (c < 0x20 || c == 0x7F) {
            result += '?';
        } else if (FUtf8 && c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            result += '?'; // U+0080 to U+009F, among them the one-character CSI
            ++i;
        } else if (!FUtf8 && c >= 0x80 && c < 0xA0 && FC1Byte[c - 0x80]) {
            result += '?';
        } else {
            result += text[i];
        }
    }
    return result;
}

void TConsole::Line(std::string_view text) {
    if (FMaskControls) {
        Write(Masked(text));
        return;
    }
    Write(text);
}

void TConsole::Write(std::string_view line) {
    // An empty view may carry no buffer at all, which fwrite must not be given.
    if ((!line.empty() && std::fwrite(line.data(), 1, line.size(), FOut) != line.size()) ||
        std::fputc('\n', FOut) == EOF)
        FFailed = true;
}

bool TConsole::Finish() {
    // ferror also catches write errors that happened earlier while output was buffered; FFailed
    // stays set once any write has failed.
    if (std::fflush(FOut) != 0 || std::ferror(FOut))
        FFailed = true;
    return !FFailed;
}
