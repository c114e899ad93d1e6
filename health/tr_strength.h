// How strong a password is, as zxcvbn estimates it: the entropy in bits of the
// cheapest way to guess it (dictionary words, keyboard runs, dates, repeats),
// and the five classes the program shows for it.
#pragma once

#include "tr_scramble.h"

#include <optional>
#include <string_view>

enum class TStrength { VeryWeak, Weak, Medium, Strong, VeryStrong };

// Below this many bits a password counts as weak in the health report.
inline constexpr double kWeakBits = 40;

// zxcvbn's estimate for a UTF-8 password; 0 for an empty one.
double PasswordBitsUtf8(const char* utf8);
// The same for a password as the store holds it (Windows-1252).
double PasswordBits(const AnsiString& password);

// The health report's question: is the password weak (below kWeakBits)? Then
// the full estimate, otherwise nullopt. Long passwords are first estimated by
// their first kWeakCheckPrefix bytes alone; a prefix worth at least kWeakBits
// plus kWeakCheckSlack characters of brute force settles the answer without
// the full search. Why that stays honest: see WeakPasswordBitsUtf8.
inline constexpr int kWeakCheckPrefix = 20;
inline constexpr int kWeakCheckSlack = 8;
std::optional<double> WeakPasswordBitsUtf8(std::string_view utf8);
std::optional<double> WeakPasswordBits(const AnsiString& password);
// The early stop's verdict on a long password: true when the prefix alone
// already shows that the full estimate reaches kWeakBits (apart from the
// difference WeakPasswordBitsUtf8 describes); false when the full search must
// decide. For the tests.
bool WeakCheckStopsEarly(std::string_view utf8);

// Below 28 bits very weak, below 40 weak, below 65 medium, below 100 strong.
TStrength StrengthOf(double bits);
// The German word for a class ("sehr schwach" ... "sehr stark"), UTF-8.
const char* StrengthWord(TStrength strength);
