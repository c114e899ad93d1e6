// The keyed field scrambler and the small conversions that bring field values
// into their stored form.
#pragma once

#include "tr_codepage.h"
#include "tr_secure.h"

#include <cstdint>
#include <string_view>

// Days since 30 December 1899; the fraction is the time of day. 0 = no date.
using TDateTime = double;

// Fixed for good: every key file ever written depends on them.
inline constexpr std::uint16_t kScrambleSeed = 0xB7E1; // also the mixing mask
inline constexpr std::uint16_t kScrambleAddend = 0x9E37;

// Length-preserving and its own inverse for a given key. A key of fewer than two
// bytes leaves the text unchanged. Mode 1 converts the text from Windows-1252 to
// code page 850 before scrambling, mode 2 converts the result from code page 850
// to Windows-1252; the conversions only happen when the text is actually scrambled.
AnsiString ScrambleText(const AnsiString& text, std::string_view key, int mode = 0);

// In mode 0 the scrambler XORs the text with a stream that depends only on the
// key and the position. TScrambleMask computes that stream once, so code that
// handles many fields under one key (the key file, the key list, the console
// tool) XORs instead of running the scrambler for every field. Applying it
// scrambles and unscrambles alike. It holds key material: it is wiped when the
// key changes and when the mask is destroyed; the key itself lies in guarded memory.
class TScrambleMask {
public:
    explicit TScrambleMask(std::string_view key = {});
    ~TScrambleMask();
    TScrambleMask(const TScrambleMask&) = delete;
    TScrambleMask& operator=(const TScrambleMask&) = delete;

    void SetKey(std::string_view key);
    // ScrambleText(text, key) in mode 0.
    AnsiString operator()(std::string_view text);
    // The same in place.
    void Apply(char* text, std::size_t length);
    // The stream's first length bytes; valid until the next call.
    const char* Stream(std::size_t length);

private:
    TSecureText FKey;
    AnsiString FMask;
};

// Exactly width bytes: cut, or padded with blanks.
AnsiString FitText(const AnsiString& text, int width);
// Removes trailing blanks (code 32 only).
AnsiString TrimTrailingBlanks(const AnsiString& text);

AnsiString ByteToText(std::uint8_t value);
std::uint8_t TextToByte(const AnsiString& text);  // 0 unless exactly one byte
AnsiString WordToText(std::uint16_t value);       // low byte first
std::uint16_t TextToWord(const AnsiString& text); // 0 unless exactly two bytes
AnsiString LongToText(std::int32_t value);        // least significant byte first
std::int32_t TextToLong(const AnsiString& text);  // 0 unless exactly four bytes

// Three bytes of seven bits each. Raises EConvertError for a date outside
// 1 January 0001 ... 24 February 5448, the range the packed form can hold.
AnsiString PackDate(TDateTime date);
// Three zero bytes, or a text shorter than three bytes (only a truncated file
// has one), give 0. Raises EConvertError for a day that does not exist.
TDateTime UnpackDate(const AnsiString& text);
inline constexpr int kLastPackableYear = 5448; // up to 24 February

// Prefix test, ASCII letters compared without regard to case.
bool TextStartsWith(const AnsiString& text, const AnsiString& prefix);
// Signed decimal integer between blanks, otherwise def.
int TextToIntDef(const AnsiString& text, int def);

// Calendar dates. EncodeDate raises EConvertError for a day that does not exist
// or a year outside 1 ... 9999.
TDateTime EncodeDate(int year, int month, int day);
// Raises EConvertError for a value outside the years 1 ... 9999.
void DecodeDate(TDateTime date, int& year, int& month, int& day);
// The calendar day of a date, without time of day.
TDateTime DateOf(TDateTime date);
bool IsValidDate(int year, int month, int day);
