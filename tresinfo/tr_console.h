// Console side of tresinfo: the locale's character set on the outside,
// Windows-1252 inside, dates in the locale's short form.
#pragma once

#include <array>
#include <cstdio>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>

class TConsole {
public:
    // Reads the character set of the current C locale (setlocale must have run).
    // A plain ASCII locale is treated as UTF-8 so that umlauts survive.
    explicit TConsole(std::FILE* out);
    ~TConsole();
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    const std::string& Charset() const { return FCharset; }

    // Windows-1252 bytes to the locale's character set; characters the locale
    // cannot show are written as "?".
    std::string FromAnsi(std::string_view ansi) const;
    // The same, appended to out. In a UTF-8 locale this is a table lookup per
    // byte: it runs for every field the tool prints.
    void AppendFromAnsi(std::string& out, std::string_view ansi) const;
    // A fixed text of the program (UTF-8 in the source) in the locale's character set.
    std::string Fixed(const char* utf8) const;
    // An argument in the locale's character set to Windows-1252; empty when it holds
    // anything Windows-1252 cannot represent, so it can never be taken for another text.
    std::optional<std::string> ToAnsi(std::string_view local) const;
    // The system's short date form, or "(unbekannt)" before 1 January 1900.
    std::string DateText(double date) const;

    // Writes one whole line, already in the locale's character set. On a
    // terminal every control character inside it is shown as "?", so a value
    // from a key file cannot send the terminal escape sequences; redirected
    // output is written byte for byte.
    void Line(std::string_view text = std::string_view());
    // Whether lines are masked for a terminal (standard output is one).
    bool MasksControls() const { return FMaskControls; }
    // Hands what was written so far to the output.
    void Flush() { std::fflush(FOut); }
    // True when every line reached the output.
    bool Finish();

private:
    std::string Masked(std::string_view text) const;
    void Write(std::string_view line);

    std::string FCharset;
    bool FUtf8 = false;
    // Windows-1252 byte to UTF-8: up to three bytes and the count in the last.
    std::array<std::array<char, 4>, 256> FUtf8Of{};
    iconv_t FToLocal = reinterpret_cast<iconv_t>(-1);
    iconv_t FFromLocal = reinterpret_cast<iconv_t>(-1);
    iconv_t FFixedToLocal = reinterpret_cast<iconv_t>(-1);
    std::FILE* FOut;
    bool FFailed = false;
    bool FMaskControls = false;
    // Single-byte characters of the locale that are C1 controls (ISO 8859 and
    // the like); UTF-8 handles its two-byte C1 sequences itself.
    bool FC1Byte[32] = {};
};
