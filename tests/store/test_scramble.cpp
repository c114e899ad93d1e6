/*
 * Tests the text scrambler and the small text, number and date helpers beside it. ScrambleText is
 * checked against fixed vectors, for undoing itself, for leaving short keys and empty text alone,
 * for each output byte depending only on its position, and for its two OEM conversion modes.
 * TScrambleMask must give the same stream as ScrambleText while its buffer grows and its key
 * changes. The remaining tests pin down padding and trimming, little-endian number texts, prefix
 * matching, strict integer parsing, date serials and the three-byte packed date, including which
 * inputs throw EConvertError.
 */
#include "tr_errors.h"
#include "tr_scramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each int becomes one char, so values 0 to 255 give exactly those bytes, including NUL, which a
// string literal would cut short.
AnsiString Bytes(std::initializer_list<int> bytes) {
    AnsiString s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// Every byte value once, in order, so a test covers the whole byte range.
AnsiString AllBytes() {
    AnsiString s;
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

// Two lowercase hex digits per byte, high nibble first, so a mismatch shows byte by byte.
AnsiString Hex(const AnsiString& s) {
    static const char* digits = "0123456789abcdef";
    AnsiString out;
    // Iterating as unsigned char keeps bytes of 0x80 and above from sign-extending, so c >> 4
    // stays in 0..15.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Worked through from the algorithm, not from this implementation. For "A" with
// key "ab": S = 0x6261 ^ 2 = 0x6263; fold f = 0x63 ^ 0x62 = 1, S = 0x6201 rotated
// right by 1 = 0xB100; S = (0xB100 ^ 0xB7E1) + 0x9E37 = 0xA518; r = 2 + 24, so
// 13 rounds on K, which ends at 0x7B06; output = ('A' ^ 'a') ^ 0x06 = 0x26.
struct TVector {
    AnsiString Text, Key, ExpectedHex;
};

TEST(ScrambleText, KnownVectors) {
    const std::vector<TVector> vectors = {
        {"A", "ab", "26"},
        {AnsiString(1, '\0'), "Secret", "e5"},
        {"\x01", "Secret", "e4"},
        {"abc", "ab", "06d0c5"},
        {"Hallo Welt", "Geheim", "92334f40f1f69fc27db6"},
        {"TAN", "KTWPX42", "7236da"},
        {"        ", "KTWPX42", "0657b4da65cb785e"},
    };
    // The streamed text and key name the failing vector.
    for (const auto& v : vectors)
        EXPECT_EQ(Hex(ScrambleText(v.Text, v.Key)), v.ExpectedHex) << v.Text << " / " << v.Key;
}

// The texts include all 256 byte values and a 70000-byte text, past what a 16-bit length could
// count. The keys include keys made only of zero or 0xFF bytes.
TEST(ScrambleText, IsItsOwnInverseAndKeyed) {
    const std::vector<AnsiString> texts = {"x", "Hallo Welt", AllBytes(), AnsiString(80, ' '),
                                           AnsiString(70000, '\xE4')};
    const std::vector<AnsiString> keys = {"ab", "Geheim", AnsiString(40, 'k'), Bytes({0, 0}),
                                          Bytes({255, 255, 0})};
    for (const auto& text : texts) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const AnsiString scrambled = ScrambleText(text, keys[i]);
            ASSERT_EQ(scrambled.size(), text.size());
            // Every text and key pair must change something, even a key of two zero bytes.
            EXPECT_NE(scrambled, text);
            EXPECT_EQ(ScrambleText(scrambled, keys[i]), text);
            // The next key in the list, wrapping to the first, serves as the wrong key. Undoing
            // with it must give back the right length but not the original text.
            const AnsiString& other = keys[(i + 1) % keys.size()];
            const AnsiString wrong = ScrambleText(scrambled, other);
            EXPECT_EQ(wrong.size(), text.size());
            EXPECT_NE(wrong, text);
        }
    }
}

// Keys of 0 or 1 bytes, including a single zero byte, make ScrambleText return the text unchanged.
TEST(ScrambleText, KeysShorterThanTwoAndEmptyTextChangeNothing) {
    for (const AnsiString& key : std::vector<AnsiString>{"", "k", Bytes({0})}) {
        EXPECT_EQ(ScrambleText(AllBytes(), key), AllBytes());
        // Modes convert only what is actually scrambled.
        EXPECT_EQ(ScrambleText("\xE4", key, 1), "\xE4");
        // Mode 2 alone would convert its result from OEM to ANSI, so an unchanged "\x84" shows
        // that no conversion runs either.
        EXPECT_EQ(ScrambleText("\x84", key, 2), "\x84");
    }
    // An empty text stays empty even with a usable key.
    EXPECT_EQ(ScrambleText("", "Geheim"), "");
}

// "Kontonummer " is 12 bytes in both texts. Equal output there shows that a byte's result depends
// only on its position and the key, not on later bytes or the total length.
TEST(ScrambleText, DependsOnlyOnPosition) {
    const AnsiString a = ScrambleText("Kontonummer 1234", "Geheim");
    const AnsiString b = ScrambleText("Kontonummer 9999 und mehr", "Geheim");
    EXPECT_EQ(a.substr(0, 12), b.substr(0, 12));
    // Position 12 holds '1' in one text and '9' in the other, so the outputs must differ there.
    EXPECT_NE(a[12], b[12]);
}

TEST(ScrambleMask, GivesTheScramblersResultForEveryKeyAndLength) {
    // The mask grows while in use (short texts first, then past its first size)
    // and must stay the scrambler's stream across a change of key.
    TScrambleMask mask;
    // The key list runs from keys too short to scramble up to a 41-byte key ending in a byte above
    // 0x7F.
    for (const AnsiString& key : std::vector<AnsiString>{"", "k", "Se", "Geheim", AnsiString(40, 'x') + "\xE4"}) {
        mask.SetKey(key);
        // The lengths go from nothing through one past 256 up to 70000, so the mask must grow more
        // than once under each key.
        for (std::size_t length : {0, 1, 3, 40, 80, 257, 70000}) {
            AnsiString text;
            for (std::size_t i = 0; i < length; ++i)
                text += static_cast<char>(i * 7 + 3);
            const AnsiString expected = ScrambleText(text, key);
            ASSERT_EQ(mask(text), expected) << "key " << key.size() << " length " << length;
            // The mask applied to its own output restores the text, just as ScrambleText does.
            EXPECT_EQ(mask(expected), text);
        }
    }
}

TEST(ScrambleText, OneByteUsesFirstKeyByteAndKeystreamByteOnly) {
    // The used flag of a TAN is the byte 0 or 1 scrambled this way; the two
    // differ in the lowest bit only, whatever follows the first two key bytes.
    for (const AnsiString& key :
         std::vector<AnsiString>{AnsiString("Secret"), AnsiString("Se"), AnsiString("Sexxxxxxxxxxxxxxxx")}) {
        const AnsiString unused = ScrambleText(AnsiString(1, '\0'), key);
        // Flipping the lowest bit of the one-byte input flips only the lowest bit of the output,
        // for short and long keys alike.
        EXPECT_EQ(ScrambleText("\x01", key)[0], static_cast<char>(unused[0] ^ 1));
    }
}

TEST(ScrambleText, OemModesConvertAroundTheScrambler) {
    const AnsiString text = "Gr\xFC\xDF"
                            "e \xC4\xD6\xDC \xE4\xF6\xFC"; // Grüße ÄÖÜ äöü
    const AnsiString key = "Geheim";
    // Mode 1 converts the ANSI text to OEM before scrambling. Mode 2 converts the scrambled result
    // from OEM to ANSI afterwards.
    EXPECT_EQ(ScrambleText(text, key, 1), ScrambleText(AnsiToOem(text), key));
    EXPECT_EQ(ScrambleText(text, key, 2), OemToAnsi(ScrambleText(text, key)));
    // Scrambling in mode 1 and undoing in mode 2 round-trips, because each mode converts on
    // opposite sides of the same self-inverse scramble.
    EXPECT_EQ(ScrambleText(ScrambleText(text, key, 1), key, 2), text);
}

// FitText cuts longer texts to Width and pads shorter ones with spaces. A width of zero or below
// gives an empty text.
TEST(TextHelpers, FitAndTrim) {
    struct TCase {
        AnsiString Text;
        int Width;
        AnsiString Fitted;
    };
    const std::vector<TCase> fit = {
        {AnsiString(45, 'x') + "", 40, AnsiString(40, 'x')},
        {"abc", 5, "abc  "},
        {"abcde", 5, "abcde"},
        {"", 3, "   "},
        {"abc", 0, ""},
        {"abc", -1, ""},
    };
    for (const auto& c : fit)
        EXPECT_EQ(FitText(c.Text, c.Width), c.Fitted) << c.Text << " " << c.Width;

    // Only trailing spaces are trimmed. Tabs, CR and LF stay, so in "a \r\n " just the final space
    // goes and the space before the CR is kept.
    const std::vector<std::pair<AnsiString, AnsiString>> trim = {
        {"abc  ", "abc"}, {"  abc", "  abc"}, {"   ", ""}, {"", ""}, {"a\t", "a\t"}, {"a \r\n ", "a \r\n"},
    };
    for (const auto& [text, trimmed] : trim)
        EXPECT_EQ(TrimTrailingBlanks(text), trimmed) << text;
}

// Texts hold raw little-endian bytes: 1 for a byte, 2 for a word, 4 for a long. Any other length
// reads as 0.
TEST(TextHelpers, NumberTexts) {
    EXPECT_EQ(ByteToText(0), Bytes({0}));
    EXPECT_EQ(ByteToText(200), Bytes({200}));
    EXPECT_EQ(TextToByte(Bytes({200})), 200);
    EXPECT_EQ(TextToByte(""), 0);
    EXPECT_EQ(TextToByte("ab"), 0);

    EXPECT_EQ(WordToText(0x1234), Bytes({0x34, 0x12}));
    EXPECT_EQ(TextToWord(Bytes({0xFF, 0xFF})), 65535);
    EXPECT_EQ(TextToWord(Bytes({0x34, 0x12})), 0x1234);
    EXPECT_EQ(TextToWord("a"), 0);
    EXPECT_EQ(TextToWord("abc"), 0);

    EXPECT_EQ(LongToText(-1), Bytes({255, 255, 255, 255}));
    EXPECT_EQ(LongToText(0x01020304), Bytes({4, 3, 2, 1}));
    // TextToLong is signed, so four 0xFF bytes give -1 and a high byte of 0x80 gives INT32_MIN.
    EXPECT_EQ(TextToLong(Bytes({255, 255, 255, 255})), -1);
    EXPECT_EQ(TextToLong(Bytes({0, 0, 0, 0x80})), INT32_MIN);
    EXPECT_EQ(TextToLong(Bytes({4, 3, 2, 1})), 0x01020304);
    EXPECT_EQ(TextToLong("abc"), 0);
}

// The prefix test ignores case for A-Z only. Umlauts must match exactly, and non-letters 32 apart
// are not folded.
TEST(TextHelpers, TextStartsWith) {
    struct TCase {
        AnsiString Text, Prefix;
        bool Expected;
    };
    const std::vector<TCase> cases = {
        {"res://HT_HOME", "RES://", true},
        {"abc", "", true},
        {"ab", "abc", false},
        {"\xC4rger", "\xE4r", false}, // Ärger / är: umlauts compare exactly
        {"\xC4rger", "\xC4R", true},
        {"[x", "{x", false}, // '[' and '{' are 32 apart but no letters
        {"@a", "`a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextStartsWith(c.Text, c.Prefix), c.Expected) << c.Text << " / " << c.Prefix;
}

// Spaces around the number and a leading sign are allowed. Tabs, inner spaces, trailing letters,
// hex and anything outside the 32-bit range give the default.
TEST(TextHelpers, TextToIntDef) {
    struct TCase {
        AnsiString Text;
        int Expected;
    };
    const std::vector<TCase> cases = {
        {"42", 42},
        {"  -17  ", -17},
        {"+8", 8},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", -99},
        {"-2147483649", -99},
        {"99999999999999999999", -99},
        {"", -99},
        {"   ", -99},
        {"-", -99},
        {"1 2", -99},
        {"12a", -99},
        {"0x10", -99},
        {"\t5", -99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToIntDef(c.Text, -99), c.Expected) << "'" << c.Text << "'";
}

// Dates are day serials. The cases cover the limits -693593 and 2958465 and the century leap
// rules.
TEST(Dates, EncodeDecodeAndDateOf) {
    struct TCase {
        int Y, M, D;
        double Value;
    };
    const std::vector<TCase> cases = {
        {1899, 12, 30, 0},    {1900, 1, 1, 2},    {1900, 3, 1, 61},        {2000, 2, 29, 36585},
        {2008, 3, 15, 39522}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {5448, 2, 24, 1295936},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Value);
        int y, m, d;
        // Before 1899 the fraction counts away from zero: -1.25 is 29 December, 6:00.
        DecodeDate(c.Value < 0 ? c.Value - 0.75 : c.Value + 0.75, y, m, d);
        EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{c.Y, c.M, c.D}));
    }
    int y, m, d;
    DecodeDate(-1.25, y, m, d); // 29 December 1899, 6:00
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{1899, 12, 29}));
    EXPECT_EQ(DateOf(39522.75), 39522);
    // DateOf truncates toward zero, so -1.25 gives -1, not -2.
    EXPECT_EQ(DateOf(-1.25), -1);

    // Each of these has a day or month out of range or a year outside 1..9999, and each must
    // throw.
    for (auto [yy, mm, dd] : {std::tuple{2021, 4, 31},
                              {1900, 2, 29},
                              {2100, 2, 29},
                              {2023, 13, 1},
                              {0, 1, 1},
                              {10000, 1, 1},
                              {2023, 1, 0}}) {
        EXPECT_THROW(EncodeDate(yy, mm, dd), EConvertError) << yy << "-" << mm << "-" << dd;
    }
    // These are one day before the first and one day past the last serial that decodes.
    EXPECT_THROW(DecodeDate(-693594, y, m, d), EConvertError);
    EXPECT_THROW(DecodeDate(2958466, y, m, d), EConvertError);
}

// PackDate stores a date in three bytes. A date of exactly 0 packs to three zero bytes and unpacks
// to 0.
TEST(Dates, PackAndUnpack) {
    struct TCase {
        double Date;
        AnsiString Packed;
    };
    const std::vector<TCase> cases = {
        {EncodeDate(1, 1, 1), Bytes({0, 0, 1})},
        {EncodeDate(2008, 3, 15), Bytes({47, 21, 38})},
        {EncodeDate(2000, 2, 29), Bytes({46, 125, 12})},
        {EncodeDate(5448, 2, 24), Bytes({127, 127, 127})},
        {0, Bytes({0, 0, 0})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackDate(c.Date), c.Packed);
        EXPECT_EQ(UnpackDate(c.Packed), c.Date);
    }
    // The time of day is dropped; only an exact 0 means "no date".
    EXPECT_EQ(PackDate(EncodeDate(2008, 3, 15) + 0.99), Bytes({47, 21, 38}));
    // -0.5 has a day part that truncates to 0, so it comes back as "no date" rather than a real
    // day.
    EXPECT_EQ(UnpackDate(PackDate(-0.5)), 0);

    // Fewer than three bytes unpack to 0. Bytes after the third are ignored.
    EXPECT_EQ(UnpackDate(""), 0);
    EXPECT_EQ(UnpackDate(Bytes({47, 21})), 0);
    EXPECT_EQ(UnpackDate(Bytes({47, 21, 38, 99})), EncodeDate(2008, 3, 15));
    // Month 13, day 0: both become 1.
    EXPECT_EQ(UnpackDate(Bytes({47, 23, 87})), EncodeDate(2008, 1, 1));

    // Unpacking throws for days the calendar lacks, just as EncodeDate does.
    EXPECT_THROW(UnpackDate(Bytes({47, 60, 99})), EConvertError);  // 31 April 2021
    EXPECT_THROW(UnpackDate(Bytes({49, 41, 112})), EConvertError); // 29 February 2100
    // These are one day past the largest date that packs to three 127 bytes, and one day before
    // the first serial.
    EXPECT_THROW(PackDate(EncodeDate(5448, 2, 25)), EConvertError);
    EXPECT_THROW(PackDate(-693594), EConvertError);
}

} // namespace
