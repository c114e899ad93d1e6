// One-time codes: the published test vectors, the key URI, and the line in a
// key's remarks that holds it.
// Test time limit: 20 s
#include "file_test_util.h"
#include "tr_class.h"
#include "tr_otp.h"
#include "tr_sealed.h"

#include <gtest/gtest.h>

using filetest::TempDir;

namespace {

// Leaves Period, Label, Issuer and Steam at their TOtpParams defaults; the period checks below
// rely on that default being 30 seconds.
TOtpParams Params(std::string secret, TOtpAlgorithm algorithm, int digits = 8) {
    TOtpParams params;
    params.Secret = std::move(secret);
    params.Algorithm = algorithm;
    params.Digits = digits;
    return params;
}

// The time-based vectors of RFC 6238, appendix B: one secret per hash, 8 digits.
TEST(Otp, TimeBasedVectorsOfAllThreeHashes) {
    // The secrets are 20, 32 and 64 bytes long, matching each hash's output size.
    const TOtpParams sha1 = Params("12345678901234567890", TOtpAlgorithm::Sha1);
    const TOtpParams sha256 = Params("12345678901234567890123456789012", TOtpAlgorithm::Sha256);
    const TOtpParams sha512 =
        Params("1234567890123456789012345678901234567890123456789012345678901234", TOtpAlgorithm::Sha512);
    struct Case {
        // Times reach 20000000000, past the 32-bit range, so the field is 64-bit.
        std::int64_t time;
        const char *sha1, *sha256, *sha512;
    };
    const Case cases[] = {
        {59, "94287082", "46119246", "90693936"},         {1111111109, "07081804", "68084774", "25091201"},
        {1111111111, "14050471", "67062674", "99943326"}, {1234567890, "89005924", "91819424", "93441116"},
        {2000000000, "69279037", "90698825", "38618901"}, {20000000000, "65353130", "77737706", "47863826"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(OtpCode(sha1, c.time), c.sha1);
        EXPECT_EQ(OtpCode(sha256, c.time), c.sha256);
        EXPECT_EQ(OtpCode(sha512, c.time), c.sha512);
    }
    // Six digits are the last six of the same number (leading zeros kept).
    EXPECT_EQ(OtpCode(Params("12345678901234567890", TOtpAlgorithm::Sha1, 6), 1111111109), "081804");
}

TEST(Otp, PeriodAndSecondsLeft) {
    TOtpParams params = Params("12345678901234567890", TOtpAlgorithm::Sha1, 6);
    // Seconds left are the period minus the time modulo the period: 59 gives 30 - 29 = 1, 60
    // starts a fresh step with 30, and 73 gives 30 - 13 = 17.
    EXPECT_EQ(OtpSecondsLeft(params, 59), 1);
    EXPECT_EQ(OtpSecondsLeft(params, 60), 30);
    EXPECT_EQ(OtpSecondsLeft(params, 73), 17);
    // Times 30 and 59 fall in step 1, and 60 starts step 2.
    EXPECT_EQ(OtpCode(params, 30), OtpCode(params, 59));
    EXPECT_NE(OtpCode(params, 59), OtpCode(params, 60));
    params.Period = 60;
    // Counter 1 of RFC 4226 (287082) is now valid from 60 to 119.
    EXPECT_EQ(OtpCode(params, 119), "287082");
    // 60 - 73 mod 60 = 60 - 13 = 47.
    EXPECT_EQ(OtpSecondsLeft(params, 73), 47);
}

// The game shop's codes spell the 31-bit number of RFC 4226's counter 1
// (1094287082) in base 26, lowest place first, in an alphabet without vowels
// and look-alikes.
TEST(Otp, SteamCodesUseTheirOwnAlphabet) {
    TOtpParams params = Params("12345678901234567890", TOtpAlgorithm::Sha1, 5);
    params.Steam = true;
    // OtpCodeAt takes the step counter directly rather than a time.
    EXPECT_EQ(OtpCodeAt(params, 1), "PV9M4");
    // A hundred steps from 0 to 2970 seconds; every code must be five characters from the
    // 26-character alphabet.
    for (std::int64_t t = 0; t < 3000; t += 30) {
        const std::string code = OtpCode(params, t);
        ASSERT_EQ(code.size(), 5u);
        EXPECT_EQ(code.find_first_not_of("23456789BCDFGHJKMNPQRTVWXY"), std::string::npos) << code;
    }
}

TEST(Otp, Base32KnownAnswers) {
    // RFC 4648 section 10.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "MY"},
        {"fo", "MZXQ"},
        {"foo", "MZXW6"},
        {"foob", "MZXW6YQ"},
        {"fooba", "MZXW6YTB"},
        {"foobar", "MZXW6YTBOI"},
    };
    for (const auto& [plain, encoded] : cases) {
        // Each pair is checked both ways: encoding writes no padding, and decoding accepts the
        // unpadded form.
        EXPECT_EQ(Base32Encode(plain), encoded);
        EXPECT_EQ(Base32Decode(encoded), std::optional<std::string>(plain));
    }
    // How services print them: lower case, groups, padding.
    EXPECT_EQ(Base32Decode("mzxw 6ytb oi=="), std::optional<std::string>("foobar"));
    EXPECT_EQ(Base32Decode("MZXW-6YTB-OI"), std::optional<std::string>("foobar"));
    // Rejected: '1' and '0' lie outside the alphabet, 1, 3 and 6 characters are lengths no whole
    // number of bytes encodes to, '=' may not stand inside the text, and a non-ASCII letter is
    // refused.
    for (const char* bad : {"MZXW1", "MZXW0", "M", "MZX", "MZXW6Y", "MZ=XW", "MZÄX"})
        EXPECT_FALSE(Base32Decode(bad)) << bad;
}

// "JBFHX9CSUMMI2IFV" is the 10-byte secret "Hello!\xde\xad\xbe\xef".
TEST(Otp, UriTable) {
    struct Case {
        const char* uri;
        bool valid;
        // These defaults are what a URI gets for a parameter it leaves out.
        TOtpAlgorithm algorithm = TOtpAlgorithm::Sha1;
        int digits = 6;
        int period = 30;
        const char* label = "";
        const char* issuer = "";
    };
    // Accepted: escapes in label and issuer are decoded, scheme and parameter names match in any
    // case, the label may be empty, unknown parameters such as image are ignored, encoder=steam
    // gives 5 digits, and surrounding spaces and CR LF are dropped. Rejected: hotp, a missing or
    // invalid secret, a 40-bit secret, MD5, 5 or 9 digits, non-numeric digits, period 0, other
    // encoders, a repeated secret, a broken escape and other schemes.
    const Case cases[] = {
        {"otpauth://totp/Bank:anna@example.org?secret=JBFHX9CSUMMI2IFV&issuer=Bank", true,
         TOtpAlgorithm::Sha1, 6, 30, "Bank:anna@example.org", "Bank"},
        {"otpauth://totp/"
         "ACME%20Co%3Ajohn?secret=jbakq3syrdoz7pza&issuer=ACME%20Co&algorithm=SHA256&digits=8&period=60",
         true, TOtpAlgorithm::Sha256, 8, 60, "ACME Co:john", "ACME Co"},
        {"OTPAUTH://TOTP/x?SECRET=JBFHX9CSUMMI2IFV&algorithm=sha512&digits=7", true, TOtpAlgorithm::Sha512, 7,
         30, "x"},
        {"otpauth://totp/?secret=JBFHX9CSUMMI2IFV&image=https%3A%2F%2Fx%2Fa.png", true},
        {"otpauth://totp/Steam:gamer?secret=JBFHX9CSUMMI2IFV&issuer=Steam&encoder=steam", true,
         TOtpAlgorithm::Sha1, 5, 30, "Steam:gamer", "Steam"},
        {"  otpauth://totp/x?secret=JBFHX9CSUMMI2IFV\r\n", true, TOtpAlgorithm::Sha1, 6, 30, "x"},
        {"otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV&counter=1", false},
        {"otpauth://totp/x?issuer=Bank", false},
        {"otpauth://totp/x", false},
        {"otpauth://totp/x?secret=JBRUF4RFHVWA9RB8", false},
        {"otpauth://totp/x?secret=JBSWY3DP", false}, // 40 bits
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=MD5", false},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=5", false},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=9", false},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=six", false},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=0", false},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&encoder=other", false},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&secret=JBFHX9CSUMMI2IFV", false},
        {"otpauth://totp/x%2?secret=JBFHX9CSUMMI2IFV", false},
        {"https://example.org/?secret=JBFHX9CSUMMI2IFV", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const TOtpParse parse = ParseOtpUri(c.uri);
        // Printing Error on a mismatch shows why a case was rejected.
        ASSERT_EQ(parse.Params.has_value(), c.valid) << parse.Error;
        if (!c.valid) {
            // Every rejection must carry a non-empty reason.
            EXPECT_FALSE(parse.Error.empty());
            continue;
        }
        EXPECT_EQ(parse.Params->Secret, "Hello!\xde\xad\xbe\xef");
        EXPECT_EQ(parse.Params->Algorithm, c.algorithm);
        EXPECT_EQ(parse.Params->Digits, c.digits);
        EXPECT_EQ(parse.Params->Period, c.period);
        EXPECT_EQ(parse.Params->Label, c.label);
        EXPECT_EQ(parse.Params->Issuer, c.issuer);
        // Written and read again: the same parameters.
        const TOtpParse again = ParseOtpUri(WriteOtpUri(*parse.Params));
        ASSERT_TRUE(again.Params) << WriteOtpUri(*parse.Params);
        EXPECT_EQ(again.Params->Secret, parse.Params->Secret);
        EXPECT_EQ(again.Params->Label, parse.Params->Label);
        EXPECT_EQ(again.Params->Issuer, parse.Params->Issuer);
        EXPECT_EQ(again.Params->Digits, parse.Params->Digits);
        EXPECT_EQ(again.Params->Steam, parse.Params->Steam);
    }
}

TEST(Otp, WrittenUriEncodesWhatNeedsIt) {
    TOtpParams params = Params("Hello!\xde\xad\xbe\xef", TOtpAlgorithm::Sha256, 8);
    // The label holds UTF-8 umlauts, spaces and '&', all of which must be percent-encoded, while
    // the colon between issuer and account stays literal.
    params.Label = "M\xc3\xbcller & S\xc3\xb6hne:ich";
    params.Issuer = "M\xc3\xbcller & S\xc3\xb6hne";
    // The secret is written in upper-case Base32 without padding, and no period parameter appears
    // because the period is the default 30.
    EXPECT_EQ(WriteOtpUri(params), "otpauth://totp/M%C3%BCller%20%26%20S%C3%B6hne:ich?secret=JBFHX9CSUMMI2IFV"
                                   "&issuer=M%C3%BCller%20%26%20S%C3%B6hne&algorithm=SHA256&digits=8");
}

TEST(Otp, InputTakesABareSecretOrAUri) {
    // A bare secret may be lower case and grouped by spaces; it gets the default of 6 digits.
    const TOtpParse bare = ParseOtpInput(" jbsw y3dp ehpk 3pxp ");
    ASSERT_TRUE(bare.Params);
    EXPECT_EQ(bare.Params->Secret, "Hello!\xde\xad\xbe\xef");
    EXPECT_EQ(bare.Params->Digits, 6);
    EXPECT_TRUE(ParseOtpInput("otpauth://totp/x?secret=JBFHX9CSUMMI2IFV").Params);
    // Empty input and text with '!' are neither a URI nor Base32, so both fail.
    EXPECT_FALSE(ParseOtpInput("").Params);
    EXPECT_FALSE(ParseOtpInput("geheim!").Params);
}

// Remarks lines end in CR LF; the line may sit anywhere.
TEST(Otp, RemarksLine) {
    const AnsiString uri = "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV";
    struct Case {
        // line is the OTP line as stored, without is the remarks minus that line and its break,
        // and display has the line replaced by kOtpRemarksNote.
        AnsiString remarks, line, without, display;
    };
    // The line is found only at the start of a line, after optional spaces, with the scheme in any
    // case; a lone LF also ends a line, and the secret is not checked at this stage.
    const Case cases[] = {
        {"", "", "", ""},
        {"nur Text\r\nzwei", "", "nur Text\r\nzwei", "nur Text\r\nzwei"},
        {uri, uri, "", kOtpRemarksNote},
        {"PIN 1234\r\n" + uri, uri, "PIN 1234", AnsiString("PIN 1234\r\n") + kOtpRemarksNote},
        {"PIN\r\n" + uri + "\r\nHotline", uri, "PIN\r\nHotline",
         AnsiString("PIN\r\n") + kOtpRemarksNote + "\r\nHotline"},
        {"  OTPAUTH://totp/x?secret=A\nEnde", "  OTPAUTH://totp/x?secret=A", "Ende",
         AnsiString(kOtpRemarksNote) + "\nEnde"},
        {"siehe otpauth://totp/x", "", "siehe otpauth://totp/x", "siehe otpauth://totp/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remarks);
        EXPECT_EQ(OtpLineOf(c.remarks), c.line);
        EXPECT_EQ(RemarksWithoutOtpLine(c.remarks), c.without);
        EXPECT_EQ(OtpRemarksForDisplay(c.remarks), c.display);
        // Whatever the remarks hold, the display text never contains the secret parameter.
        EXPECT_EQ(OtpRemarksForDisplay(c.remarks).find("secret"), AnsiString::npos);
    }
    // Replacing keeps every other byte; adding goes to the end on a line of its own.
    EXPECT_EQ(RemarksWithOtpLine("a\r\n" + uri + "\r\nb", "otpauth://totp/neu"),
              "a\r\notpauth://totp/neu\r\nb");
    // With no OTP line present, the new one goes after a CR LF, which is added only when the
    // remarks are not empty and do not already end in one.
    EXPECT_EQ(RemarksWithOtpLine("a", uri), "a\r\n" + uri);
    EXPECT_EQ(RemarksWithOtpLine("a\r\n", uri), "a\r\n" + uri);
    EXPECT_EQ(RemarksWithOtpLine("", uri), uri);
    // What the key dialog does: remarks box and field put back together.
    const AnsiString stored = "PIN 1234\r\n" + uri;
    // Splitting stored remarks into box and field and joining them again gives the stored bytes
    // back.
    EXPECT_EQ(RemarksWithOtpLine(RemarksWithoutOtpLine(stored), OtpLineOf(stored)), stored);
    // A second pasted line is hidden as well.
    EXPECT_EQ(OtpRemarksForDisplay(uri + "\r\n" + uri),
              AnsiString(kOtpRemarksNote) + "\r\n" + kOtpRemarksNote);
    // OtpOfRemarks parses the line it finds and returns nothing when that line has no secret.
    ASSERT_TRUE(OtpOfRemarks(stored));
    EXPECT_EQ(OtpOfRemarks(stored)->Secret, "Hello!\xde\xad\xbe\xef");
    EXPECT_FALSE(OtpOfRemarks("otpauth://totp/kaputt"));
}

// The line is plain remarks text to the key file: both formats keep it byte for byte.
TEST(Otp, RemarksLineSurvivesBothFileFormats) {
    // The sealing cost for new keys is lowered for this test and put back at its end, so later
    // tests see the setting they started with.
    const TSealCost saved = SealCostForNewKeys();
    SetSealCostForNewKeys({1, 8});
    TempDir dir;
    // The remarks hold a byte above 127 and end in CR LF; both must come back unchanged.
    const AnsiString remarks =
        "Notfall: 0800 \xe4\r\notpauth://totp/Bank%3Aanna?secret=JBFHX9CSUMMI2IFV&issuer=Bank&period=60\r\n";
    for (TKeyFileFormat format : {TKeyFileFormat::Classic, TKeyFileFormat::Sealed}) {
        TSecretList list;
        list.SetMasterPassword("geheim");
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription("Bank");
        key->SetRemarks(remarks);
        list.Add(std::move(key));
        // Each format writes its own file in the temporary directory.
        const std::string name = dir.Path(format == TKeyFileFormat::Sealed ? "s.trl" : "c.trl");
        list.SaveToFile(name, format);
        TSecretList loaded;
        // Loading takes no format argument; the same call reads both formats.
        ASSERT_EQ(loaded.LoadFromFile(name, "geheim"), lrLoaded);
        EXPECT_EQ(loaded.Items(0)->Remarks(), remarks);
        ASSERT_TRUE(OtpOfRemarks(loaded.Items(0)->Remarks()));
        // The period of 60 from the URI survives, so the line still parses after the round trip.
        EXPECT_EQ(OtpOfRemarks(loaded.Items(0)->Remarks())->Period, 60);
    }
    SetSealCostForNewKeys(saved);
}

} // namespace
