/*
 * Checks the single-byte code page against UTF-8, Unicode code points, upper-casing and OEM 850,
 * using glibc's iconv as the reference for OEM conversion. All 256 bytes must survive a round trip
 * through UTF-8. Decoding returns std::nullopt for malformed, overlong, surrogate or truncated
 * UTF-8 and for characters outside the code page, and IsAnsiRepresentable must agree with it case
 * by case.
 */
#include "tr_codepage.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

namespace {

// glibc's converter, as an independent reference for one byte; -1 when the
// target code page has no such character.
int IconvByte(const char* from, const char* to, unsigned char byte) {
    iconv_t cd = iconv_open(to, from);
    // -2 separates a missing converter from a byte with no mapping (-1). Oem850AgreesWithIconv
    // probes with 'a' and skips when the result isn't 'a'.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -2;
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // A byte counts as converted only when iconv succeeded and wrote exactly one output byte. A
    // refusal, or a result of several bytes, gives -1.
    if (rc == static_cast<size_t>(-1) || outLeft != sizeof out - 1)
        return -1;
    return static_cast<unsigned char>(out[0]);
}

// Includes the five undefined bytes, which come through because they map to C1 controls, as
// Utf8Mapping shows.
TEST(CodePage, EveryByteSurvivesUtf8) {
    AnsiString all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const auto back = Utf8ToAnsi(AnsiToUtf8(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(CodePage, Utf8Mapping) {
    struct TCase {
        std::string Utf8;
        std::optional<AnsiString> Ansi;
    };
    const std::vector<TCase> cases = {
        {"Stra\xC3\x9F"
         "e",
         AnsiString("Stra\xDF"
                    "e")},                                        // ß
        {"\xE2\x82\xAC", AnsiString("\x80")},                     // €
        {"\xC5\xA0\xC5\xBD\xC5\xB8", AnsiString("\x8A\x8E\x9F")}, // Š Ž Ÿ
        {"\xC2\x81\xC2\x9D", AnsiString("\x81\x9D")},             // the undefined bytes as C1 controls
        {"\xCE\xA9", std::nullopt},                               // Ω
        {"\xF0\x9F\x98\x80", std::nullopt},                       // emoji
        {"\xC2\x80", std::nullopt},                               // U+0080 is no Windows-1252 character
        {"\x80", std::nullopt},                                   // stray continuation byte
        {"\xC0\x80", std::nullopt},                               // overlong NUL
        {"\xED\xA0\x80", std::nullopt},                           // surrogate
        {"\xE2\x82", std::nullopt},                               // truncated
        {"a\xC3", std::nullopt},                                  // truncated at the end
        {"", AnsiString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToAnsi(c.Utf8), c.Ansi) << c.Utf8;
        // IsAnsiRepresentable must say yes exactly where Utf8ToAnsi yields a value, including for
        // the empty string.
        EXPECT_EQ(IsAnsiRepresentable(c.Utf8), c.Ansi.has_value()) << c.Utf8;
    }
    EXPECT_EQ(AnsiToUtf8("\x80\xE4"), "\xE2\x82\xAC\xC3\xA4");
    // A character outside the code page gives -1 rather than a replacement byte.
    EXPECT_EQ(UnicodeToAnsiChar(0x20AC), 0x80);
    EXPECT_EQ(UnicodeToAnsiChar(0x3A9), -1);
    // Every byte of the code page comes back from its character.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(UnicodeToAnsiChar(AnsiCharToUnicode(static_cast<unsigned char>(b))), b) << b;
}

// Lower-case letters map to their capitals, both in the ASCII range and above 0x7F. Bytes with no
// capital partner in the code page stay as they are, such as 0xDF, 0xB5, 0xAA and 0xF7, and so do
// bytes that are already capitals.
TEST(CodePage, UpperCase) {
    struct TCase {
        unsigned char From, To;
    };
    const std::vector<TCase> cases = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'0', '0'},   {0xE4, 0xC4}, {0xF6, 0xD6}, {0xFC, 0xDC},
        {0xE0, 0xC0}, {0xFE, 0xDE}, {0xF7, 0xF7}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F},
        {0xDF, 0xDF}, {0xB5, 0xB5}, {0xC4, 0xC4}, {0x8A, 0x8A}, {'{', '{'},   {0xAA, 0xAA},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(c.From))), c.To) << int(c.From);
    // 0xDF stays a single byte under AnsiUpperCase, so this string keeps its length.
    EXPECT_EQ(AnsiUpperCase("gr\xFC\xDF"
                            "e"),
              "GR\xDC\xDF"
              "E");
}

// Skips when iconv lacks either code page, which shows as 'a' not converting to itself.
TEST(CodePage, Oem850AgreesWithIconv) {
    if (IconvByte("CP1252", "CP850", 'a') != 'a')
        GTEST_SKIP() << "iconv lacks CP1252 or CP850";
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        // iconv refuses the five undefined Windows-1252 bytes; ours maps them via C1.
        const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        // The five undefined bytes are expected as -1, the same as bytes iconv cannot map.
        const int oem = undefined ? -1 : IconvByte("CP1252", "CP850", c);
        // Where the reference has no mapping, AnsiToOem and OemToAnsi must write '?'.
        EXPECT_EQ(static_cast<unsigned char>(AnsiToOem(AnsiString(1, char(c)))[0]), oem < 0 ? '?' : oem) << b;
        const int ansi = IconvByte("CP850", "CP1252", c);
        EXPECT_EQ(static_cast<unsigned char>(OemToAnsi(AnsiString(1, char(c)))[0]), ansi < 0 ? '?' : ansi)
            << b;
    }
    // Converts a whole run of bytes at once, not only one byte per call.
    EXPECT_EQ(AnsiToOem("\xE4\xF6\xFC\xC4\xD6\xDC\xDF"), "\x84\x94\x81\x8E\x99\x9A\xE1");
}

} // namespace
