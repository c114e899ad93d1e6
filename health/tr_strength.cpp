#include "tr_strength.h"

#include "dcp_wipe.h"
#include "tr_codepage.h"

#include <zxcvbn.h>

double PasswordBitsUtf8(const char* utf8) {
    if (!utf8 || !*utf8)
        return 0;
    return ZxcvbnMatch(utf8, nullptr, nullptr);
}

double PasswordBits(const AnsiString& password) {
    std::string utf8 = AnsiToUtf8(password);
    const double bits = PasswordBitsUtf8(utf8.c_str());
    DCPFillSecure(utf8.data(), utf8.size(), 0);
    return bits;
}

TStrength StrengthOf(double bits) {
    if (bits < 28)
        return TStrength::VeryWeak;
    if (bits < kWeakBits)
        return TStrength::Weak;
    if (bits < 65)
        return TStrength::Medium;
    if (bits < 100)
        return TStrength::Strong;
    return TStrength::VeryStrong;
}

const char* StrengthWord(TStrength strength) {
    switch (strength) {
    case TStrength::VeryWeak:
        return "sehr schwach";
    case TStrength::Weak:
        return "schwach";
    case TStrength::Medium:
        return "mittel";
    case TStrength::Strong:
        return "stark";
    case TStrength::VeryStrong:
        break;
    }
    return "sehr stark";
}
