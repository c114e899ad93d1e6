// Recovery codes: the one-time codes a service hands out once ("save these ten
// codes"), kept as the TANs of a TAN list marked as a code list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Letters (ASCII), digits and dashes, not empty: what a recovery code may hold.
bool IsRecoveryCodeText(std::string_view text);

// What a pasted block of codes yields.
struct TCodeBlock {
    std::vector<std::string> Codes; // in the order printed, as printed
    int SkippedLines = 0;           // lines with text that held no codes (headings, hints)
};

// Reads the codes of a block as services print them: one per line, several per
// line separated by blanks or tabs, numbered ("1. abcd-efgh", "1) abcd-efgh"),
// with or without dashes. The codes of one block share a shape, so words of a
// heading or hint ("Ihre Codes", "Bewahren Sie ...") are told apart by their
// length: only tokens of the length most codes have are taken, and when most of
// those hold a digit, only those with one.
TCodeBlock ParseCodeBlock(std::string_view text);
