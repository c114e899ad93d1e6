// Texts between the store and the user interface: the store keeps Windows-1252
// bytes, the widgets show Unicode. One place for the conversions, the A-Z
// comparison the lists sort by, and how a password is shown.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Windows-1252 texts of the store and the user interface's text. ToAnsi gives
// nothing for text the code page cannot hold.
QString FromAnsi(const std::string& text);
std::optional<std::string> ToAnsi(const QString& text);

// The text with a-z upper-cased and every other byte as it is: the sort key of
// CompareText.
std::string UpperAZ(std::string text);
// Texts compared without regard to the case of A-Z; every other byte by its
// Windows-1252 code. <0, 0, >0 like strcmp.
int CompareText(const std::string& a, const std::string& b);

// What stands for a password while passwords are hidden (it does not tell the length).
inline constexpr char kPasswordMask[] = "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF";
// A password as the list, the preview and the key dialog show it: in clear
// when shown, else the mask (nothing for an empty password).
QString PasswordForDisplay(const QString& password, bool shown);

// out = (held XOR stream) upper-cased by the code page's rules (AnsiUpperChar),
// for held.size() bytes: the key list's filter runs this over every field of
// every key at each keystroke, so it works on 16 bytes at once.
void UnmaskUpper(std::string_view held, const char* stream, char* out);
