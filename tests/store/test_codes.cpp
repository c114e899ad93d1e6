// Recovery codes: reading pasted blocks, and code lists in the key file.
// Test time limit: 20 s
#include "tr_class.h"
#include "tr_class_file.h"
#include "tr_codes.h"

#include <gtest/gtest.h>

namespace {

using Codes = std::vector<std::string>;

// Blocks as the setup pages of services print them, heading and hints included.
TEST(RecoveryCodes, PastedBlocksOfCommonLayouts) {
    struct Case {
        const char* name;
        const char* block;
        Codes codes;
        int skipped;
    };
    const Case cases[] = {
        {"one per line, with dashes",
         "Ihre Wiederherstellungscodes:\n"
         "4f2a-91bc\n"
         "77d0-3e1a\r\n"
         "  c0de-0042  \n"
         "\n"
         "Bewahren Sie diese Codes sicher auf.\n",
         {"4f2a-91bc", "77d0-3e1a", "c0de-0042"},
         2},
        {"several per line, no dashes",
         "Backup codes for anna@example.org\n"
         "83749216  10293847\t56473829\n"
         "19283746  65748392\n"
         "Each code can be used once\n",
         {"83749216", "10293847", "56473829", "19283746", "65748392"},
         2},
        {"numbered",
         " 1. abcd-efgh-ijkl\n"
         " 2. mnop-qrst-uvwx\n"
         "10) yzab-cdef-ghij\n",
         {"abcd-efgh-ijkl", "mnop-qrst-uvwx", "yzab-cdef-ghij"},
         0},
        // A heading of words as long as the codes still loses: the codes are the majority.
        {"short codes beside a short heading",
         "Code list\nK7Q2 M9XP\nT4BZ W2RC\n",
         {"K7Q2", "M9XP", "T4BZ", "W2RC"},
         1},
        {"nothing", "\n  \n", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCodeBlock block = ParseCodeBlock(c.block);
        EXPECT_EQ(block.Codes, c.codes);
        EXPECT_EQ(block.SkippedLines, c.skipped);
    }
}

TEST(RecoveryCodes, CodeText) {
    for (const char* good : {"4f2a-91bc", "ABCDEFGH", "12345678", "a"})
        EXPECT_TRUE(IsRecoveryCodeText(good)) << good;
    for (const char* bad : {"", "4f2a 91bc", "abc\xe4", "a_b", "a.b"})
        EXPECT_FALSE(IsRecoveryCodeText(bad)) << bad;
}

// A code list reads back as one; the kind byte 3 is what any reader of the
// 2.52 layout takes as a plain TAN list (kind 0, BEN length 0).
TEST(RecoveryCodes, FileRoundTripAndLayout) {
    TSecretList list;
    list.SetMasterPassword("geheim");
    for (bool codes : {true, false}) {
        auto tans = std::make_unique<TTanList>(&list);
        tans->TanLength = 9;
        tans->RecoveryCodes = codes;
        tans->SetName(codes ? "Konto Codes" : "Bank");
        TTanList* raw = tans.get();
        list.TanLists().Add(std::move(tans));
        raw->AddTan(codes ? "4f2a-91bc" : "123456789", "", false);
        raw->AddTan(codes ? "77d0-3e1a" : "987654321", "", true);
    }
    std::string bytes = SaveKeyFileToBytes(list);

    TSecretList loaded;
    ASSERT_EQ(LoadKeyFileFromBytes(loaded, bytes, "geheim"), lrLoaded);
    ASSERT_EQ(loaded.TanLists().Count(), 2);
    const TTanList& codes = *loaded.TanLists().Items(0);
    EXPECT_TRUE(codes.RecoveryCodes);
    EXPECT_EQ(codes.Kind, 0);
    EXPECT_EQ(codes.BenLength, 0);
    EXPECT_EQ(codes.Items(0)->Tan(), "4f2a-91bc");
    EXPECT_TRUE(codes.Items(1)->Used());
    EXPECT_FALSE(loaded.TanLists().Items(1)->RecoveryCodes);
    EXPECT_EQ(SaveKeyFileToBytes(loaded), bytes);

    // Header (5 + 2 + 2 + 40), no categories (1 byte), no keys: the first list's
    // kind byte follows, then its four header bytes, each scrambled by itself.
    DecryptKeyFileBody(bytes);
    const AnsiString kind = ScrambleText(bytes.substr(50, 1), "geheim");
    EXPECT_EQ(kind, std::string(1, '\x03'));
    const AnsiString header = ScrambleText(bytes.substr(51, 4), "geheim");
    EXPECT_EQ(header, std::string("\x02\x00\x09\x00", 4));
}

} // namespace
