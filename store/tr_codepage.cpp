/*
 * Converts texts between Windows-1252, UTF-8 and code page 850 with tables that map each
 * upper-half byte to its Unicode code point; the lower half passes through as ASCII. The
 * byte-to-byte maps between the two code pages are built from those tables at compile time. UTF-8
 * is decoded strictly, one code point at a time, and each code point is looked up in the
 * Windows-1252 table. Any failure turns the whole conversion into nullopt after wiping what was
 * already converted. Upper-casing works per byte and never changes a text's length.
 */
#include "tr_codepage.h"

#include "tr_wipe.h"

#include <algorithm>

#include <array>

namespace {

// Upper halves (0x80-0xFF); the lower halves are ASCII in both code pages.
constexpr std::array<char16_t, 128> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

constexpr std::array<char16_t, 128> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

using TByteMap = std::array<unsigned char, 256>;

// Byte-to-byte map between two code pages through their code points.
constexpr TByteMap BuildMap(const std::array<char16_t, 128>& from, const std::array<char16_t, 128>& to) {
    // Bytes 0x00-0x7F map to themselves. Each upper-half byte gets the first target byte whose
    // code point is equal, or '?' when none is; being constexpr, the search costs nothing at run
    // time.
    TByteMap map{};
    for (int b = 0; b < 128; ++b)
        map[b] = static_cast<unsigned char>(b);
    for (int i = 0; i < 128; ++i) {
        map[128 + i] = '?';
        for (int j = 0; j < 128; ++j) {
            if (to[j] == from[i]) {
                map[128 + i] = static_cast<unsigned char>(128 + j);
                break;
            }
        }
    }
    return map;
}

constexpr TByteMap kAnsiToOem = BuildMap(kCp1252High, kCp850High);
constexpr TByteMap kOemToAnsi = BuildMap(kCp850High, kCp1252High);

// Works on a copy, one byte at a time, so the result always has the input's length.
AnsiString MapBytes(const AnsiString& text, const TByteMap& map) {
    AnsiString result(text);
    for (char& c : result)
        c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return result;
}

// Handles one to three bytes, which covers every code point here, since the table entries are
// char16_t and cannot exceed 0xFFFF. Worked example: 0x100 gives 0xC0|4 = 0xC4, then 0x80|0 =
// 0x80; 0x2000 gives 0xE2 0x80 0x80.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at pos and advances pos; false for malformed input
// (overlong forms, surrogates and truncated sequences included).
bool NextCodePoint(std::string_view s, size_t& pos, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    int extra;
    char32_t min;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, min = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, min = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, min = 0x10000, cp = lead & 0x07;
    } else {
        return false;
    }
    // With extra continuation bytes, the last one sits at pos + extra, so that index must be below
    // the size. Otherwise the sequence is truncated.
    if (pos + extra >= s.size())
        return false;
    for (int i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms fail the minimum. For example, C1 81 assembles to (1<<6)|1 = 0x41, below
    // 0x80, and is refused; C3 A4 gives (3<<6)|0x24 = 0xE4 and is accepted.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    pos += extra + 1;
    return true;
}

} // namespace

char32_t AnsiCharToUnicode(unsigned char c) {
    return c < 0x80 ? c : kCp1252High[c - 0x80];
}

// Returns a byte value 0-255, or -1 when no table entry holds the code point.
int UnicodeToAnsiChar(char32_t codePoint) {
    if (codePoint < 0x80)
        return static_cast<int>(codePoint);
    // The upper half of the code page is Latin-1 (umlauts, accents): found
    // without searching, which large imports and exports notice.
    if (codePoint >= 0xA0 && codePoint <= 0xFF && kCp1252High[codePoint - 0x80] == codePoint)
        return static_cast<int>(codePoint);
    // Code points outside the fast range, or those whose slot holds something else, are found by a
    // linear search of the 128 entries.
    for (int i = 0; i < 128; ++i) {
        if (kCp1252High[i] == codePoint)
            return 0x80 + i;
    }
    return -1;
}

std::string AnsiToUtf8(const AnsiString& text) {
    std::string out;
    // Each input byte yields one to three output bytes, so this is only a starting capacity.
    out.reserve(text.size() + text.size() / 4);
    for (char c : text)
        AppendUtf8(out, AnsiCharToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::optional<AnsiString> Utf8ToAnsi(std::string_view utf8) {
    AnsiString out;
    // Each accepted code point takes at least one UTF-8 byte and yields exactly one output byte,
    // so the output never outgrows this.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp;
        // What was converted may be part of a password: it goes with the refusal.
        if (!NextCodePoint(utf8, pos, cp)) {
            Wipe(out);
            return std::nullopt;
        }
        const int b = UnicodeToAnsiChar(cp);
        if (b < 0) {
            Wipe(out);
            return std::nullopt;
        }
        out += static_cast<char>(b);
    }
    return out;
}

bool IsAnsiRepresentable(std::string_view utf8) {
    return Utf8ToAnsi(utf8).has_value();
}

char AnsiUpperChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Lower-case letters sit 0x20 above their capitals. For example, 'a' 0x61 becomes 0x41, and
    // 0xE0-0xFE (skipping 0xF7) drop to 0xC0-0xDE.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
        return static_cast<char>(b - 0x20);
    switch (b) {
    case 0x9A: // š
    case 0x9C: // œ
    case 0x9E: // ž
        return static_cast<char>(b - 0x10);
    case 0xFF: // ÿ
        return static_cast<char>(0x9F);
    default:
        return c;
    }
}

AnsiString AnsiUpperCase(const AnsiString& text) {
    AnsiString result(text);
    for (char& c : result)
        c = AnsiUpperChar(c);
    return result;
}

AnsiString AnsiToOem(const AnsiString& text) {
    return MapBytes(text, kAnsiToOem);
}

AnsiString OemToAnsi(const AnsiString& text) {
    return MapBytes(text, kOemToAnsi);
}
