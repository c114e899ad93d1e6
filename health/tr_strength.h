// How strong a password is, as zxcvbn estimates it: the entropy in bits of the
// cheapest way to guess it (dictionary words, keyboard runs, dates, repeats),
// and the five classes the program shows for it.
#pragma once

#include "tr_scramble.h"

enum class TStrength { VeryWeak, Weak, Medium, Strong, VeryStrong };

// Below this many bits a password counts as weak in the health report.
inline constexpr double kWeakBits = 40;

// zxcvbn's estimate for a UTF-8 password; 0 for an empty one.
double PasswordBitsUtf8(const char* utf8);
// The same for a password as the store holds it (Windows-1252).
double PasswordBits(const AnsiString& password);

// Below 28 bits very weak, below 40 weak, below 65 medium, below 100 strong.
TStrength StrengthOf(double bits);
// The German word for a class ("sehr schwach" ... "sehr stark"), UTF-8.
const char* StrengthWord(TStrength strength);
