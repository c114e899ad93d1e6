// Reading key files of every format version, and the header results.
#include "file_test_util.h"
#include "old_writer.h"
#include "tr_class.h"
#include "tr_class_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

using filetest::Describe;
using filetest::ReadAll;

namespace {

using Lines = std::vector<AnsiString>;

// At 68 characters the URL is longer than the 40 that a version 110 file keeps, so that cut shows
// in the test, and it still fits the 80 characters of the URL field.
const std::string kUrl = "https://www.example.org/anmelden/" + std::string(30, 'u') + "/ende";

// One key with every field, categories, and a TAN list: embedded in the key up to
// 1.99, a record of its own from 2.00 on.
oldfile::File Full(unsigned version) {
    oldfile::File f;
    f.version = version;
    f.master = "Kennwort";
    f.categories = {"Privat", "Bank"};
    oldfile::Key k;
    k.description = "Sparkasse";
    k.login = "kunde42";
    // The password and a history line each carry a byte above 127, so any text conversion on
    // reading would show up as a mismatch.
    k.password = "s3cr\xe9t";
    k.reference = "REF-1";
    // The CR LF pair inside the remarks must come back unchanged from every version.
    k.remarks = "Zeile 1\r\nZeile 2";
    k.url = kUrl;
    // Categories are numbered from 1, with 0 read back where a version has none, so 2 names
    // "Bank".
    k.category = 2;
    k.icon = 5;
    k.created = EncodeDate(2006, 7, 8);
    k.expires = EncodeDate(2012, 1, 31);
    k.history = {"alt", "\xe4lter"};
    // The two TANs differ in their used flag so that each flag is checked separately after
    // reading.
    const std::vector<oldfile::Tan> tans{{"123456", "abc", true, 0, 0, "", ""},
                                         {"654321", "xyz", false, 0, 0, "", ""}};
    if (version < 200) {
        // The embedded list has no name of its own; the reader names it after the key's
        // description.
        k.embedded = {6, 3, tans};
    } else {
        oldfile::TanList list{1, "Liste", 6, 3, 1, tans};
        // Date, amount and purpose exist only in separate lists; the amount is stored in cents, so
        // 1999 reads back as 19.99.
        list.tans[0].date = EncodeDate(2009, 9, 9);
        list.tans[0].cents = 1999;
        list.tans[0].currency = "EUR";
        list.tans[0].description = "Zweck";
        f.lists = {list};
    }
    f.keys = {k};
    return f;
}

// Runs the whole read check once for each file version listed in the instantiation below.
class OldVersions : public ::testing::TestWithParam<unsigned> {};

TEST_P(OldVersions, ReadsWhatTheVersionHasAndDefaultsTheRest) {
    const unsigned v = GetParam();
    TSecretList list;
    // A successful load returns 0; the header test below shows 1 and 2 for the failing cases.
    ASSERT_EQ(LoadKeyFileFromBytes(list, oldfile::Write(Full(v))), 0);
    // Filling in defaults for fields that an old version lacks does not count as a change.
    EXPECT_FALSE(list.Modified());
    EXPECT_EQ(list.MasterPassword(), "Kennwort");
    ASSERT_EQ(list.Count(), 1);
    const TSecret& k = *list.Items(0);
    EXPECT_EQ(k.Description(), "Sparkasse");
    EXPECT_EQ(k.Login(), "kunde42");
    EXPECT_EQ(k.Password(), "s3cr\xe9t");
    EXPECT_EQ(k.Remarks(), "Zeile 1\r\nZeile 2");
    // Each expectation switches on the first version that stores the field: reference from 251,
    // categories 110, full URL 111, icon 120, dates 210, history 252.
    EXPECT_EQ(k.Reference(), v >= 251 ? "REF-1" : "");
    EXPECT_EQ(list.Categories(), (v >= 110 ? Lines{"Privat", "Bank"} : Lines{}));
    // Version 110 keeps only the first 40 characters; for kUrl that is the 33-character prefix
    // plus seven 'u'.
    EXPECT_EQ(k.URL(), v >= 111 ? kUrl : v == 110 ? kUrl.substr(0, 40) : "");
    // The held URL field is 80 long for every version, even when nothing was read into it.
    EXPECT_EQ(k.Held(TSecretField::URL).size(), 80u);
    EXPECT_EQ(k.Category(), v >= 110 ? 2 : 0);
    EXPECT_EQ(k.Icon, v >= 120 ? 5 : 0);
    EXPECT_EQ(k.CreationDate(), v >= 210 ? EncodeDate(2006, 7, 8) : 0);
    EXPECT_EQ(k.ExpirationDate(), v >= 210 ? EncodeDate(2012, 1, 31) : 0);
    EXPECT_EQ(k.History, (v >= 252 ? Lines{"alt", "\xe4lter"} : Lines{}));

    // Before 120 no TAN data is read, so the embedded list is dropped.
    if (v < 120) {
        EXPECT_EQ(list.TanLists().Count(), 0);
    } else {
        ASSERT_EQ(list.TanLists().Count(), 1);
        const TTanList& tans = *list.TanLists().Items(0);
        EXPECT_EQ(tans.Name(), v < 200 ? "Sparkasse" : "Liste");
        EXPECT_EQ(tans.Kind, 1);
        EXPECT_EQ(tans.TanLength, 6);
        EXPECT_EQ(tans.BenLength, 3);
        ASSERT_EQ(tans.Count(), 2);
        EXPECT_EQ(tans.Items(0)->Tan(), "123456");
        EXPECT_EQ(tans.Items(0)->Ben(), "abc");
        EXPECT_TRUE(tans.Items(0)->Used());
        EXPECT_EQ(tans.Items(1)->Ben(), "xyz");
        EXPECT_FALSE(tans.Items(1)->Used());
        if (v >= 200) {
            // Only separate lists, from 200 on, carry amount and currency.
            EXPECT_EQ(tans.Items(0)->Amount(), 19.99);
            EXPECT_EQ(tans.Items(0)->Currency(), "EUR");
        }
    }

    // Saved again it is a 2.52 file that gives back the same values.
    const std::string saved = SaveKeyFileToBytes(list);
    // Saving writes the current format whatever version was read; these five bytes are its header.
    EXPECT_EQ(saved.substr(0, 5), std::string("TRS\x02\x34", 5));
    TSecretList again;
    ASSERT_EQ(LoadKeyFileFromBytes(again, saved), 0);
    // Describe renders the whole collection, so equal strings mean nothing was lost or altered on
    // the round trip.
    EXPECT_EQ(Describe(again), Describe(list));
}

// The versions sit on both sides of each threshold, such as 109 and 110, 199 and 200, and 249
// through 252.
INSTANTIATE_TEST_SUITE_P(KeyFile, OldVersions,
                         ::testing::Values(100, 109, 110, 111, 120, 150, 199, 200, 209, 210, 249, 250, 251,
                                           252));

// The added list has TAN length 4 and BEN length 0; read at 249, its Kind comes out 0, while the
// first list's BEN length 3 gives 1.
TEST(KeyFileOld, KindFollowsBenLengthBefore250) {
    oldfile::File f = Full(249);
    oldfile::TanList noBen{0, "ohne", 4, 0, 1, {{"1234", "", false, 0, 0, "", ""}}};
    f.lists.push_back(noBen);
    TSecretList list;
    ASSERT_EQ(LoadKeyFileFromBytes(list, oldfile::Write(f)), 0);
    ASSERT_EQ(list.TanLists().Count(), 2);
    EXPECT_EQ(list.TanLists().Items(0)->Kind, 1);
    EXPECT_EQ(list.TanLists().Items(1)->Kind, 0);
    EXPECT_EQ(list.TanLists().Items(1)->Items(0)->Tan(), "1234");
}

// Five TANs "000000" to "444444" with BENs "aaa" to "eee", where indexes 0, 2 and 4 are used; read
// at 150, saved in the current format and read again, the BENs and flags must survive the move out
// of the key.
TEST(KeyFileOld, EmbeddedListOfFiveTansKeepsItsBens) {
    oldfile::File f = Full(150);
    f.keys[0].embedded.tans.clear();
    for (int i = 0; i < 5; ++i)
        f.keys[0].embedded.tans.push_back(
            {std::string(6, char('0' + i)), std::string(3, char('a' + i)), i % 2 == 0, 0, 0, "", ""});
    TSecretList list;
    ASSERT_EQ(LoadKeyFileFromBytes(list, oldfile::Write(f)), 0);
    TSecretList again;
    ASSERT_EQ(LoadKeyFileFromBytes(again, SaveKeyFileToBytes(list)), 0);
    ASSERT_EQ(again.TanLists().Count(), 1);
    const TTanList& tans = *again.TanLists().Items(0);
    EXPECT_EQ(tans.Name(), "Sparkasse");
    EXPECT_EQ(tans.Kind, 1);
    ASSERT_EQ(tans.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tans.Items(i)->Tan(), std::string(6, char('0' + i)));
        EXPECT_EQ(tans.Items(i)->Ben(), std::string(3, char('a' + i)));
        EXPECT_EQ(tans.Items(i)->Used(), i % 2 == 0);
    }
}

// Both keys carry an empty embedded list; loading keeps the two keys but makes no TAN list from
// either.
TEST(KeyFileOld, EmbeddedListWithoutTansCreatesNoList) {
    oldfile::File f = Full(120);
    f.keys[0].embedded.tans.clear();
    f.keys.push_back(f.keys[0]);
    TSecretList list;
    ASSERT_EQ(LoadKeyFileFromBytes(list, oldfile::Write(f)), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.TanLists().Count(), 0);
}

TEST(KeyFileHeader, ResultsForForeignAndNewerFiles) {
    // Sixty zero bytes follow most headers so that a case fails on its header, not on a short
    // file.
    const std::string body(60, '\0');
    struct Case {
        std::string bytes;
        int result;
    };
    // Result 2 marks the known signature with a version above the reader's, even with no body; 1
    // marks the rest: another or lower-case signature, version zero, input too short for a header,
    // or a header cut short.
    const std::vector<Case> cases{
        {std::string("TRS\x02\x35", 5) + body, 2},
        {std::string("TRS\x02\x35", 5), 2},
        {std::string("TRS\xff\xff", 5) + body, 2},
        {std::string("TRS\x00\x00", 5) + body, 1},
        {std::string("XRS\x02\x34", 5) + body, 1},
        {"trs\x02\x34" + body, 1},
        {"TR", 1},
        {"", 1},
        {"TRS\x02", 1},
        {std::string("TRS\x01\x00", 5) + std::string(10, '\0'), 1}, // header cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 5)));
        TSecretList list;
        // The collection is first filled from a full file so that each failing load can be seen to
        // clear it.
        ASSERT_EQ(LoadKeyFileFromBytes(list, oldfile::Write(Full(252))), 0);
        int changes = 0;
        // Counts change notifications; a failed load must send at least one, as it empties the
        // collection.
        list.OnChange = [&](TSecretList&) { ++changes; };
        EXPECT_EQ(LoadKeyFileFromBytes(list, c.bytes), c.result);
        // After any failure the collection is empty, has no master password and is unmodified.
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.TanLists().Count(), 0);
        EXPECT_TRUE(list.Categories().empty());
        EXPECT_EQ(list.MasterPassword(), "");
        EXPECT_FALSE(list.Modified());
        EXPECT_GT(changes, 0);
    }
}

// Files kept on disk, made by the old-layout writer; they must stay what it makes.
TEST(KeyFileFixtures, StoredOldFilesLoad) {
    // Each fixture name is paired with the version the old-layout writer uses to rebuild it.
    const std::vector<std::pair<std::string, unsigned>> fixtures{
        {"v100.key", 100}, {"v110.trl", 110}, {"v150.trl", 150}, {"v249.trl", 249}, {"v252.trl", 252}};
    for (const auto& [name, version] : fixtures) {
        SCOPED_TRACE(name);
        const std::string expected = oldfile::Write(Full(version));
        // With the variable set, the file is rewritten before the comparison; without it, any
        // change in the writer's output fails here.
        if (std::getenv("TRESORIA_WRITE_FIXTURES"))
            filetest::WriteAll(filetest::Fixture(name), expected);
        EXPECT_EQ(ReadAll(filetest::Fixture(name)), expected);
        TSecretList list;
        // Loads through the file path rather than from bytes; a complete file must not be flagged
        // incomplete.
        ASSERT_EQ(list.LoadFromFile(filetest::Fixture(name)), 0);
        EXPECT_EQ(list.Items(0)->Description(), "Sparkasse");
        EXPECT_FALSE(list.LoadedIncomplete());
    }
}

// A copy that was cut off inside the remarks of its only key: what is there loads, and the
// collection knows that the rest (the end of the key, the TAN list) is missing.
TEST(KeyFileFixtures, CutOffFileLoadsIncomplete) {
    const std::string name = filetest::Fixture("v252-cut.trl");
    const std::string expected = oldfile::Write(Full(252)).substr(0, 300);
    if (std::getenv("TRESORIA_WRITE_FIXTURES"))
        filetest::WriteAll(name, expected);
    EXPECT_EQ(ReadAll(name), expected);
    TSecretList list;
    // Even a cut file loads with the master password and returns lrLoaded; the loss shows only
    // through LoadedIncomplete.
    ASSERT_EQ(list.LoadFromFile(name, "Kennwort"), lrLoaded);
    EXPECT_TRUE(list.LoadedIncomplete());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->Description(), "Sparkasse");
    EXPECT_EQ(list.Items(0)->Login(), "kunde42");
    // A field cut short is left empty rather than holding its partial text.
    EXPECT_EQ(list.Items(0)->Remarks(), ""); // cut inside the remarks
    EXPECT_EQ(list.TanLists().Count(), 0);
    // The next load starts afresh.
    ASSERT_EQ(list.LoadFromFile(filetest::Fixture("v252.trl"), "Kennwort"), lrLoaded);
    // Loading the complete file clears the flag left by the earlier cut load.
    EXPECT_FALSE(list.LoadedIncomplete());
}

// With TRESORIA_WRITE_FIXTURES set, also writes the fuzz target's seeds: whole files
// (first byte even) and file content behind a chosen version (first byte odd, the
// other bits index the fuzz target's version table).
TEST(KeyFileFixtures, FuzzSeeds) {
    // Seeds are only written, never compared, so without the variable there is nothing to check.
    if (!std::getenv("TRESORIA_WRITE_FIXTURES"))
        GTEST_SKIP() << "only writes seeds when asked";
    const std::string corpus = filetest::Fixture("../../fuzz/corpus/");
    // Each version is paired with its index in the fuzz target's version table.
    const std::vector<std::pair<unsigned, unsigned>> versions{{100, 0}, {110, 2},  {150, 5},
                                                              {210, 9}, {249, 10}, {252, 13}};
    for (const auto& [version, index] : versions) {
        // A leading zero byte, which is even, marks a whole file.
        filetest::WriteAll(corpus + "file-" + std::to_string(version),
                           std::string(1, '\0') + oldfile::Write(Full(version)));
        // Bit 0 is set and the index sits above it: index 13 gives 1 | 26 = 27, which is odd, and
        // 27 >> 1 is 13 again.
        filetest::WriteAll(corpus + "content-" + std::to_string(version),
                           std::string(1, static_cast<char>(1 | (index << 1))) +
                               oldfile::Writer(Full(version)).Body());
    }
}

} // namespace
