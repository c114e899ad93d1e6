// Plain text export and merging of collections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tr_class.h"

namespace {

namespace fs = std::filesystem;

// Values for one key, set by AddKey in this order; Category stays 0 unless given.
struct TKeyValues {
    AnsiString Description, Login, Password, Reference, URL, Remarks;
    unsigned char Category = 0;
};

// The key is created with the list as owner, filled through its setters and handed to Add; the
// index Add returns fetches back the stored pointer, which the list goes on owning.
TSecret* AddKey(TSecretList& list, const TKeyValues& v) {
    auto key = std::make_unique<TSecret>(&list);
    key->SetDescription(v.Description);
    key->SetLogin(v.Login);
    key->SetPassword(v.Password);
    key->SetReference(v.Reference);
    key->SetURL(v.URL);
    key->SetRemarks(v.Remarks);
    key->SetCategory(v.Category);
    return list.Items(list.Add(std::move(key)));
}

class TExportTest : public ::testing::Test {
protected:
    // The folder name holds the process id and test name, so tests and concurrent runs do not
    // share a folder; it is removed first to clear what an aborted run left behind.
    void SetUp() override {
        FDir = fs::temp_directory_path() / ("tr_export_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override {
        // One test makes the folder read-only; owner rights are restored first so remove_all can
        // delete what is inside.
        fs::permissions(FDir, fs::perms::owner_all);
        fs::remove_all(FDir);
    }
    // Read in binary mode so CR LF line ends are compared byte for byte.
    static std::string ReadAll(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path FDir;
};

// The header row: six quoted column names, comma separated, ended by CR LF; no column holds the
// category.
const std::string kHeader =
    "\"Bezeichnung\",\"Loginwort\",\"Passwort\",\"Referenz\",\"Ort\",\"Anmerkungen\"\r\n";

TEST_F(TExportTest, EmptyCollectionWritesOnlyTheHeader) {
    TSecretList list;
    list.ExportToText((FDir / "out.txt").string());
    EXPECT_EQ(ReadAll(FDir / "out.txt"), kHeader);
}

TEST_F(TExportTest, KeysGoOutInOrderWithValuesUnescapedAndRemarksFlattened) {
    for (AnsiString master : {"Ge\xE4heim", "x"}) { // scrambled and plain collections
        SCOPED_TRACE(master);
        TSecretList list;
        list.SetMasterPassword(master);
        // Quotes and commas inside values are written as they are between the outer quotes, not
        // doubled; in remarks a CR and a tab each become a blank and an LF is dropped, so "Zeile
        // eins\r\nZeile\tzwei\r\ndrei" comes out as "Zeile eins Zeile zwei drei".
        AddKey(list, {"Bank \"Spar\", Filiale", "m\xE4x", "pw,1", "R-1", "https://bank.example/a?b=1,2",
                      "Zeile eins\r\nZeile\tzwei\r\ndrei", 3});
        AddKey(list, {"Mail", "", "", "", "", "", 0});
        // Date, history, categories and the key's category are set but none of them shows up in
        // the exported rows.
        list.Items(0)->SetCreationDate(EncodeDate(2020, 5, 17));
        list.Items(0)->History.push_back("alt");
        list.Categories() = {"A", "B", "C"};
        // Cleared so the check after exporting shows that an export does not mark the collection
        // modified.
        list.SetModified(false);

        fs::path file = FDir / "out.txt";
        list.ExportToText(file.string());
        EXPECT_EQ(ReadAll(file), kHeader +
                                     "\"Bank \"Spar\", Filiale\",\"m\xE4x\",\"pw,1\",\"R-1\","
                                     "\"https://bank.example/a?b=1,2\",\"Zeile eins Zeile zwei drei\"\r\n"
                                     "\"Mail\",\"\",\"\",\"\",\"\",\"\"\r\n");
        EXPECT_FALSE(list.Modified());
    }
}

TEST_F(TExportTest, RemarksControlCharactersEachHandledAlone) {
    const struct {
        AnsiString Remarks, Exported;
    } cases[] = {
        {"a\rb", "a b"}, {"a\nb", "ab"}, {"a\tb", "a b"}, {"a\r\n\r\nb", "a  b"}, {"\r\n", " "},
        // A one-time code's secret stays in the key file.
        {"PIN 1\r\notpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV", "PIN 1 Einmalcode eingerichtet"},
    };
    // A new list per case, so each file holds exactly one key row.
    for (const auto& c : cases) {
        TSecretList list;
        AddKey(list, {"K", "", "", "", "", c.Remarks, 0});
        list.ExportToText((FDir / "out.txt").string());
        EXPECT_EQ(ReadAll(FDir / "out.txt"), kHeader + "\"K\",\"\",\"\",\"\",\"\",\"" + c.Exported + "\"\r\n")
            << c.Remarks;
    }
}

TEST_F(TExportTest, NewFileIsOwnerOnlyAndAnExistingOneIsReplacedWhole) {
    fs::path file = FDir / "out.txt";
    TSecretList list;
    list.ExportToText(file.string());
    // The stat result is zeroed first; masking with 07777 drops the file type bits and leaves only
    // permission and special bits to compare.
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // The old content is longer than the header, so a leftover tail would show if the second
    // export wrote over the file in place.
    std::ofstream(file)
        << "old content that is longer than the new export ...................................";
    list.ExportToText(file.string());
    EXPECT_EQ(ReadAll(file), kHeader);
    // Nothing but the export is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 1);
}

TEST_F(TExportTest, FileThatCannotBeCreatedRaisesAndKeepsOldFile) {
    TSecretList list;
    AddKey(list, {"K", "l", "p", "", "", "", 0});
    // Set beforehand so the end of the test shows that failed exports leave the flag as it was.
    list.SetModified(true);
    // A missing folder, and a folder given as the file.
    EXPECT_THROW(list.ExportToText((FDir / "missing" / "out.txt").string()), EFCreateError);
    // The test folder itself given as the file name.
    EXPECT_THROW(list.ExportToText(FDir.string()), EFCreateError);

    if (::geteuid() != 0) { // root writes into read-only folders
        fs::path file = FDir / "out.txt";
        std::ofstream(file) << "old";
        // The folder becomes read-only while out.txt stays writable, so the raise shows the export
        // must create a new entry in the folder rather than write into the old file.
        fs::permissions(FDir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(list.ExportToText(file.string()), EFCreateError);
        fs::permissions(FDir, fs::perms::owner_all);
        EXPECT_EQ(ReadAll(file), "old");
    }
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Modified());
    // Without root only out.txt remains; as root the block above is skipped and both failed
    // exports created nothing, so the folder is empty.
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), geteuid() != 0 ? 1 : 0);
}

// ---- Merge ----

TEST(TMergeTest, OverwritesByDescriptionIgnoringAsciiCaseAndAppendsTheRest) {
    // Target and source each have a master password of their own, so merged values must be brought
    // from one key to the other.
    TSecretList target;
    target.SetMasterPassword("Ziel-Passwort");
    target.Categories() = {"Bank", "Mail"};
    AddKey(target, {"Girokonto", "alt", "altpw", "", "", "alte Anmerkung", 1});
    AddKey(target, {"\xC4rger", "u", "", "", "", "", 2}); // "Ärger"
    target.SetModified(false);

    TSecretList source;
    source.SetMasterPassword("Quelle");
    source.Categories() = {"mail", "Reisen"};
    // Differs from the target's "Girokonto" only in ASCII case, so it overwrites that key and the
    // description takes the source's spelling.
    TSecret* giro = AddKey(source, {"GIROkonto", "neu", "neupw", "R9", "https://x.example", "", 0});
    giro->SetCreationDate(EncodeDate(2021, 2, 3));
    giro->SetExpirationDate(EncodeDate(2022, 4, 5));
    giro->Icon = 7;
    giro->History = {"h1", "h2"};
    AddKey(source, {"\xE4rger", "v", "", "", "", "", 1}); // "ärger": umlaut case differs, so new
    AddKey(source, {"Flug", "f", "", "", "", "", 2});
    // Category 9 is beyond the source's two category names.
    AddKey(source, {"Beyond", "b", "", "", "", "", 9});
    // Both collections get a TAN list, to show that Merge leaves TAN lists out.
    auto sourceTan = std::make_unique<TTanList>(&source);
    sourceTan->SetName("Fremd");
    source.TanLists().Add(std::move(sourceTan));
    auto ownTan = std::make_unique<TTanList>(&target);
    ownTan->SetName("Eigen");
    target.TanLists().Add(std::move(ownTan));
    target.SetModified(false);

    target.Merge(source);

    // Two target keys plus three appended source keys; GIROkonto replaced the first key instead of
    // adding one.
    ASSERT_EQ(target.Count(), 5);
    // Every field of the matched key is replaced, the empty source remarks included, which wipe
    // "alte Anmerkung".
    TSecret& g = *target.Items(0);
    EXPECT_EQ(g.Description(), "GIROkonto");
    EXPECT_EQ(g.Login(), "neu");
    EXPECT_EQ(g.Password(), "neupw");
    EXPECT_EQ(g.Reference(), "R9");
    EXPECT_EQ(g.URL(), "https://x.example");
    EXPECT_EQ(g.Remarks(), "");
    EXPECT_EQ(g.CreationDate(), EncodeDate(2021, 2, 3));
    EXPECT_EQ(g.ExpirationDate(), EncodeDate(2022, 4, 5));
    EXPECT_EQ(g.Icon, 7);
    EXPECT_EQ(g.History, (std::vector<AnsiString>{"h1", "h2"}));
    EXPECT_EQ(g.Category(), 0) << "a key without category leaves its old category";

    // The key whose description differs only in umlaut case is left untouched.
    EXPECT_EQ(target.Items(1)->Login(), "u");
    EXPECT_EQ(target.Items(1)->Category(), 2);

    // Category numbers count from 1 into the category names, 0 meaning none: ärger's 1 is source
    // "mail", which matches target "Mail" ignoring ASCII case, giving 2; Flug's 2 is "Reisen",
    // appended as the third name, giving 3; Beyond's 9 names no source category and ends as 0.
    const struct {
        AnsiString Description, Login;
        int Category;
    } added[] = {{"\xE4rger", "v", 2}, {"Flug", "f", 3}, {"Beyond", "b", 0}};
    for (int i = 0; i < 3; ++i) {
        TSecret& k = *target.Items(2 + i);
        EXPECT_EQ(k.Description(), added[i].Description);
        EXPECT_EQ(k.Login(), added[i].Login);
        EXPECT_EQ(k.Category(), added[i].Category) << k.Description();
        EXPECT_EQ(k.Owner(), &target);
    }
    // The matched name keeps the target's spelling "Mail"; only the unmatched "Reisen" is
    // appended.
    EXPECT_EQ(target.Categories(), (std::vector<AnsiString>{"Bank", "Mail", "Reisen"}));
    EXPECT_TRUE(target.Modified());

    // The values are held with this collection's key and survive a change of it.
    target.SetMasterPassword("anders");
    EXPECT_EQ(target.Items(0)->Password(), "neupw");

    // The target keeps only its own TAN list; the source's list is not copied.
    ASSERT_EQ(target.TanLists().Count(), 1);
    EXPECT_EQ(target.TanLists().Items(0)->Name(), "Eigen");
    // The other collection is left as it was.
    EXPECT_EQ(source.Count(), 4);
    EXPECT_EQ(source.Items(0)->Login(), "neu");
    EXPECT_EQ(source.Categories(), (std::vector<AnsiString>{"mail", "Reisen"}));
}

TEST(TMergeTest, DescriptionsDifferingOnlyInCaseEndAsOneKeyWithTheLaterValues) {
    // A merge into an empty collection whose source holds two descriptions that match each other.
    TSecretList target;
    target.SetMasterPassword("abc");
    TSecretList source;
    source.SetMasterPassword("xyz");
    source.Categories() = {"Eins", "EINS"};
    AddKey(source, {"Web", "first", "", "", "", "r", 1});
    AddKey(source, {"WEB", "second", "", "", "", "", 2});
    // The second source key matches the key the first one just appended, so it replaces it wholly:
    // description "WEB", login "second", and empty remarks replacing "r". "Eins" and "EINS" fold
    // into one name, so WEB's category 2 maps to 1.
    target.Merge(source);
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target.Items(0)->Description(), "WEB");
    EXPECT_EQ(target.Items(0)->Login(), "second");
    EXPECT_EQ(target.Items(0)->Remarks(), "");
    EXPECT_EQ(target.Categories(), std::vector<AnsiString>{"Eins"});
    EXPECT_EQ(target.Items(0)->Category(), 1);
}

TEST(TMergeTest, RefusesWhatTheKeyFileCouldNotHoldBeforeChangingAnything) {
    TSecretList target;
    // The target ends one name short of kMaxCategories.
    for (int i = 0; i < kMaxCategories - 1; ++i)
        target.Categories().push_back("C" + std::to_string(i));
    AddKey(target, {"Vorhanden", "alt", "", "", "", "", 0});

    TSecretList fits;
    fits.Categories() = {"neu1"};
    AddKey(fits, {"Vorhanden", "x", "", "", "", "", 1});
    TSecretList tooMany;
    // Two new names would take the target one past kMaxCategories.
    tooMany.Categories() = {"neu1", "neu2"};
    AddKey(tooMany, {"Vorhanden", "y", "", "", "", "", 1});
    AddKey(tooMany, {"Anderer", "z", "", "", "", "", 2});

    // The limit is checked before any change: the key that would be overwritten keeps "alt", and
    // the category count stays the same.
    EXPECT_THROW(target.Merge(tooMany), ELimitError);
    EXPECT_EQ(target.Count(), 1);
    EXPECT_EQ(target.Items(0)->Login(), "alt");
    EXPECT_EQ(target.Categories().size(), static_cast<std::size_t>(kMaxCategories - 1));

    // One new name reaches exactly kMaxCategories; the key's category 1 is that new last name,
    // numbered kMaxCategories.
    target.Merge(fits);
    EXPECT_EQ(target.Items(0)->Login(), "x");
    EXPECT_EQ(target.Items(0)->Category(), kMaxCategories);
}

} // namespace
