// Saving and loading key files in the current layout.
// Test time limit: 180 s
#include "file_test_util.h"
#include "old_writer.h"
#include "tr_class.h"
#include "tr_class_file.h"
#include "tr_config.h"
#include "tr_errors.h"
#include "tr_scramble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using filetest::Describe;
using filetest::ReadAll;
using filetest::TempDir;
using filetest::WriteAll;

namespace {

// The same content once as a collection and once as the old writer's description.
struct Sample {
    // The old writer's description of the content, whose bytes the collection's save must
    // reproduce.
    oldfile::File file;
    // The same content built through the collection's setters.
    TSecretList list;
};

// Both halves get the same keys, categories and three TAN lists of kinds 0, 1 and 2, the last
// starting at index 17.
void Fill(Sample& s) {
    oldfile::File& f = s.file;
    f.version = 252;
    f.master = "Geheim!";
    f.categories = {"Bank", "E-Mail \xe4\xf6\xfc"};
    oldfile::Key a;
    a.description = "Girokonto";
    a.login = "max.muster";
    a.password = "p\xe4ss w0rd";
    a.reference = "4711-0815";
    // Line breaks and an empty line in remarks must come back unchanged.
    a.remarks = "Erste Zeile\r\nzweite Zeile\r\n\r\nletzte";
    a.url = "https://bank.example/login?x=" + std::string(40, 'y');
    a.category = 1;
    a.icon = 7;
    a.created = EncodeDate(2008, 3, 15);
    a.expires = EncodeDate(2030, 12, 31);
    // An empty line in the middle of the history must be kept in place.
    a.history = {"01.01.2007 alt1", "", "02.02.2008 alt2"};
    oldfile::Key b; // everything empty but the name
    b.description = "Leer";
    f.keys = {a, b};

    oldfile::TanList plain{0, "Nur TANs", 6, 0, 1, {}};
    plain.tans = {{"123456", "", true, EncodeDate(2009, 1, 2), 12345, "EUR", "Miete"},
                  {"654321", "", false, 0, 0, "", ""}};
    oldfile::TanList withBen{1, "Mit BEN", 5, 3, 1, {}};
    withBen.tans = {{"11111", "abc", false, 0, 0, "", ""},
                    {"22222", "xyz", true, EncodeDate(2010, 5, 6), -250, "CHF", "Zweck"}};
    oldfile::TanList indexed{2, "Indiziert", 4, 0, 17, {}};
    indexed.tans = {{"9999", "", false, 0, 0, "", ""}, {"8888", "", true, 0, 0, "US", ""}};
    f.lists = {plain, withBen, indexed};

    TSecretList& l = s.list;
    l.SetMasterPassword(f.master);
    l.Categories() = f.categories;
    for (const oldfile::Key& k : f.keys) {
        auto key = std::make_unique<TSecret>(&l);
        key->SetDescription(k.description);
        key->SetLogin(k.login);
        key->SetPassword(k.password);
        key->SetReference(k.reference);
        key->SetRemarks(k.remarks);
        key->SetURL(k.url);
        key->SetCategory(k.category);
        key->Icon = k.icon;
        key->SetCreationDate(k.created);
        key->SetExpirationDate(k.expires);
        key->History = k.history;
        l.Add(std::move(key));
    }
    for (const oldfile::TanList& ol : f.lists) {
        auto list = std::make_unique<TTanList>(&l);
        list->Kind = static_cast<unsigned char>(ol.kind);
        list->TanLength = static_cast<int>(ol.tanLength);
        list->BenLength = static_cast<int>(ol.benLength);
        list->FirstIndex = static_cast<int>(ol.firstIndex);
        list->SetName(ol.name);
        // The pointer is taken before the move, since the unique_ptr is empty once Add has it.
        TTanList* raw = list.get();
        l.TanLists().Add(std::move(list));
        for (const oldfile::Tan& ot : ol.tans) {
            // AddTan returns the new TAN's index, used to set the remaining values on it.
            const int index = raw->AddTan(ot.tan, ot.ben, ot.used);
            TTan* tan = raw->Items(index);
            tan->SetDate(ot.date);
            // Cents become currency units: 12345 gives 123.45 and -250 gives -2.5, checked after
            // loading.
            tan->SetAmount(ot.cents / 100.0);
            tan->SetCurrency(ot.currency);
            tan->SetDescription(ot.description);
        }
    }
}

TEST(KeyFile, EmptyCollectionIsFiftyBytes) {
    TempDir dir;
    TSecretList list;
    list.SaveToFile(dir.Path("empty.trl"));
    std::string bytes = ReadAll(dir.Path("empty.trl"));
    // 5 lead bytes plus a body of 4 count bytes, a 40-byte field and one category count byte.
    ASSERT_EQ(bytes.size(), 50u);
    EXPECT_EQ(bytes.substr(0, 5), std::string("TRS\x02\x34", 5));
    // The lead bytes stay readable; only the body after them is decrypted in place.
    DecryptKeyFileBody(bytes);
    const std::string body = bytes.substr(5);
    EXPECT_EQ(body.substr(0, 4), std::string(4, '\0')); // no keys, no TAN lists
    // An empty master password is stored as 40 blanks scrambled with FieldKey, and loading gives
    // back "".
    EXPECT_EQ(body.substr(4, 40), ScrambleText(std::string(40, ' '), FieldKey()));
    EXPECT_EQ(body[44], '\0'); // no categories

    TSecretList loaded;
    // LoadFromFile returns 0 when the file loads.
    EXPECT_EQ(loaded.LoadFromFile(dir.Path("empty.trl")), 0);
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_EQ(loaded.MasterPassword(), "");
}

TEST(KeyFile, SavedBytesFollowTheLayoutExactly) {
    Sample s;
    Fill(s);
    // The saved bytes must match the old writer's bytes exactly.
    EXPECT_EQ(SaveKeyFileToBytes(s.list), oldfile::Write(s.file));
}

TEST(KeyFile, RoundTripKeepsEveryValue) {
    TempDir dir;
    Sample s;
    Fill(s);
    int changes = 0;
    // Set after Fill, so only changes made while saving are counted.
    s.list.OnChange = [&](TSecretList&) { ++changes; };
    ASSERT_TRUE(s.list.Modified());
    s.list.SaveToFile(dir.Path("keys.trl"));
    // Saving clears the modified flag and fires OnChange at least once.
    EXPECT_FALSE(s.list.Modified());
    EXPECT_GT(changes, 0);

    TSecretList loaded;
    ASSERT_EQ(loaded.LoadFromFile(dir.Path("keys.trl")), 0);
    EXPECT_FALSE(loaded.Modified());
    EXPECT_EQ(Describe(loaded), Describe(s.list));
    // Spot checks that the comparison above really sees the values.
    EXPECT_EQ(loaded.Items(0)->Remarks(), "Erste Zeile\r\nzweite Zeile\r\n\r\nletzte");
    EXPECT_EQ(loaded.Items(0)->History, (std::vector<AnsiString>{"01.01.2007 alt1", "", "02.02.2008 alt2"}));
    EXPECT_EQ(loaded.Items(0)->CreationDate(), EncodeDate(2008, 3, 15));
    const TTanList& indexed = *loaded.TanLists().Items(2);
    EXPECT_EQ(indexed.Kind, 2);
    EXPECT_EQ(indexed.FirstIndex, 17);
    EXPECT_EQ(indexed.BenLength, 0);
    // An indexed list numbers its first TAN with FirstIndex.
    EXPECT_EQ(indexed.Items(0)->Number(), 17);
    EXPECT_EQ(loaded.TanLists().Items(1)->Items(1)->Amount(), -2.5);
    EXPECT_EQ(loaded.TanLists().Items(1)->Items(0)->Ben(), "abc");
    EXPECT_TRUE(loaded.TanLists().Items(0)->Items(0)->Used());
    EXPECT_FALSE(loaded.TanLists().Items(0)->Items(1)->Used());
}

// Several megabytes, with records of the largest size, read from a file, from memory and
// from a pipe: the reader pulls and drops the content piece by piece, across records.
TEST(KeyFile, LargeFileReadsBackFromEverySource) {
    TempDir dir;
    TSecretList list;
    list.SetMasterPassword("gross");
    for (int i = 0; i < 2500; ++i) {
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription("Schl\xfcssel " + std::to_string(i));
        // Keys 7, 507, 1007, 1507 and 2007 get 65535-byte remarks and one 65533-byte history line;
        // the others get remarks of i * 997 % 3000 bytes, so key 3 has 2991.
        const bool huge = i % 500 == 7;
        key->SetRemarks(
            std::string(huge ? 65535 : static_cast<std::size_t>(i * 997 % 3000), char('a' + i % 26)));
        if (huge)
            key->History = {std::string(65533, 'h')};
        else
            key->History = {"alt " + std::to_string(i)};
        list.Add(std::move(key));
    }
    auto tans = std::make_unique<TTanList>(&list);
    tans->Kind = 1;
    tans->TanLength = 6;
    tans->BenLength = 3;
    TTanList* raw = tans.get();
    list.TanLists().Add(std::move(tans));
    // 3000 TANs with BENs i % 1000 and every third one used; the last BEN is "999".
    for (int i = 0; i < 3000; ++i)
        raw->AddTan(std::to_string(100000 + i), std::to_string(i % 1000), i % 3 == 0);
    list.SaveToFile(dir.Path("big.trl"));
    // The writer is deterministic, so a collection read back saves to the same bytes.
    const std::string expected = ReadAll(dir.Path("big.trl"));
    // The file is larger than 3 MiB, so the reader must cross many records.
    ASSERT_GT(std::filesystem::file_size(dir.Path("big.trl")), 3u * 1024 * 1024);

    TSecretList fromFile;
    ASSERT_EQ(fromFile.LoadFromFile(dir.Path("big.trl")), 0);
    EXPECT_TRUE(SaveKeyFileToBytes(fromFile) == expected);
    TSecretList fromMemory;
    ASSERT_EQ(LoadKeyFileFromBytes(fromMemory, ReadAll(dir.Path("big.trl"))), 0);
    EXPECT_TRUE(SaveKeyFileToBytes(fromMemory) == expected);

    // A named pipe cannot be read by seeking or by size, so it has to be read as a stream.
    ASSERT_EQ(::mkfifo(dir.Path("pipe.trl").c_str(), 0600), 0);
    // The child writes the file into the pipe while the parent reads; opening each end waits until
    // the other end is opened.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteAll(dir.Path("pipe.trl"), ReadAll(dir.Path("big.trl")));
        // _Exit ends the child without running destructors or atexit handlers copied from the test
        // process.
        std::_Exit(0);
    }
    TSecretList fromPipe;
    EXPECT_EQ(fromPipe.LoadFromFile(dir.Path("pipe.trl")), 0);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(SaveKeyFileToBytes(fromPipe) == expected);
    // Key 7's remarks are made of 'a' + 7, which is 'h'.
    EXPECT_EQ(fromPipe.Items(7)->Remarks(), std::string(65535, 'h'));
    EXPECT_EQ(fromPipe.TanLists().Items(0)->Items(2999)->Ben(), "999");

    // Cut inside the last key's long remarks: the length names more than is left, so
    // the remarks come back empty, however far the reader has moved through the content.
    list.TanLists().Delete(0);
    TSecret& last = *list.Items(list.Count() - 1);
    last.SetRemarks(std::string(65535, 'r'));
    last.History.clear();
    list.SaveToFile(dir.Path("cut.trl"));
    const std::string whole = ReadAll(dir.Path("cut.trl"));
    // Cutting 1000 bytes lands inside the 65535-byte remarks.
    WriteAll(dir.Path("cut.trl"), whole.substr(0, whole.size() - 1000));
    TSecretList cut;
    // The truncated file still loads with every key present.
    ASSERT_EQ(cut.LoadFromFile(dir.Path("cut.trl")), 0);
    ASSERT_EQ(cut.Count(), list.Count());
    EXPECT_EQ(cut.Items(cut.Count() - 1)->Description(), last.Description());
    EXPECT_EQ(cut.Items(cut.Count() - 1)->Remarks(), "");
}

TEST(KeyFile, IndexedListStoresFirstIndexInItsHeader) {
    TSecretList list;
    list.SetMasterPassword("pw");
    auto tans = std::make_unique<TTanList>(&list);
    // Kind 2 is the indexed kind, which stores FirstIndex.
    tans->Kind = 2;
    tans->TanLength = 4;
    tans->FirstIndex = 17;
    list.TanLists().Add(std::move(tans));
    std::string bytes = SaveKeyFileToBytes(list);
    DecryptKeyFileBody(bytes);
    // after the plain header (5 + 2 + 2 + 40 + 1 bytes): kind, then N, TanLength, FirstIndex
    const std::string header = ScrambleText(bytes.substr(51, 4), "pw");
    EXPECT_EQ(header, std::string("\0\0\x04\x11", 4));
}

TEST(KeyFile, CategoryNamesAreBroughtToTheirStoredForm) {
    TempDir dir;
    TSecretList list;
    list.Categories() = {std::string(45, 'k'), "Banken  ", "  innen"};
    list.SaveToFile(dir.Path("c.trl"));
    // Names are cut to 40 characters and lose trailing blanks, while leading blanks stay.
    const std::vector<AnsiString> stored{std::string(40, 'k'), "Banken", "  innen"};
    // Saving rewrites the collection's own category names into their stored form.
    EXPECT_EQ(list.Categories(), stored);
    TSecretList loaded;
    ASSERT_EQ(loaded.LoadFromFile(dir.Path("c.trl")), 0);
    EXPECT_EQ(loaded.Categories(), stored);
}

// Values the file could not give back as they are: refused before anything is written.
TEST(KeyFile, RefusesValuesThatWouldComeBackDifferent) {
    struct Case {
        const char* what;
        std::function<void(TSecretList&)> spoil;
    };
    const std::vector<Case> cases{
        {"line break inside a history line", [](TSecretList& l) { l.Items(0)->History = {"a\r\nb"}; }},
        {"history text over 65535 bytes",
         [](TSecretList& l) {
             // Two 40000-byte lines make 80000 bytes, beyond the 65535 allowed.
             l.Items(0)->History = {std::string(40000, 'h'), std::string(40000, 'h')};
         }},
        {"256 categories", [](TSecretList& l) { l.Categories().resize(256, "x"); }},
        {"TAN longer than the list's TAN length",
         [](TSecretList& l) { l.TanLists().Items(1)->TanLength = 3; }},
        {"BENs in an indexed list", [](TSecretList& l) { l.TanLists().Items(1)->Kind = 2; }},
        {"first index beyond a byte", [](TSecretList& l) { l.TanLists().Items(2)->FirstIndex = 256; }},
    };
    TempDir dir;
    Sample original;
    Fill(original);
    // The file is written once; every refused save is compared against these bytes.
    original.list.SaveToFile(dir.Path("keys.trl"));
    const std::string before = ReadAll(dir.Path("keys.trl"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sample per case, so only one value is spoiled each time.
        Sample s;
        Fill(s);
        c.spoil(s.list);
        EXPECT_THROW(s.list.SaveToFile(dir.Path("keys.trl")), ELimitError);
        // A refused save leaves the collection marked modified and the file unchanged.
        EXPECT_TRUE(s.list.Modified());
        EXPECT_EQ(ReadAll(dir.Path("keys.trl")), before);
    }
}

// Padding a short held value or cutting trailing blanks changes nothing a getter returns.
TEST(KeyFile, WritesExactWidthsForValuesOfOtherWidths) {
    Sample s;
    Fill(s);
    TTanList& tans = *s.list.TanLists().Items(0);
    // The list's TAN length is wider than the TANs it holds.
    tans.TanLength = 8; // the TANs stay at 6 characters
    // The empty login of the second key is set straight to a short held value, scrambled with the
    // master password.
    s.list.Items(1)->SetHeld(TSecretField::Login, ScrambleText("kurz", s.list.MasterPassword()));
    const std::string expected = Describe(s.list);
    TSecretList loaded;
    ASSERT_EQ(LoadKeyFileFromBytes(loaded, SaveKeyFileToBytes(s.list)), 0);
    EXPECT_EQ(Describe(loaded), expected);
}

TEST(KeyFile, FailedSaveKeepsOldFileAndModifiedFlag) {
    TempDir dir;
    Sample s;
    Fill(s);
    s.list.SaveToFile(dir.Path("keys.trl"));
    const std::string before = ReadAll(dir.Path("keys.trl"));
    s.list.Items(0)->SetLogin("neu");
    ASSERT_TRUE(s.list.Modified());

    // A folder carrying a key file's name.
    std::filesystem::create_directory(dir.Root() / "folder.trl");
    EXPECT_THROW(s.list.SaveToFile(dir.Path("folder.trl")), EFCreateError);
    EXPECT_THROW(s.list.SaveToFile(dir.Path("missing/keys.trl")), EFCreateError);
    ::chmod(dir.Path("keys.trl").c_str(), 0400);
    try {
        s.list.SaveToFile(dir.Path("keys.trl"));
        ADD_FAILURE() << "a read-only key file was replaced";
    } catch (const EFCreateError& e) {
        // The error message names the file that could not be written.
        EXPECT_NE(std::string(e.what()).find(dir.Path("keys.trl")), std::string::npos) << e.what();
    }
    EXPECT_TRUE(s.list.Modified());
    EXPECT_EQ(s.list.Items(0)->Login(), "neu");
    EXPECT_EQ(ReadAll(dir.Path("keys.trl")), before);
    TSecretList loaded;
    ASSERT_EQ(loaded.LoadFromFile(dir.Path("keys.trl")), 0);
    // The file still holds the login from before the change.
    EXPECT_EQ(loaded.Items(0)->Login(), "max.muster");
}

TEST(KeyFile, UnreadableFileRaisesAndLeavesCollectionEmpty) {
    TempDir dir;
    std::filesystem::create_directory(dir.Root() / "folder.trl");
    // A missing file and a folder each fail to open.
    for (const std::string& name : {dir.Path("missing.trl"), dir.Path("folder.trl")}) {
        Sample s;
        // The collection is filled first, so the test shows that a failed load empties earlier
        // content.
        Fill(s);
        EXPECT_THROW(s.list.LoadFromFile(name), EFOpenError) << name;
        EXPECT_EQ(s.list.Count(), 0);
        EXPECT_EQ(s.list.TanLists().Count(), 0);
        EXPECT_TRUE(s.list.Categories().empty());
        // After the failed load the emptied collection is not marked modified.
        EXPECT_FALSE(s.list.Modified());
    }
}

} // namespace
