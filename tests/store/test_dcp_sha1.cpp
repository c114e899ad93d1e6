/*
 * Checks the SHA-1 hasher TDCP_sha1 against its class values, the FIPS sample digests and the
 * rules for when it may be used. Every digest goes through Start, one or more Feed or FeedText
 * calls, then Finish into a 20-byte buffer, and is compared as lowercase hex. Feeding the same
 * message in pieces of several sizes shows the digest does not depend on how input is split across
 * calls. The last test shows that a hash never started, already finished or wiped reports itself
 * uninitialized and throws EDCP_hash on any further Feed, FeedText or Finish.
 */
#include "dcp_sha1.h"
#include "tr_errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each byte becomes two lowercase digits, high nibble first, so the byte 0xA9 gives "a9" and a
// 20-byte digest gives 40 characters.
std::string Hex(const unsigned char* data, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

// Feeds the message in pieces of the given size so block boundaries fall inside Feed calls.
std::string Digest(const std::string& message, std::size_t piece) {
    TDCP_sha1 hash;
    hash.Start();
    for (std::size_t at = 0; at < message.size(); at += piece)
        hash.Feed(message.data() + at, std::min(piece, message.size() - at));
    unsigned char digest[20];
    hash.Finish(digest);
    return Hex(digest, sizeof digest);
}

} // namespace

TEST(Sha1, ClassValuesAndSelfTest) {
    // The base class answers with placeholder values and a failing self-test.
    EXPECT_EQ(TDCP_hash::GetId(), -1);
    EXPECT_EQ(TDCP_hash::GetAlgorithm(), "");
    EXPECT_EQ(TDCP_hash::GetHashSize(), -1);
    EXPECT_FALSE(TDCP_hash::SelfTest());

    TDCP_sha1 sha1;
    // Asking through a base reference shows that Id, Algorithm and HashSize are answered by the
    // SHA-1 class itself.
    const TDCP_hash& hash = sha1;
    EXPECT_EQ(hash.Id(), 2);
    EXPECT_EQ(hash.Algorithm(), "SHA1");
    EXPECT_EQ(hash.HashSize(), 160);
    EXPECT_TRUE(TDCP_sha1::SelfTest());
}

TEST(Sha1, FipsDigestsWhateverTheFeedSizes) {
    struct TCase {
        std::string Message;
        const char* Digest;
    };
    const TCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // With 64-byte SHA-1 blocks, pieces of 63, 64 and 65 put a block end just before, exactly at
    // and just after a piece end; 1 and 4096 cover byte-by-byte feeding and short messages fed
    // whole.
    for (const TCase& c : cases)
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{4096}}) {
            // Byte-by-byte feeding runs only on the short messages; the million-byte message skips
            // piece size 1.
            if (piece == 1 && c.Message.size() > 1000)
                continue;
            EXPECT_EQ(Digest(c.Message, piece), c.Digest)
                << c.Message.size() << " bytes in pieces of " << piece;
        }
}

TEST(Sha1, FeedTextHashesTheBytesOnly) {
    TDCP_sha1 hash;
    unsigned char digest[20];
    hash.Start();
    // The explicit length keeps the NUL inside the string, so all four bytes are hashed; the
    // expected value is Digest over the same four bytes.
    hash.FeedText(std::string("a\0bc", 4));
    hash.Finish(digest);
    EXPECT_EQ(Hex(digest, 20), Digest(std::string("a\0bc", 4), 64));
}

TEST(Sha1, StartDiscardsEarlierInput) {
    TDCP_sha1 hash;
    unsigned char digest[20];
    hash.Start();
    hash.FeedText("something else");
    // The second Start drops "something else", so the digest is that of "abc" alone.
    hash.Start();
    hash.FeedText("abc");
    hash.Finish(digest);
    EXPECT_EQ(Hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, UseWithoutStartRaises) {
    unsigned char digest[20];
    // Each entry brings a fresh hash into one state: never started, finished after use, or wiped
    // in the middle of input.
    const std::vector<std::pair<const char*, std::function<void(TDCP_sha1&)>>> states = {
        {"new", [](TDCP_sha1&) {}},
        {"finished",
         [&](TDCP_sha1& h) {
             h.Start();
             h.FeedText("abc");
             h.Finish(digest);
         }},
        {"wiped",
         [](TDCP_sha1& h) {
             h.Start();
             h.FeedText("abc");
             h.Wipe();
         }},
    };
    const std::vector<std::pair<const char*, std::function<void(TDCP_sha1&)>>> uses = {
        {"Feed", [](TDCP_sha1& h) { h.Feed("x", 1); }},
        {"FeedText", [](TDCP_sha1& h) { h.FeedText("x"); }},
        {"Finish", [&](TDCP_sha1& h) { h.Finish(digest); }},
    };
    for (const auto& [stateName, reach] : states)
        for (const auto& [useName, use] : uses) {
            // A fresh hash for every state and use pair, so one throw cannot affect the next case.
            TDCP_sha1 hash;
            reach(hash);
            // Finish and Wipe both leave the hash uninitialized, just as a new one is.
            EXPECT_FALSE(hash.Initialized());
            try {
                use(hash);
                // Reached only when the use returned without throwing.
                ADD_FAILURE() << useName << " on a " << stateName << " hash did not raise";
            } catch (const EDCP_hash& e) {
                EXPECT_STREQ(e.what(), "Hash not initialized") << useName << " / " << stateName;
                EXPECT_STREQ(e.ClassName(), "EDCP_hash");
            }
        }
}
