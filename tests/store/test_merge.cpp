// Merging two versions of one key file: nothing that either side changed is lost.
#include <gtest/gtest.h>

#include "tr_merge.h"

namespace {

struct TKey {
    AnsiString Description, Login, Password;
    TDateTime Created = 0;
    AnsiString Category;
};

TSecret* AddKey(TSecretList& list, const TKey& k) {
    auto key = std::make_unique<TSecret>(&list);
    key->SetDescription(k.Description);
    key->SetLogin(k.Login);
    key->SetPassword(k.Password);
    key->SetCreationDate(k.Created);
    if (!k.Category.empty()) {
        list.Categories().push_back(k.Category);
        key->SetCategory(static_cast<unsigned char>(list.Categories().size()));
    }
    return list.Items(list.Add(std::move(key)));
}

TSecret* Find(const TSecretList& list, const AnsiString& description) {
    const int index = list.IndexOfDescription(description);
    return index < 0 ? nullptr : list.Items(index);
}

TTanList* AddTans(TSecretList& list, const AnsiString& name, std::initializer_list<const char*> tans) {
    auto tanList = std::make_unique<TTanList>(&list);
    tanList->TanLength = 6;
    TTanList* added = list.TanLists().Items(list.TanLists().Add(std::move(tanList)));
    added->SetName(name);
    for (const char* tan : tans)
        added->AddTan(tan, "", false);
    return added;
}

std::vector<AnsiString> Lines(const TSecret& key) {
    return {key.History.begin(), key.History.end()};
}

const TDateTime kMarch = EncodeDate(2026, 3, 1);
const TDateTime kJune = EncodeDate(2026, 6, 15);
const TDateTime kDecember = EncodeDate(2026, 12, 16);

// The file as both machines read it, then each changed its copy.
class TSyncMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (TSecretList* list : {&FBase, &FMine, &FTheirs}) {
            list->SetMasterPassword(list == &FTheirs ? "andere Maschine" : "geheim");
            AddKey(*list, {"Bank", "kunde", "alt", kMarch, "Geld"});
            AddKey(*list, {"Mail", "ich", "mail1", kMarch, ""});
            AddKey(*list, {"Forum", "nick", "f1", kMarch, ""});
            AddKey(*list, {"Shop", "käufer", "s1", kMarch, ""});
            AddTans(*list, "Girokonto", {"111111", "222222", "333333"});
        }
    }

    TMergeSummary Merge(bool withBase) {
        TMergeOptions options;
        options.Now = kDecember;
        return MergeChanges(FMine, FTheirs, withBase ? &FBase : nullptr, options);
    }

    TSecretList FBase, FMine, FTheirs;
};

TEST_F(TSyncMergeTest, ChangesOfEitherSideSurviveAndBothNewPasswordsStay) {
    // Here: a new login for Mail, a new password for Bank, Forum deleted, TAN 1 used.
    Find(FMine, "Mail")->SetLogin("ich@hier");
    Find(FMine, "Bank")->SetPassword("hier-neu");
    Find(FMine, "Bank")->SetCreationDate(kJune);
    FMine.Delete(FMine.IndexOfDescription("Forum"));
    FMine.TanLists().Items(0)->Items(0)->SetUsed(true);
    // There: another new password for Bank (set later), Shop deleted, a new
    // key, a new password for Mail, TAN 3 used with its purpose, a new list.
    Find(FTheirs, "Bank")->SetPassword("dort-neu");
    Find(FTheirs, "Bank")->SetCreationDate(kDecember);
    FTheirs.Delete(FTheirs.IndexOfDescription("Shop"));
    AddKey(FTheirs, {"Neu", "n", "n1", kDecember, "Freizeit"});
    Find(FTheirs, "Mail")->SetPassword("mail2");
    TTan& used = *FTheirs.TanLists().Items(0)->Items(2);
    used.SetUsed(true);
    used.SetDescription("Miete");
    used.SetAmount(812.5);
    AddTans(FTheirs, "Tagesgeld", {"999999"});
    FMine.SetModified(false);

    const TMergeSummary summary = Merge(true);

    EXPECT_EQ(summary.Added, std::vector<AnsiString>{"Neu"});
    EXPECT_EQ(summary.Updated, std::vector<AnsiString>{"Mail"});
    EXPECT_EQ(summary.Conflicting, std::vector<AnsiString>{"Bank"});
    EXPECT_EQ(summary.Removed, std::vector<AnsiString>{"Shop"});
    EXPECT_EQ(summary.TansUsed, 1);
    EXPECT_EQ(summary.TanListsAdded, 1);
    EXPECT_TRUE(FMine.Modified());

    // Mail: the login from here, the password from there.
    EXPECT_EQ(Find(FMine, "Mail")->Login(), "ich@hier");
    EXPECT_EQ(Find(FMine, "Mail")->Password(), "mail2");
    // Bank: the newer password (set in December) is current; the one set here
    // in June is in the history with the days it was set and replaced.
    const TSecret& bank = *Find(FMine, "Bank");
    EXPECT_EQ(bank.Password(), "dort-neu");
    EXPECT_EQ(bank.CreationDate(), kDecember);
    EXPECT_EQ(Lines(bank), std::vector<AnsiString>{"hier-neu (15.6.2026 - 16.12.2026)"});
    // Deleted here and unchanged there: stays deleted; the other way round too.
    EXPECT_EQ(Find(FMine, "Forum"), nullptr);
    EXPECT_EQ(Find(FMine, "Shop"), nullptr);
    // The new key keeps its category name; the new one is appended.
    const TSecret& added = *Find(FMine, "Neu");
    EXPECT_EQ(added.Password(), "n1");
    ASSERT_GT(added.Category(), 0);
    EXPECT_EQ(FMine.Categories()[added.Category() - 1], "Freizeit");
    // A TAN used on either side is used; the purpose came along.
    const TTanList& giro = *FMine.TanLists().Items(0);
    EXPECT_TRUE(giro.Items(0)->Used());
    EXPECT_FALSE(giro.Items(1)->Used());
    EXPECT_TRUE(giro.Items(2)->Used());
    EXPECT_EQ(giro.Items(2)->Description(), "Miete");
    EXPECT_EQ(giro.Items(2)->Amount(), 812.5);
    ASSERT_EQ(FMine.TanLists().Count(), 2);
    EXPECT_EQ(FMine.TanLists().Items(1)->Items(0)->Tan(), "999999");

    // Merging the same again changes nothing more.
    FMine.SetModified(false);
    EXPECT_TRUE(Merge(true).Empty());
    EXPECT_FALSE(FMine.Modified());
}

TEST_F(TSyncMergeTest, WithoutBaseEveryDifferenceIsAConflictThatKeepsThisSide) {
    Find(FMine, "Mail")->SetLogin("ich@hier");
    Find(FTheirs, "Mail")->SetLogin("ich@dort");
    Find(FMine, "Forum")->SetLogin("");
    Find(FTheirs, "Bank")->SetPassword("älter");
    Find(FTheirs, "Bank")->SetCreationDate(EncodeDate(2026, 2, 1));
    // There, Shop's password was changed from "s1": "s1" is in its history.
    Find(FTheirs, "Shop")->SetPassword("s2");
    Find(FTheirs, "Shop")->History = {"s1 (1.3.2026 - 2.3.2026)"};
    FMine.Delete(FMine.IndexOfDescription("Shop")); // unknown to a merge without base
    TMergeOptions options;
    options.Now = kDecember;
    options.HistoryLine = [](const AnsiString& password, TDateTime set, TDateTime replaced) {
        return password + "|" + std::to_string(set > 0) + "|" + std::to_string(replaced == kMarch);
    };

    const TMergeSummary summary = MergeChanges(FMine, FTheirs, nullptr, options);

    EXPECT_EQ(summary.Conflicting, (std::vector<AnsiString>{"Bank", "Mail", "Forum"}));
    EXPECT_EQ(summary.Added, std::vector<AnsiString>{"Shop"});
    EXPECT_TRUE(summary.Removed.empty());
    EXPECT_EQ(Find(FMine, "Mail")->Login(), "ich@hier");
    EXPECT_EQ(Find(FMine, "Forum")->Login(), "nick"); // an empty value is filled
    // This side's password is the newer one; the other's goes into the
    // history, built by the caller's line.
    EXPECT_EQ(Find(FMine, "Bank")->Password(), "alt");
    EXPECT_EQ(Lines(*Find(FMine, "Bank")), std::vector<AnsiString>{"älter|1|1"});
    EXPECT_EQ(Find(FMine, "Shop")->Password(), "s2");
}

TEST_F(TSyncMergeTest, PasswordAlreadyInTheOtherHistoryIsNoConflict) {
    Find(FTheirs, "Bank")->SetPassword("neuer");
    Find(FTheirs, "Bank")->History = {"alt (1.3.2026 - 2.4.2026)"};
    Find(FMine, "Mail")->SetPassword("mail-neu");
    Find(FMine, "Mail")->History = {"mail1 (1.3.2026 - 3.4.2026)"};
    const TMergeSummary summary = Merge(false);
    EXPECT_EQ(summary.Updated, std::vector<AnsiString>{"Bank"});
    EXPECT_TRUE(summary.Conflicting.empty());
    EXPECT_EQ(Find(FMine, "Bank")->Password(), "neuer");
    EXPECT_EQ(Lines(*Find(FMine, "Bank")), std::vector<AnsiString>{"alt (1.3.2026 - 2.4.2026)"});
    EXPECT_EQ(Find(FMine, "Mail")->Password(), "mail-neu");
}

TEST_F(TSyncMergeTest, KeyDeletedThereButChangedHereStaysAndTanListsThatDifferAreKept) {
    Find(FMine, "Shop")->SetLogin("anders");
    FTheirs.Delete(FTheirs.IndexOfDescription("Shop"));
    FTheirs.TanLists().Items(0)->Items(1)->SetTan("555555");
    FTheirs.TanLists().Items(0)->Items(1)->SetUsed(true);
    FTheirs.TanLists().Items(0)->AddTan("444444", "", false);
    const TMergeSummary summary = Merge(true);
    EXPECT_EQ(summary.Conflicting, std::vector<AnsiString>{"Shop"});
    EXPECT_NE(Find(FMine, "Shop"), nullptr);
    EXPECT_EQ(summary.TanListsConflicting, 1);
    EXPECT_EQ(summary.TansAdded, 1);
    const TTanList& giro = *FMine.TanLists().Items(0);
    EXPECT_EQ(giro.Items(1)->Tan(), "222222");
    EXPECT_FALSE(giro.Items(1)->Used());
    EXPECT_EQ(giro.Items(3)->Tan(), "444444");
}

TEST_F(TSyncMergeTest, UnchangedSidesMergeToNothing) {
    FMine.SetModified(false);
    EXPECT_TRUE(Merge(true).Empty());
    EXPECT_TRUE(Merge(false).Empty());
    EXPECT_FALSE(FMine.Modified());
}

TEST_F(TSyncMergeTest, HistoryLinesOfTheOtherSideComeOverAndMarkTheCollectionModified) {
    Find(FTheirs, "Mail")->History = {"mail0 (1.1.2026 - 1.3.2026)"};
    FMine.SetModified(false);
    const TMergeSummary summary = Merge(true);
    EXPECT_EQ(summary.Updated, std::vector<AnsiString>{"Mail"});
    EXPECT_EQ(Lines(*Find(FMine, "Mail")), std::vector<AnsiString>{"mail0 (1.1.2026 - 1.3.2026)"});
    EXPECT_TRUE(FMine.Modified());
}

TEST(TCloneTest, CopyHoldsEverythingUnderTheSameMasterPasswordAndIsUnmodified) {
    TSecretList list;
    list.SetMasterPassword("geheim");
    AddKey(list, {"Bank", "kunde", "pw", kMarch, "Geld"});
    list.Items(0)->History = {"x (1.1.2026 - 2.1.2026)"};
    AddTans(list, "Giro", {"123456"})->Items(0)->SetUsed(true);
    const auto clone = CloneSecretList(list);
    EXPECT_FALSE(clone->Modified());
    EXPECT_EQ(clone->MasterKey(), "geheim");
    ASSERT_EQ(clone->Count(), 1);
    EXPECT_EQ(clone->Items(0)->Password(), "pw");
    EXPECT_EQ(clone->Items(0)->CreationDate(), kMarch);
    EXPECT_EQ(clone->Categories()[clone->Items(0)->Category() - 1], "Geld");
    EXPECT_EQ(Lines(*clone->Items(0)), std::vector<AnsiString>{"x (1.1.2026 - 2.1.2026)"});
    EXPECT_EQ(clone->TanLists().Items(0)->Name(), "Giro");
    EXPECT_TRUE(clone->TanLists().Items(0)->Items(0)->Used());
    // The copy lives on its own.
    list.Items(0)->SetPassword("anders");
    EXPECT_EQ(clone->Items(0)->Password(), "pw");
}

} // namespace
