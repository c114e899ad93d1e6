#include "tr_strength.h"

#include "tr_codepage.h"
#include "tr_wipe.h"

#include <zxcvbn.h>

#include <cmath>
#include <string>

double PasswordBitsUtf8(const char* utf8) {
    if (!utf8 || !*utf8)
        return 0;
    return ZxcvbnMatch(utf8, nullptr, nullptr);
}

double PasswordBits(const AnsiString& password) {
    std::string utf8 = AnsiToUtf8(password);
    const double bits = PasswordBitsUtf8(utf8.c_str());
    Wipe(utf8);
    return bits;
}

namespace {

// The estimator's cost of one brute-forced byte of text: it counts 26 for lower
// case, 26 for capitals, 10 for digits, 33 for other ASCII and 100 for any
// byte above it. Bytes above ASCII are counted as the 100 here even where the
// estimator, under a single-byte locale, would take them for letters: the
// slack below must not come out smaller than the estimator's.
double BruteBitsPerByte(std::string_view text) {
    bool lower = false, upper = false, digit = false, other = false, high = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            high = true;
        else if (byte >= 'a' && byte <= 'z')
            lower = true;
        else if (byte >= 'A' && byte <= 'Z')
            upper = true;
        else if (byte >= '0' && byte <= '9')
            digit = true;
        else
            other = true;
    }
    const int cardinality =
        (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (other ? 33 : 0) + (high ? 100 : 0);
    return cardinality > 0 ? std::log2(double(cardinality)) : 0;
}

// The estimate of the first kWeakCheckPrefix bytes, and whether it settles
// that the whole text is not weak.
bool PrefixSettles(std::string_view utf8) {
    if (utf8.size() <= static_cast<std::size_t>(kWeakCheckPrefix))
        return false;
    std::string prefix(utf8.substr(0, kWeakCheckPrefix));
    const double bits = ZxcvbnMatch(prefix.c_str(), nullptr, nullptr);
    const double slack = kWeakCheckSlack * BruteBitsPerByte(prefix);
    Wipe(prefix);
    return bits >= kWeakBits + slack;
}

} // namespace

// Why the early stop stays honest. The estimator (zxcvbn) finds every pattern
// in the text (words, keyboard runs, sequences, repeats, dates), then takes
// the cheapest chain of patterns and brute-forced stretches from the first
// byte to the last; every link costs at least nothing. Cut that cheapest chain
// of the whole password at byte N (= kWeakCheckPrefix):
//  - Its links before the cut are patterns of the first N bytes as well, found
//    there by the same search and costing there the same or less (the
//    estimator adds 1 bit for a pattern that ends the text and 1.75 bits for
//    one in the middle, and the brute-force rate of a shorter text is never
//    higher). A brute-forced
//    stretch over the cut is cut at N at the same rate.
//  - So the estimate of the first N bytes is at most the whole chain's cost,
//    unless one pattern starts before the cut and ends after it: that pattern
//    does not exist in the first N bytes, and its k bytes before the cut are
//    brute-forced there instead, at most k times the brute-force rate more.
// Hence whole >= prefix - k * rate. With prefix >= kWeakBits + 8 * rate the
// whole estimate reaches kWeakBits whenever no single pattern has more than
// 8 of its bytes before the cut; then the early stop and the full search give
// the same answer. The bounded difference: a password can escape the weak list
// only when one pattern (in practice a dictionary word, the only kind whose
// start is not itself a pattern: a cut keyboard run, sequence or repeat is one
// again) covers more than 8 of the first 20 bytes and runs on past them, and
// the rest of the password is cheap as well. One more allowance, a quirk of
// the estimator: a word read backwards with exactly one capital is charged for
// its capital by looking at the text's ends instead of the word's, which can
// make each such word up to 3.6 bits dearer in the prefix than in the whole.
std::optional<double> WeakPasswordBitsUtf8(std::string_view utf8) {
    if (utf8.empty())
        return 0.0;
    if (PrefixSettles(utf8))
        return std::nullopt;
    std::string text(utf8);
    const double bits = PasswordBitsUtf8(text.c_str());
    Wipe(text);
    if (bits < kWeakBits)
        return bits;
    return std::nullopt;
}

std::optional<double> WeakPasswordBits(const AnsiString& password) {
    std::string utf8 = AnsiToUtf8(password);
    const std::optional<double> bits = WeakPasswordBitsUtf8(utf8);
    Wipe(utf8);
    return bits;
}

bool WeakCheckStopsEarly(std::string_view utf8) {
    return PrefixSettles(utf8);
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
