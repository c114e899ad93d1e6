// Time-based one-time codes of two-step logins, and where a key keeps their secret.
//
// A key's secret lives as one line "otpauth://totp/..." (the key URI services
// show as a QR code) in the key's remarks: the key file layout stays exactly as
// it is, every older program keeps the line as a line of text, and this unit is
// the only place that finds, parses, writes or removes that line. Everything
// that shows remarks to a person shows them through OtpRemarksForDisplay, which
// puts "Einmalcode eingerichtet" where the line is.
//
// Codes follow HOTP (counter-based, RFC 4226) and TOTP (the counter is the time
// in periods since 1970, RFC 6238) with HMAC-SHA1, SHA-256 or SHA-512, 6 to 8
// digits; the five-letter codes of one game shop ("encoder=steam") take the
// same truncated number and spell it in their own alphabet. The time is always
// handed in, so callers and tests choose the clock.
#pragma once

#include "tr_scramble.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TOtpAlgorithm { Sha1, Sha256, Sha512 };

// The decoded parameters of one secret. The secret's bytes are wiped when the
// object goes.
struct TOtpParams {
    TOtpParams() = default;
    TOtpParams(const TOtpParams&) = default;
    TOtpParams& operator=(const TOtpParams&) = default;
    ~TOtpParams();

    std::string Secret; // raw key bytes
    TOtpAlgorithm Algorithm = TOtpAlgorithm::Sha1;
    int Digits = 6;  // 6 ... 8; 5 for the game shop's codes
    int Period = 30; // seconds
    bool Steam = false;
    std::string Label;  // percent-decoded, as the URI gave it ("Dienst:konto")
    std::string Issuer; // percent-decoded
};

// What reading a secret answers: the parameters, or a German message that says
// what is wrong (for the key dialog).
struct TOtpParse {
    std::optional<TOtpParams> Params;
    std::string Error;
};

// Base32 (RFC 4648) without regard to case; blanks and dashes between groups and
// "=" padding at the end are allowed. nullopt for any other character or a
// length no byte sequence encodes to.
std::optional<std::string> Base32Decode(std::string_view text);
// Upper case, no padding: the form the key URI uses.
std::string Base32Encode(std::string_view bytes);

// The code for one counter value, as text with leading zeros (or five letters).
std::string OtpCodeAt(const TOtpParams& params, std::uint64_t counter);
// The code valid at unixTime (seconds since 1970, UTC).
std::string OtpCode(const TOtpParams& params, std::int64_t unixTime);
// Seconds until the code of unixTime is replaced: 1 ... Period.
int OtpSecondsLeft(const TOtpParams& params, std::int64_t unixTime);
// The system clock in seconds since 1970: the default clock of the programs.
std::int64_t OtpSystemTime();

// An "otpauth://totp/..." URI; the query parameters secret (required), issuer,
// algorithm, digits, period and encoder; others are ignored, as services add
// their own (image, ...).
TOtpParse ParseOtpUri(std::string_view uri);
// What a person pastes: a whole URI or a bare Base32 secret (defaults SHA-1, 6
// digits, 30 s).
TOtpParse ParseOtpInput(std::string_view text);
// The URI of params; only parameters that differ from the defaults are written.
std::string WriteOtpUri(const TOtpParams& params);

// ---- the line in a key's remarks (Windows-1252 text, lines end in CR LF) ----

inline constexpr const char* kOtpRemarksNote = "Einmalcode eingerichtet";

// The first line of the remarks that starts with "otpauth://" (letter case
// aside, blanks before it allowed), without its line break; empty when there is
// none.
AnsiString OtpLineOf(const AnsiString& remarks);
// The remarks with that line replaced by uri, or uri added as a last line when
// there is none; an empty uri removes the line with its break. Other lines and
// their breaks stay byte for byte.
AnsiString RemarksWithOtpLine(const AnsiString& remarks, const AnsiString& uri);
// The remarks without the line: what the key dialog's remarks box shows.
inline AnsiString RemarksWithoutOtpLine(const AnsiString& remarks) {
    return RemarksWithOtpLine(remarks, "");
}
// The remarks as shown to a person: the line replaced by "Einmalcode eingerichtet".
AnsiString OtpRemarksForDisplay(const AnsiString& remarks);
// The parameters of the key's line; nullopt when there is none or it does not parse.
std::optional<TOtpParams> OtpOfRemarks(const AnsiString& remarks);
