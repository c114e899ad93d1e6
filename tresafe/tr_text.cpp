/*
 * Converts store texts between Windows-1252 and Unicode, sorts by an A-Z-only upper-casing, masks
 * hidden passwords, and upper-cases XOR-unmasked bytes for the key filter. UpperOf holds one
 * branch-free rule for both a byte and a 16-byte vector, so the vector loop and the scalar tail
 * agree.
 */
#include "tr_text.h"

#include "tr_codepage.h"

#include <cstring>
#include <type_traits>

// Bytes outside a-z stay as they are, so CompareText orders them by their code.
std::string UpperAZ(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

int CompareText(const std::string& a, const std::string& b) {
    return UpperAZ(a).compare(UpperAZ(b));
}

QString FromAnsi(const std::string& text) {
    return QString::fromStdString(AnsiToUtf8(text));
}

std::optional<std::string> ToAnsi(const QString& text) {
    return Utf8ToAnsi(text.toStdString());
}

QString PasswordForDisplay(const QString& password, bool shown) {
    if (shown || password.isEmpty())
        return password;
    return QString::fromUtf8(kPasswordMask);
}

namespace {

using TBytes16 = unsigned char __attribute__((vector_size(16)));

// AnsiUpperChar without a table and without branches, for one byte or 16.
template <class T>
T UpperOf(T b) {
    // Unsigned wrap makes each range one compare: b - 'a' < 26 only for a-z; b - 0xE0 < 31 for
    // 0xE0..0xFE, except 0xF7.
    const T lower = T(T(b - 'a') < 26) | (T(T(b - 0xE0) < 31) & T(b != 0xF7));
    const T caron = T(b == 0x9A) | T(b == 0x9C) | T(b == 0x9E);
    const T ff = T(b == 0xFF);
    if constexpr (std::is_same_v<T, TBytes16>) {
        // Vector comparisons give all bits set for true.
        const T upper = b - (lower & 0x20) - (caron & 0x10);
        return (upper & ~ff) | (ff & 0x9F);
    } else {
        // Example: 'b' (0x62) minus 0x20 gives 0x42, 'B'.
        const T upper = T(b - (lower ? 0x20 : 0) - (caron ? 0x10 : 0));
        return ff ? T(0x9F) : upper;
    }
}

} // namespace

void UnmaskUpper(std::string_view held, const char* stream, char* out) {
    const std::size_t size = held.size();
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        TBytes16 h, s;
        std::memcpy(&h, held.data() + i, 16);
        std::memcpy(&s, stream + i, 16);
        const TBytes16 upper = UpperOf<TBytes16>(h ^ s);
        std::memcpy(out + i, &upper, 16);
    }
    // Bytes left over after the last full block of 16 go one at a time.
    for (; i < size; ++i)
        out[i] = static_cast<char>(UpperOf<unsigned char>(static_cast<unsigned char>(held[i] ^ stream[i])));
}
