/*
 * Tests the password strength estimate and the health check over a key collection. The strength
 * tests map known passwords and bit counts to the meter's classes and German words. They also
 * check that the early-stopping weak test gives the same weak answer and bit count as the full
 * estimate, for UTF-8 and store text alike. The HealthCheck fixture fills a collection with
 * numbered keys and runs THealthCheck against a fixed day. It compares the findings as compact
 * text: key, reason and, for reuse, group and group size. Further tests cover expiry, working on a
 * copy, equal results for any thread count, and cancelling.
 */
#include "tr_health.h"
#include "tr_strength.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TKnownPassword {
    const char* Password; // UTF-8
    TStrength Expected;
};

// Dictionary words, keyboard runs and short random texts against the classes
// the meter shows; each well away from a class boundary.
const TKnownPassword kKnownPasswords[] = {
    {"", TStrength::VeryWeak},
    {"password", TStrength::VeryWeak},
    {"QWERTZUIOP", TStrength::VeryWeak},
    {"Hund2019!", TStrength::VeryWeak},
    {"Kaffeetasse", TStrength::Weak},
    {"Bxq7Lm", TStrength::Weak},
    {"Fahrrad-Keller", TStrength::Medium},
    {"ZtrWq9Lm3#", TStrength::Medium},
    {"\xC3\x96l-K\xC3\xA4nnchen5", TStrength::Strong},
    {"gH7$kL9@mN2!pQ4&", TStrength::Strong},
    {"gH7$kL9@mN2!pQ4&zR8*wT5", TStrength::VeryStrong},
};

// On a failure the message shows the password and its estimated bits, so a shift in the estimate
// can be read off directly.
TEST(Strength, KnownPasswordsFallIntoTheirClasses) {
    for (const TKnownPassword& known : kKnownPasswords) {
        const double bits = PasswordBitsUtf8(known.Password);
        EXPECT_EQ(StrengthOf(bits), known.Expected) << known.Password << ": " << bits << " bits";
    }
}

// PasswordBits takes store text, and the estimate must be the exact same double as for the UTF-8
// spelling. Empty text must give exactly zero bits.
TEST(Strength, StorePasswordsAreEstimatedAsTheirUtf8Text) {
    // "Öl-Kännchen5" in Windows-1252.
    EXPECT_DOUBLE_EQ(PasswordBits("\xD6l-K\xE4nnchen5"), PasswordBitsUtf8("\xC3\x96l-K\xC3\xA4nnchen5"));
    EXPECT_EQ(PasswordBits(""), 0);
}

// The health report's early stop for long passwords gives the full search's
// answer to "weak?": random passwords stop after their first 20 bytes, long
// passwords made of patterns go to the full search and stay weak.
TEST(Strength, EarlyStopAgreesWithTheFullSearch) {
    const struct {
        const char* Password;
        bool StopsEarly;
    } cases[] = {
        {"gH7$kL9@mN2!pQ4&zR8*wT5", true},
        {"Xq3:v(8Lr/0b\\Kd%Tz+Wm.Ay7&Hn2Jc*Pe5)Fu9", true},
        {"9f2k4m7q1x8z3v6b5n0p2r7t4w9y1", true},
        {"\xC3\x96l-K\xC3\xA4nnchen5-Z\xC3\xBCrich!Qx7Lm2", true},
        {"passwordpasswordpasswordpassword", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"abcdefghijklmnopqrstuvwxyz0123456789", false},
        {"qwertzuiopasdfghjklyxcvbnm", false},
        {"1234567890123456789012345678901234567890", false},
        {"Sommer2019Sommer2019Sommer2019", false},
        {"passwort1234passwort1234!", false},
    };
    for (const auto& c : cases) {
        const double full = PasswordBitsUtf8(c.Password);
        EXPECT_EQ(WeakCheckStopsEarly(c.Password), c.StopsEarly) << c.Password;
        // The optional has a value exactly when the full estimate is below kWeakBits; a strong
        // password gives an empty optional.
        EXPECT_EQ(WeakPasswordBitsUtf8(c.Password).has_value(), full < kWeakBits)
            << c.Password << ": " << full;
        // A weak password carries the full estimate.
        if (full < kWeakBits) {
            EXPECT_DOUBLE_EQ(*WeakPasswordBitsUtf8(c.Password), full) << c.Password;
        }
    }
    // Store text: the same answers as its UTF-8 form.
    EXPECT_FALSE(WeakPasswordBits("\xD6l-K\xE4nnchen5-Z\xFCrich!Qx7Lm2").has_value());
    // Thirty equal letters must still be reported weak through the store text entry point.
    EXPECT_TRUE(WeakPasswordBits("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa").has_value());

    // Many generated passwords of 21 to 40 characters: random ones from
    // alphabets of one to four classes, and ones built from words and digits.
    std::mt19937 random(2026);
    const char* const alphabets[] = {
        "abcdefghijklmnopqrstuvwxyz", "0123456789", "abcdefghijklmnopqrstuvwxyz0123456789",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*.:()/%&+"};
    const char* const words[] = {"sommer", "Passwort", "hallo",  "123",    "2019", "qwertz", "abc",   "!",
                                 "Liebe",  "schatz",   "dragon", "master", "0000", "asdf",   "Berlin"};
    int early = 0, weak = 0;
    // The fixed seed makes the 600 texts the same on every run. Even i draws letters from alphabet
    // i / 2 % 4, so i = 0, 2, 4, 6, 8 use alphabets 0, 1, 2, 3, 0. Odd i appends whole words.
    for (int i = 0; i < 600; ++i) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(21, 40)(random);
        if (i % 2 == 0) {
            const std::string alphabet = alphabets[i / 2 % 4];
            std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
            while (int(text.size()) < length)
                text += alphabet[pick(random)];
        } else {
            std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
            // Words are appended whole, so the text can overrun the drawn length: with length 21
            // and 19 characters so far, adding "Passwort" gives 27.
            while (int(text.size()) < length)
                text += words[pick(random)];
        }
        const double full = PasswordBitsUtf8(text.c_str());
        early += WeakCheckStopsEarly(text);
        weak += full < kWeakBits;
        // ASSERT stops at the first disagreement instead of reporting hundreds of follow-on
        // failures.
        ASSERT_EQ(WeakPasswordBitsUtf8(text).has_value(), full < kWeakBits) << text << ": " << full;
    }
    // Both ways were taken, and both answers given.
    EXPECT_GT(early, 100);
    EXPECT_GT(weak, 10);
}

// Each class starts at its lower bound, inclusive: 28, 40, 65 and 100 bits.
TEST(Strength, ClassBoundariesAndWords) {
    const struct {
        double Bits;
        TStrength Expected;
        const char* Word;
    } cases[] = {
        {0, TStrength::VeryWeak, "sehr schwach"},   {27.99, TStrength::VeryWeak, "sehr schwach"},
        {28, TStrength::Weak, "schwach"},           {39.99, TStrength::Weak, "schwach"},
        {40, TStrength::Medium, "mittel"},          {64.99, TStrength::Medium, "mittel"},
        {65, TStrength::Strong, "stark"},           {99.99, TStrength::Strong, "stark"},
        {100, TStrength::VeryStrong, "sehr stark"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrengthOf(c.Bits), c.Expected) << c.Bits;
        EXPECT_STREQ(StrengthWord(StrengthOf(c.Bits)), c.Word) << c.Bits;
    }
}

class HealthCheck : public ::testing::Test {
protected:
    HealthCheck() { FKeys.SetMasterPassword("Masterpasswort"); }

    // The description number is the count before adding, so it equals the key's index. An expiry
    // of 0 means the key has no expiry date.
    int Add(const AnsiString& password, TDateTime expiry = 0) {
        auto key = std::make_unique<TSecret>(&FKeys);
        key->SetDescription("Schl\xFC"
                            "ssel " +
                            std::to_string(FKeys.Count()));
        key->SetPassword(password);
        key->SetExpirationDate(expiry);
        return FKeys.Add(std::move(key));
    }

    // The reasons array is indexed by the enum's int value, so its order must follow
    // THealthReason. Every entry ends with a blank, which explains the trailing blank in the
    // expected strings.
    static std::string Describe(const std::vector<THealthFinding>& findings) {
        static const char* const reasons[] = {"weak", "empty", "reused", "expired", "expiring"};
        std::string text;
        for (const THealthFinding& f : findings) {
            text += std::to_string(f.Key) + ":" + reasons[static_cast<int>(f.Reason)];
            if (f.Reason == THealthReason::Reused)
                text += std::to_string(f.Group) + "/" + std::to_string(f.GroupSize);
            text += " ";
        }
        return text;
    }

    TSecretList FKeys;
    // A fixed day keeps the expiry results independent of the clock.
    const TDateTime FToday = EncodeDate(2026, 12, 15);
};

// Groups are numbered by the first key of each password. Key 0 (strong2) starts group 1, key 1
// (strong1) starts group 2, and key 2 starts group 3.
TEST_F(HealthCheck, ReusedPasswordsFormGroupsInTheOrderOfTheirFirstKey) {
    const AnsiString strong1 = "gH7$kL9@mN2!pQ4&", strong2 = "Wz8%rT3#vB6^yU1*";
    Add(strong2);           // 0: group 1 of 2
    Add(strong1);           // 1: group 2 of 3
    Add("Kaffeetasse");     // 2: weak, used once
    Add(strong1);           // 3
    Add("");                // 4: empty, never counted as reused
    Add(strong2);           // 5
    // Even though it is already weak, key 9 keeps its own "weak" finding, which comes before its
    // reuse finding.
    Add("");                // 6
    Add(strong1);           // 7
    Add("gH7$kL9@mN2!pQ4"); // 8: a prefix is another password
    Add("Kaffeetasse ");    // 9: trailing blanks are not stored: same as key 2
    THealthCheck check(FKeys, FToday);
    ASSERT_TRUE(check.Run());
    EXPECT_EQ(Describe(check.Findings()), "0:reused1/2 1:reused2/3 2:weak 2:reused3/2 3:reused2/3 4:empty "
                                          "5:reused1/2 6:empty 7:reused2/3 9:weak 9:reused3/2 ");
    // Nine keys have at least one finding: every key except key 8.
    EXPECT_EQ(check.ListedKeys(), 9);
    // Four distinct non-empty passwords are estimated: strong2, strong1, "Kaffeetasse" and the
    // prefix.
    EXPECT_EQ(check.Total(), 4); // distinct passwords estimated
    EXPECT_LT(check.Findings()[2].Bits, kWeakBits);
}

// A key is expired when its day lies before today. It is expiring from today through 14 days
// ahead, so +15 counts as fine.
TEST_F(HealthCheck, ExpiredAndExpiringByTheGivenToday) {
    const AnsiString strong = "gH7$kL9@mN2!pQ4&";
    Add(strong + "a", FToday - 400);          // 0 expired
    Add(strong + "b", FToday - 1);            // 1 expired
    Add(strong + "c", FToday);                // 2 expires today: soon, not yet expired
    Add(strong + "d", FToday + 14);           // 3 soon
    Add(strong + "e", FToday + 15);           // 4 fine
    Add(strong + "f", 0);                     // 5 no expiry date
    Add("", FToday + 3);                      // 6 empty and soon
    THealthCheck check(FKeys, FToday + 0.75); // the time of day does not count
    ASSERT_TRUE(check.Run());
    EXPECT_EQ(Describe(check.Findings()), "0:expired 1:expired 2:expiring 3:expiring 6:empty 6:expiring ");
    // Findings 1 and 3 belong to keys 1 and 3 and carry the expiry day.
    EXPECT_EQ(check.Findings()[1].Date, FToday - 1);
    EXPECT_EQ(check.Findings()[3].Date, FToday + 14);
}

// The check is built before the collection changes, and its findings still show both original
// weak, reused passwords.
TEST_F(HealthCheck, WorksOnItsOwnCopyWhileTheCollectionChanges) {
    Add("Kaffeetasse");
    Add("Kaffeetasse");
    THealthCheck check(FKeys, FToday, 2);
    FKeys.Items(0)->SetPassword("gH7$kL9@mN2!pQ4&");
    FKeys.Clear();
    ASSERT_TRUE(check.Run());
    EXPECT_EQ(Describe(check.Findings()), "0:weak 0:reused1/2 1:weak 1:reused1/2 ");
}

TEST_F(HealthCheck, ThreadsFindWhatOneThreadFinds) {
    // Since 919 and 1000 share no factor, the numeric suffixes are distinct for i below 1000.
    // Reuse therefore comes only from the 43 "Kaffeetasse" keys at i = 0, 7, ..., 294. Every 11th
    // key expires i % 20 days ahead: i = 11 is expiring and i = 55 is fine.
    for (int i = 0; i < 300; ++i)
        Add(i % 7 == 0 ? AnsiString("Kaffeetasse") : "Xk4mPq9z-" + std::to_string(i * 7919 % 1000),
            i % 11 == 0 ? FToday + i % 20 : 0);
    THealthCheck one(FKeys, FToday, 1), four(FKeys, FToday, 4);
    ASSERT_TRUE(one.Run());
    ASSERT_TRUE(four.Run());
    EXPECT_EQ(four.Threads(), 4);
    EXPECT_EQ(Describe(four.Findings()), Describe(one.Findings()));
    // After a finished run every distinct password has been counted as done.
    EXPECT_EQ(four.Done(), four.Total());
}

// The 4000 distinct passwords make the run long enough to cancel it partway. The first block
// cancels before Run, which then returns false with no findings.
TEST_F(HealthCheck, CancelLeavesNoFindings) {
    for (int i = 0; i < 4000; ++i)
        Add("Kaffee-" + std::to_string(i) + "-tasse-" + std::to_string(i * 31));
    Add("");
    {
        THealthCheck check(FKeys, FToday, 2);
        check.Cancel();
        EXPECT_FALSE(check.Run());
        EXPECT_TRUE(check.Findings().empty());
    }
    THealthCheck check(FKeys, FToday, 2);
    // The lambda holds check by reference, which stays valid because the thread is joined before
    // check goes out of scope. It cancels once ten passwords are done.
    std::thread canceller([&] {
        while (check.Done() < 10)
            std::this_thread::yield();
        check.Cancel();
    });
    const bool finished = check.Run();
    canceller.join();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(check.Findings().empty());
    EXPECT_LT(check.Done(), 4000);
    // A cancelled check can run again to the end.
    THealthCheck again(FKeys, FToday, 2);
    EXPECT_TRUE(again.Run());
    EXPECT_EQ(again.ListedKeys(), 1);
}

} // namespace
