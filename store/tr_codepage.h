// Code page conversions at the edges of the store. Inside the store every text
// is an AnsiString: bytes of Windows-1252, the code page of the key files.
//
// The five bytes that Windows-1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D)
// map to the C1 control characters U+0081 ... U+009D and back, so every byte
// string survives a trip through UTF-8 unchanged (Windows converts them the
// same way). Everything else outside Windows-1252 is refused, never replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

using AnsiString = std::string;

// The Unicode code point of one Windows-1252 byte.
char32_t AnsiCharToUnicode(unsigned char c);
// The Windows-1252 byte of a code point, or -1 when the code page has none.
int UnicodeToAnsiChar(char32_t codePoint);

std::string AnsiToUtf8(const AnsiString& text);
// nullopt when the text is no valid UTF-8 or holds a character Windows-1252
// cannot represent: edits that feed the store refuse such input.
std::optional<AnsiString> Utf8ToAnsi(std::string_view utf8);
// True when Utf8ToAnsi would accept the text.
bool IsAnsiRepresentable(std::string_view utf8);

// Upper-casing per byte as Windows does for code page 1252: a-z, à-þ except ÷,
// š œ ž ÿ. ß and µ have no single-byte capital and stay.
char AnsiUpperChar(char c);
AnsiString AnsiUpperCase(const AnsiString& text);

// Windows-1252 <-> code page 850 (the OEM code page), byte for byte. A
// character the target lacks becomes '?'; lengths never change.
AnsiString AnsiToOem(const AnsiString& text);
AnsiString OemToAnsi(const AnsiString& text);
