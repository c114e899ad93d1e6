// Damaged and hostile key files: records end early, nothing crashes, and no count
// makes the reader create more than the data holds.
// Test time limit: 180 s
#include "file_test_util.h"
#include "old_writer.h"
#include "tr_class.h"
#include "tr_class_file.h"

#include <gtest/gtest.h>

#include <random>

using filetest::Describe;

namespace {

oldfile::File Rich(unsigned version) {
    oldfile::File f;
    f.version = version;
    f.master = "mk";
    f.categories = {"A", "B", "C"};
    for (int i = 0; i < 2; ++i) {
        oldfile::Key k;
        k.description = "Schl\xfcssel " + std::to_string(i);
        k.login = "login";
        k.password = "pw";
        k.reference = "ref";
        k.remarks = "r\r\nr";
        k.url = "u";
        k.category = static_cast<unsigned char>(i);
        k.created = EncodeDate(2001, 2, 3);
        k.history = {"h1", "h2"};
        k.embedded = {4, 2, {{"1111", "aa", true, 0, 0, "", ""}, {"2222", "bb", false, 0, 0, "", ""}}};
        f.keys.push_back(k);
    }
    oldfile::TanList list{1, "L", 4, 2, 1, {}};
    for (int i = 0; i < 3; ++i)
        list.tans.push_back(
            {"123" + std::to_string(i), "xy", i == 0, EncodeDate(2003, 4, 5), 100 * i, "EUR", "d"});
    f.lists = {list, list};
    return f;
}

int ObjectCount(const TSecretList& list) {
    int n = list.Count() + list.TanLists().Count();
    for (int i = 0; i < list.TanLists().Count(); ++i)
        n += list.TanLists().Items(i)->Count();
    return n;
}

// Whatever was read must survive a save and load unchanged.
void ExpectSavedAsRead(const TSecretList& list) {
    TSecretList again;
    ASSERT_EQ(LoadKeyFileFromBytes(again, SaveKeyFileToBytes(list)), 0);
    EXPECT_EQ(Describe(again), Describe(list));
}

TEST(KeyFileDamaged, EveryTruncationLoadsWhatIsThere) {
    for (unsigned version : {100u, 150u, 249u, 252u}) {
        const std::string full = oldfile::Write(Rich(version));
        TSecretList complete;
        ASSERT_EQ(LoadKeyFileFromBytes(complete, full), 0);
        EXPECT_FALSE(complete.LoadedIncomplete());
        for (std::size_t size = 0; size < full.size(); ++size) {
            SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(size) + " bytes");
            TSecretList list;
            const int result = LoadKeyFileFromBytes(list, full.substr(0, size));
            ASSERT_TRUE(result == 0 || result == 1);
            EXPECT_FALSE(list.Modified());
            // Whatever was cut, the collection knows it is not the whole file.
            EXPECT_EQ(list.LoadedIncomplete(), result == 0);
            EXPECT_LE(ObjectCount(list), ObjectCount(complete));
            if (size % 3 == 0) // a round trip is slow, and neighbouring cuts mostly end the same field
                ExpectSavedAsRead(list);
        }
    }
}

// The outer cipher treats a partial last block differently: a 2.52 file cut
// inside the block that ends the master password field must not answer
// "wrong password" to the right one. A file of only its header is whole.
TEST(KeyFileDamaged, CutInsideThePasswordBlockIsADamagedHeader) {
    TSecretList list;
    list.SetMasterPassword("richtig");
    auto key = std::make_unique<TSecret>(&list);
    key->SetDescription("Bank");
    list.Add(std::move(key));
    const std::string full = SaveKeyFileToBytes(list);
    for (std::size_t size = 49; size <= 52; ++size) {
        TSecretList loaded;
        EXPECT_EQ(LoadKeyFileFromBytes(loaded, full.substr(0, size), "richtig"), lrDamaged) << size;
    }
    TSecretList empty;
    empty.SetMasterPassword("richtig");
    const std::string header = SaveKeyFileToBytes(empty);
    ASSERT_EQ(header.size(), 50u);
    TSecretList loaded;
    EXPECT_EQ(LoadKeyFileFromBytes(loaded, header, "richtig"), lrLoaded);
    EXPECT_EQ(LoadKeyFileFromBytes(loaded, header, "falsch"), lrWrongPassword);
}

TEST(KeyFileDamaged, LyingCountsCreateNothingBeyondTheData) {
    struct Case {
        const char* what;
        std::function<void(oldfile::File&)> spoil;
        int keys, lists;
    };
    const std::vector<Case> cases{
        {"65535 keys, none there",
         [](oldfile::File& f) {
             f.keys.clear();
             f.lists.clear();
             f.keyCount = 65535;
         },
         0, 0},
        {"65535 keys, two there", [](oldfile::File& f) { f.keyCount = 65535; }, -1, 0},
        {"65535 TAN lists", [](oldfile::File& f) { f.listCount = 65535; }, 2, 2},
        {"65535 TANs in the last list", [](oldfile::File& f) { f.lists.back().count = 65535; }, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        oldfile::File f = Rich(252);
        c.spoil(f);
        const std::string bytes = oldfile::Write(f);
        TSecretList list;
        ASSERT_EQ(LoadKeyFileFromBytes(list, bytes), 0);
        if (c.keys >= 0) { // otherwise what follows the keys is read as keys
            EXPECT_EQ(list.Count(), c.keys);
        }
        EXPECT_EQ(list.TanLists().Count(), c.lists);
        EXPECT_LE(ObjectCount(list), static_cast<int>(bytes.size()));
        EXPECT_TRUE(list.LoadedIncomplete());
    }
}

TEST(KeyFileDamaged, SixtyByteFileClaimingAllKeysAndLists) {
    // version 2.00: plain, so the counts are the bytes as written
    std::string bytes = std::string("TRS\x02\x00", 5) + "\xff\xff\xff\xff";
    bytes += std::string(60 - bytes.size(), 'g');
    TSecretList list;
    ASSERT_EQ(LoadKeyFileFromBytes(list, bytes), 0);
    EXPECT_LE(list.Count(), 1);
    EXPECT_EQ(list.TanLists().Count(), 0);
}

TEST(KeyFileDamaged, TanCountBeyondTheDataStopsAtItsEnd) {
    oldfile::File f = Rich(252);
    const std::string honest = oldfile::Write(f);
    // Cut the file in the middle of the last TAN: the list keeps the TANs that are there,
    // the last one with shorter fields.
    TSecretList list;
    ASSERT_EQ(LoadKeyFileFromBytes(list, honest.substr(0, honest.size() - 30)), 0);
    ASSERT_EQ(list.TanLists().Count(), 2);
    const TTanList& last = *list.TanLists().Items(1);
    EXPECT_EQ(last.Count(), 3);
    EXPECT_EQ(last.Items(2)->Tan(), "1232");
    EXPECT_EQ(last.Items(1)->Description(), "d");
    ExpectSavedAsRead(list);
}

TEST(KeyFileDamaged, RemarksLengthBeyondTheRestGivesEmptyRemarks) {
    for (unsigned length : {65535u, 400u}) {
        oldfile::File f = Rich(252);
        f.keys.resize(1);
        f.lists.clear();
        f.remarksLength = length;
        TSecretList list;
        ASSERT_EQ(LoadKeyFileFromBytes(list, oldfile::Write(f)), 0);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0)->Remarks(), "");
        EXPECT_EQ(list.Items(0)->Password(), "pw");
        // The remarks the length names are not there: a cut, however the rest reads.
        EXPECT_TRUE(list.LoadedIncomplete());
        ExpectSavedAsRead(list);
    }
}

TEST(KeyFileDamaged, GarbageAfterTheHeaderNeverCrashes) {
    std::mt19937 random(20260101);
    for (unsigned version : {100u, 120u, 150u, 200u, 210u, 249u, 250u, 252u}) {
        for (int round = 0; round < 40; ++round) {
            oldfile::File f;
            f.version = version;
            f.master = round % 2 ? "mk" : "";
            std::string bytes = oldfile::Write(f);
            // keep signature, version and counts sane but let everything after the
            // password field be noise
            std::string noise(random() % 3000, '\0');
            for (char& c : noise)
                c = static_cast<char>(random());
            bytes.resize(5);
            bytes += "\x05\x00\x03\x00" + std::string(40, ' ') + noise;
            SCOPED_TRACE("version " + std::to_string(version) + " round " + std::to_string(round));
            TSecretList list;
            ASSERT_EQ(LoadKeyFileFromBytes(list, bytes), 0);
            EXPECT_LE(ObjectCount(list), static_cast<int>(bytes.size()));
            ExpectSavedAsRead(list);
        }
    }
}

} // namespace
