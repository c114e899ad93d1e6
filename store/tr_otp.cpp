#include "tr_otp.h"

#include "tr_wipe.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <chrono>
#include <vector>

namespace {

// A symbol's value is its position here: 'A' is 0, '2' is 26.
constexpr char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
// Steam codes are built from these 26 symbols, indexed by remainders mod 26.
constexpr char kSteamAlphabet[] = "23456789BCDFGHJKMNPQRTVWXY";
constexpr std::string_view kScheme = "otpauth://";

// A secret under 80 bits is not what any service hands out, and most likely a
// paste that lost its end; over 1024 bits is no secret but some other text.
constexpr std::size_t kMinSecretBytes = 10;
// At 5 bits a symbol, 10 bytes take 16 Base32 symbols, the minimum the too-short message names.
constexpr std::size_t kMaxSecretBytes = 128;
// The longest period ParseOtpUri accepts, in seconds.
constexpr int kMaxPeriod = 3600;

// Uppercases ASCII only; other bytes, those of UTF-8 text included, pass unchanged, so the
// comparisons below fold only a–z.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Returns -1 for anything that is not a hex digit, which makes PercentDecode fail.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Upper(c);
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "+" stays a plus: the key URI is a URI, not a form submission.
std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A "%" needs two characters after it. A truncated or non-hex escape fails the whole
        // decode instead of being kept literally; "%4" at the end gives i + 2 = 2 >= 2 and so
        // nullopt.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For example, "%3A" gives 3 * 16 + 10 = 58, a colon.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string PercentEncode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only RFC 3986 unreserved characters pass; every other byte, UTF-8 bytes included,
        // becomes %XX in uppercase hex, so a space becomes "%20".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

// Sha1 and any value outside the listed enumerators fall through to SHA-1.
const EVP_MD* Digest(TOtpAlgorithm algorithm) {
    switch (algorithm) {
    case TOtpAlgorithm::Sha256:
        return EVP_sha256();
    case TOtpAlgorithm::Sha512:
        return EVP_sha512();
    case TOtpAlgorithm::Sha1:
        break;
    }
    return EVP_sha1();
}

// A number of one to a few digits, nothing else.
std::optional<int> SmallNumber(std::string_view text) {
    // Six digits at most keep value below 1,000,000, far from int overflow; callers check the
    // allowed range.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// ParseOtpUri's partly filled result is dropped on failure, and ~TOtpParams wipes any secret it
// already held.
TOtpParse Failed(std::string message) {
    TOtpParse result;
    result.Error = std::move(message);
    return result;
}

// Checks a Base32 secret and stores its bytes.
std::string TakeSecret(std::string_view text, TOtpParams& params) {
    // Returns an empty string on success and a message otherwise. Decoded bytes that fail a length
    // check are wiped before they are dropped.
    std::optional<std::string> bytes = Base32Decode(text);
    if (!bytes)
        return "Der Schlüssel enthält Zeichen außerhalb von A–Z und 2–7 oder hat eine unmögliche Länge.";
    if (bytes->size() < kMinSecretBytes) {
        Wipe(*bytes);
        return "Der Schlüssel ist zu kurz (mindestens 16 Zeichen).";
    }
    if (bytes->size() > kMaxSecretBytes) {
        Wipe(*bytes);
        return "Der Schlüssel ist zu lang.";
    }
    params.Secret = std::move(*bytes);
    return {};
}

struct TLine {
    std::size_t Begin = 0;
    std::size_t End = 0;      // end of the text, before the break
    std::size_t BreakEnd = 0; // after the break
};

std::optional<TLine> FindOtpLine(const AnsiString& remarks, std::size_t start = 0) {
    while (start < remarks.size()) {
        std::size_t end = remarks.find_first_of("\r\n", start);
        std::size_t next = end;
        if (end == AnsiString::npos)
            end = next = remarks.size();
        else
            next =
                end + (remarks[end] == '\r' && end + 1 < remarks.size() && remarks[end + 1] == '\n' ? 2 : 1);
        std::size_t text = start;
        while (text < end && (remarks[text] == ' ' || remarks[text] == '\t'))
            ++text;
        if (StartsNoCase(std::string_view(remarks).substr(text, end - text), kScheme))
            return TLine{start, end, next};
        start = next;
    }
    return std::nullopt;
}

} // namespace

TOtpParams::~TOtpParams() {
    Wipe(Secret);
}

// Accepts either case and skips spaces, tabs and dashes, so grouped secrets decode; "=" padding
// may only end the text. Each symbol adds 5 bits, and a byte is emitted whenever 8 are pending;
// leftover bits under 8 are dropped.
std::optional<std::string> Base32Decode(std::string_view text) {
    std::string bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    std::size_t symbols = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '\t')
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        if (padding)
            return std::nullopt; // data after padding
        const char upper = Upper(c);
        int value;
        if (upper >= 'A' && upper <= 'Z')
            value = upper - 'A';
        else if (upper >= '2' && upper <= '7')
            value = upper - '2' + 26;
        else
            return std::nullopt;
        // Only the low bits matter: at most 12 bits are pending, and older bits shifted out of the
        // buffer were already emitted.
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        bits += 5;
        ++symbols;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // Cleared because it still holds bits of the secret.
    buffer = 0;
    // 1, 3 or 6 symbols of a last group encode no whole number of bytes.
    const std::size_t rest = symbols % 8;
    // A whole group of 8 symbols gives 5 bytes; a last group of 2, 4, 5 or 7 symbols gives 1, 2, 3
    // or 4 bytes. So 16 symbols give 10 bytes.
    if (rest == 1 || rest == 3 || rest == 6) {
        Wipe(bytes);
        return std::nullopt;
    }
    return bytes;
}

// Emits 5 bits per symbol without padding, zero-filling the last partial group: 10 bytes give 16
// symbols and 1 byte gives 2.
std::string Base32Encode(std::string_view bytes) {
    std::string text;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text += kBase32Alphabet[(buffer >> bits) & 31];
        }
    }
    if (bits > 0)
        text += kBase32Alphabet[(buffer << (5 - bits)) & 31];
    return text;
}

// The counter, as 8 big-endian bytes, is the HMAC message under the secret. The low 4 bits of the
// last MAC byte pick an offset, and the 31 bits from there form the number. Requiring at least 20
// MAC bytes keeps offset + 3 at most 18, inside the MAC; a failed HMAC yields an empty string.
std::string OtpCodeAt(const TOtpParams& params, std::uint64_t counter) {
    std::array<unsigned char, 8> message{};
    for (int i = 7; i >= 0; --i) {
        message[static_cast<std::size_t>(i)] = static_cast<unsigned char>(counter & 0xFF);
        counter >>= 8;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int macLength = 0;
    if (!HMAC(Digest(params.Algorithm), params.Secret.data(), static_cast<int>(params.Secret.size()),
              message.data(), message.size(), mac.data(), &macLength) ||
        macLength < 20)
        return {};
    const unsigned offset = mac[macLength - 1] & 0x0F;
    std::uint32_t number = (static_cast<std::uint32_t>(mac[offset] & 0x7F) << 24) |
                           (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                           (static_cast<std::uint32_t>(mac[offset + 2]) << 8) | mac[offset + 3];
    WipeMemory(mac.data(), mac.size());

    std::string code;
    // A Steam code takes 5 symbols, least significant remainder first.
    if (params.Steam) {
        for (int i = 0; i < 5; ++i) {
            code += kSteamAlphabet[number % 26];
            number /= 26;
        }
        return code;
    }
    // With the 6 to 8 digits ParseOtpUri allows, the modulus stays within 32 bits.
    std::uint32_t modulus = 1;
    for (int i = 0; i < params.Digits; ++i)
        modulus *= 10;
    // Leading zeros are restored: with 6 digits, a remainder of 4321 gives "004321".
    code = std::to_string(number % modulus);
    if (code.size() < static_cast<std::size_t>(params.Digits))
        code.insert(0, static_cast<std::size_t>(params.Digits) - code.size(), '0');
    return code;
}

// The counter counts whole periods since the epoch, with a period of 30 when unset: time 59 gives
// counter 1; a negative time counts as 0.
std::string OtpCode(const TOtpParams& params, std::int64_t unixTime) {
    const std::int64_t period = params.Period > 0 ? params.Period : 30;
    return OtpCodeAt(params, unixTime < 0 ? 0 : static_cast<std::uint64_t>(unixTime / period));
}

// Seconds until the code changes, from 1 to period: time 59 with period 30 gives 30 - 29 = 1; a
// negative time gives the full period.
int OtpSecondsLeft(const TOtpParams& params, std::int64_t unixTime) {
    const std::int64_t period = params.Period > 0 ? params.Period : 30;
    return static_cast<int>(period - (unixTime < 0 ? 0 : unixTime % period));
}

std::int64_t OtpSystemTime() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Line breaks are trimmed only at the end, where a remarks line or a paste may carry them. hotp is
// matched on its own to give its own message; totp then needs a slash and a query.
TOtpParse ParseOtpUri(std::string_view uri) {
    while (!uri.empty() &&
           (uri.back() == ' ' || uri.back() == '\t' || uri.back() == '\r' || uri.back() == '\n'))
        uri.remove_suffix(1);
    while (!uri.empty() && (uri.front() == ' ' || uri.front() == '\t'))
        uri.remove_prefix(1);
    if (!StartsNoCase(uri, kScheme))
        return Failed("Die Adresse beginnt nicht mit otpauth://.");
    std::string_view rest = uri.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    const std::string_view type = rest.substr(0, slash);
    if (EqualsNoCase(type, "hotp"))
        return Failed("Zählerbasierte Einmalcodes (hotp) werden nicht unterstützt, nur zeitbasierte (totp).");
    if (!EqualsNoCase(type, "totp") || slash == std::string_view::npos)
        return Failed("Die Adresse ist kein zeitbasierter Einmalcode (otpauth://totp/...).");
    rest.remove_prefix(slash + 1);
    const std::size_t question = rest.find('?');
    if (question == std::string_view::npos)
        return Failed("Der Adresse fehlt der Schlüssel (secret=...).");

    TOtpParse result;
    TOtpParams& params = result.Params.emplace();
    // The label is decoded whole, so an encoded colon ends up in it just like a literal one.
    std::optional<std::string> label = PercentDecode(rest.substr(0, question));
    if (!label)
        return Failed("Die Bezeichnung in der Adresse ist falsch kodiert.");
    params.Label = std::move(*label);

    bool haveSecret = false, haveIssuer = false;
    std::optional<int> digits;
    std::string_view query = rest.substr(question + 1);
    // Pairs split at "&": empty pairs are skipped, a name without "=" gets an empty value, and
    // unknown names are ignored. secret and issuer may appear once; a repeated algorithm, digits
    // or period takes the last value.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty())
            continue;
        const std::size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        std::optional<std::string> value =
            PercentDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (!value)
            return Failed("Ein Wert in der Adresse ist falsch kodiert.");
        if (EqualsNoCase(name, "secret")) {
            if (haveSecret)
                return Failed("Die Adresse nennt den Schlüssel zweimal.");
            haveSecret = true;
            std::string error = TakeSecret(*value, params);
            // The decoded value holds the secret in Base32 and is wiped whether or not TakeSecret
            // accepted it.
            Wipe(*value);
            if (!error.empty())
                return Failed(std::move(error));
        } else if (EqualsNoCase(name, "issuer")) {
            if (haveIssuer)
                return Failed("Die Adresse nennt den Dienst zweimal.");
            haveIssuer = true;
            params.Issuer = std::move(*value);
        } else if (EqualsNoCase(name, "algorithm")) {
            if (EqualsNoCase(*value, "SHA1"))
                params.Algorithm = TOtpAlgorithm::Sha1;
            else if (EqualsNoCase(*value, "SHA256"))
                params.Algorithm = TOtpAlgorithm::Sha256;
            else if (EqualsNoCase(*value, "SHA512"))
                params.Algorithm = TOtpAlgorithm::Sha512;
            else
                return Failed("Unbekanntes Verfahren \"" + *value + "\" (erlaubt: SHA1, SHA256, SHA512).");
        } else if (EqualsNoCase(name, "digits")) {
            // Held aside and applied after the loop, so encoder=steam overrides digits whatever
            // their order.
            digits = SmallNumber(*value);
            if (!digits || *digits < 6 || *digits > 8)
                return Failed("Die Stellenzahl muss 6, 7 oder 8 sein.");
        } else if (EqualsNoCase(name, "period")) {
            const std::optional<int> period = SmallNumber(*value);
            if (!period || *period < 1 || *period > kMaxPeriod)
                return Failed("Die Gültigkeitsdauer muss 1 bis 3600 Sekunden betragen.");
            params.Period = *period;
        } else if (EqualsNoCase(name, "encoder")) {
            if (!EqualsNoCase(*value, "steam"))
                return Failed("Unbekannte Code-Darstellung \"" + *value + "\".");
            params.Steam = true;
        }
    }
    if (!haveSecret)
        return Failed("Der Adresse fehlt der Schlüssel (secret=...).");
    // Without encoder or digits, Digits keeps the value TOtpParams starts with.
    if (params.Steam)
        params.Digits = 5;
    else if (digits)
        params.Digits = *digits;
    return result;
}

// Accepts either a URI or a bare Base32 secret; a bare secret keeps the TOtpParams defaults. Text
// empty after trimming fails.
TOtpParse ParseOtpInput(std::string_view text) {
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (text.empty())
        return Failed("Kein Schlüssel angegeben.");
    if (StartsNoCase(text, kScheme))
        return ParseOtpUri(text);
    TOtpParse result;
    std::string error = TakeSecret(text, result.Params.emplace());
    if (!error.empty())
        return Failed(std::move(error));
    return result;
}

// Writes a URI ParseOtpUri reads back. SHA-1, 6 digits, a 30-second period and an empty issuer are
// left out.
std::string WriteOtpUri(const TOtpParams& params) {
    std::string uri(kScheme);
    uri += "totp/";
    // The colon between service and account is the label's own separator.
    const std::size_t colon = params.Label.find(':');
    // Only the first colon stays literal; any later one is encoded as %3A.
    if (colon == std::string::npos) {
        uri += PercentEncode(params.Label);
    } else {
        uri += PercentEncode(std::string_view(params.Label).substr(0, colon));
        uri += ':';
        uri += PercentEncode(std::string_view(params.Label).substr(colon + 1));
    }
    uri += "?secret=";
    uri += Base32Encode(params.Secret);
    if (!params.Issuer.empty())
        uri += "&issuer=" + PercentEncode(params.Issuer);
    // A Steam entry names only its encoder, since ParseOtpUri fixes its digits at 5.
    if (params.Steam) {
        uri += "&encoder=steam";
        return uri;
    }
    if (params.Algorithm == TOtpAlgorithm::Sha256)
        uri += "&algorithm=SHA256";
    else if (params.Algorithm == TOtpAlgorithm::Sha512)
        uri += "&algorithm=SHA512";
    if (params.Digits != 6)
        uri += "&digits=" + std::to_string(params.Digits);
    if (params.Period != 30)
        uri += "&period=" + std::to_string(params.Period);
    return uri;
}

// The first URI line, indentation included and break excluded; empty when there is none.
AnsiString OtpLineOf(const AnsiString& remarks) {
    const std::optional<TLine> line = FindOtpLine(remarks);
    return line ? remarks.substr(line->Begin, line->End - line->Begin) : AnsiString();
}

// Replaces the first URI line with uri, or removes it with its break when uri is empty. Without
// such a line, a non-empty uri is appended on a line of its own.
AnsiString RemarksWithOtpLine(const AnsiString& remarks, const AnsiString& uri) {
    const std::optional<TLine> line = FindOtpLine(remarks);
    if (line) {
        AnsiString result = remarks;
        if (!uri.empty()) {
            result.replace(line->Begin, line->End - line->Begin, uri);
        } else if (line->Begin > 0 && line->End == remarks.size()) {
            // The last line had no break of its own: the break before it goes with it.
            std::size_t from = line->Begin - 1;
            if (from > 0 && remarks[from] == '\n' && remarks[from - 1] == '\r')
                --from;
            result.erase(from);
        } else {
            result.erase(line->Begin, line->BreakEnd - line->Begin);
        }
        return result;
    }
    if (uri.empty())
        return remarks;
    if (remarks.empty())
        return uri;
    const char last = remarks.back();
    // CRLF is added only when the remarks do not already end with a break.
    return last == '\n' || last == '\r' ? remarks + uri : remarks + "\r\n" + uri;
}

AnsiString OtpRemarksForDisplay(const AnsiString& remarks) {
    // Every such line, not only the one that counts: a second pasted one holds a
    // secret as well.
    AnsiString result = remarks;
    const std::string_view note = kOtpRemarksNote;
    // The next search starts at the end of the note just written, so the note itself is never
    // examined and the loop always moves forward.
    for (std::optional<TLine> line = FindOtpLine(result); line;
         line = FindOtpLine(result, line->Begin + note.size())) {
        // The URI bytes, secret included, are overwritten in place before replace can rearrange
        // the buffer.
        WipeMemory(result.data() + line->Begin, line->End - line->Begin);
        result.replace(line->Begin, line->End - line->Begin, note);
    }
    return result;
}

// Parses only the first URI line of the remarks; the copied line is wiped after parsing and the
// parse's Params are moved out.
std::optional<TOtpParams> OtpOfRemarks(const AnsiString& remarks) {
    AnsiString line = OtpLineOf(remarks);
    if (line.empty())
        return std::nullopt;
    TOtpParse parse = ParseOtpUri(line);
    Wipe(line);
    return std::move(parse.Params);
}
