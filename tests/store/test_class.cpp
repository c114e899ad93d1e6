// Test time limit: 120 s
#include "tr_class.h"
#include "tr_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The setters run before Add and still count as changes of the list (the OnChange test expects
// three calls). The returned pointer stays owned by the list.
TSecret* AddKey(TSecretList& list, const AnsiString& description, unsigned char category = 0) {
    auto key = std::make_unique<TSecret>(&list);
    key->SetDescription(description);
    key->SetCategory(category);
    return list.Items(list.Add(std::move(key)));
}

// Everything the getters return, to compare a collection before and after.
std::vector<AnsiString> Snapshot(const TSecretList& list) {
    std::vector<AnsiString> s;
    // Dates, category and icon are turned into text so a single vector of strings can compare
    // every kind of value.
    auto num = [](double v) { return std::to_string(v); };
    for (int i = 0; i < list.Count(); ++i) {
        const TSecret* k = list.Items(i);
        for (const AnsiString& v :
             {k->Login(), k->Password(), k->Reference(), k->Description(), k->Remarks(), k->URL(),
              num(k->CreationDate()), num(k->ExpirationDate()), num(k->Category()), num(k->Icon)})
            s.push_back(v);
        // History lines follow each key's fields, so a history moved between keys would still show
        // up as a difference.
        s.insert(s.end(), k->History.begin(), k->History.end());
    }
    s.insert(s.end(), list.Categories().begin(), list.Categories().end());
    for (int i = 0; i < list.TanLists().Count(); ++i) {
        const TTanList* l = list.TanLists().Items(i);
        s.push_back(l->Name());
        for (int j = 0; j < l->Count(); ++j) {
            const TTan* t = l->Items(j);
            for (const AnsiString& v : {t->Tan(), t->Ben(), AnsiString(t->Used() ? "used" : "free"),
                                        num(t->Date()), num(t->Amount()), t->Currency(), t->Description()})
                s.push_back(v);
        }
    }
    return s;
}

// A collection with every kind of value set, for re-keying.
void Fill(TSecretList& list) {
    // Covers high bytes, an 80-character URL, multi-line remarks, both dates, a history, a kind 1
    // list with BENs and a used, dated TAN, and a kind 2 list with a first index. Key 1 ("Leer")
    // has only a description.
    list.Categories() = {"Bank", "Mail", "Sonstiges"};
    TSecret* a = AddKey(list, "Girokonto", 1);
    a->SetLogin("max.mustermann");
    a->SetPassword("s3cr\xE9t!");
    a->SetReference("DE12 3456");
    a->SetURL(AnsiString(80, 'u'));
    a->SetRemarks("Zeile 1\r\nZeile 2 mit \xFC");
    a->SetCreationDate(EncodeDate(2008, 3, 15));
    a->SetExpirationDate(EncodeDate(2030, 12, 31));
    a->Icon = 7;
    a->History = {"15.03.2008 alt1", "16.03.2008 alt2"};
    AddKey(list, "Leer");

    auto tans = std::make_unique<TTanList>(&list);
    tans->Kind = 1;
    tans->TanLength = 6;
    tans->BenLength = 2;
    tans->SetName("iTAN Liste");
    TTanList* l = list.TanLists().Items(list.TanLists().Add(std::move(tans)));
    l->AddTan("123456", "AB", false);
    l->AddTan("654321", "CD", true);
    l->Items(1)->SetDate(EncodeDate(2009, 1, 2));
    l->Items(1)->SetAmount(-12.34);
    l->Items(1)->SetCurrency("EUR");
    l->Items(1)->SetDescription("Miete");

    auto indexed = std::make_unique<TTanList>(&list);
    indexed->Kind = 2;
    indexed->TanLength = 4;
    indexed->FirstIndex = 5;
    indexed->SetName("Index");
    list.TanLists().Add(std::move(indexed));
    // Index 1 is the indexed list, because it was added second.
    list.TanLists().Items(1)->AddTan("9999", "", false);
}

TEST(Secret, NewKeyIsEmpty) {
    TSecretList list;
    list.SetMasterPassword("Geheim");
    TSecret key(&list);
    for (const AnsiString& v :
         {key.Login(), key.Password(), key.Reference(), key.Description(), key.Remarks(), key.URL()})
        EXPECT_EQ(v, "");
    EXPECT_EQ(key.CreationDate(), 0);
    EXPECT_EQ(key.ExpirationDate(), 0);
    EXPECT_EQ(key.Category(), 0);
    EXPECT_EQ(key.Icon, 0);
    EXPECT_TRUE(key.History.empty());
    // Stored form from the start: blanks scrambled, never plain.
    EXPECT_EQ(key.Held(TSecretField::Login), ScrambleText(AnsiString(40, ' '), "Geheim"));
    EXPECT_EQ(key.Held(TSecretField::URL).size(), 80u);
    // Remarks have no fixed width, so an empty value is held as zero bytes.
    EXPECT_EQ(key.Held(TSecretField::Remarks), "");
}

TEST(Secret, TextFieldsAreFittedScrambledAndTrimmed) {
    struct TCase {
        AnsiString Set, Get;
    };
    // Cases: 45 characters are cut to 40. "39 a, blank, b" is cut to 39 a plus a blank and then
    // trimmed to 39 a. Leading blanks, high bytes and tabs are kept. Only trailing blanks are
    // trimmed, and only on reading.
    const std::vector<TCase> cases = {
        {AnsiString(40, 'a') + "bcdef", AnsiString(40, 'a')},
        {AnsiString(39, 'a') + " b", AnsiString(39, 'a')},
        {"abc ", "abc"},
        {"  abc", "  abc"},
        {"", ""},
        {"\xE4\xF6\xFC\xDF\t", "\xE4\xF6\xFC\xDF\t"},
    };
    using TSetter = void (TSecret::*)(const AnsiString&);
    using TGetter = AnsiString (TSecret::*)() const;
    struct TField {
        TSecretField Field;
        TSetter Set;
        TGetter Get;
        int Width;
    };
    const std::vector<TField> fields = {
        {TSecretField::Login, &TSecret::SetLogin, &TSecret::Login, 40},
        {TSecretField::Password, &TSecret::SetPassword, &TSecret::Password, 40},
        {TSecretField::Reference, &TSecret::SetReference, &TSecret::Reference, 40},
        {TSecretField::Description, &TSecret::SetDescription, &TSecret::Description, 40},
        {TSecretField::URL, &TSecret::SetURL, &TSecret::URL, 80},
    };
    TSecretList list;
    list.SetMasterPassword("Geheim");
    TSecret key(&list);
    for (const auto& f : fields) {
        for (const auto& c : cases) {
            // The URL's 80-wide field would not cut the 45-character cases at 40, so their
            // expected value would not hold.
            if (f.Width != 40 && c.Set.size() > 40)
                continue; // the place is wider; cut separately below
            (key.*f.Set)(c.Set);
            EXPECT_EQ((key.*f.Get)(), c.Get) << c.Set;
            // Exactly the bytes the key file stores.
            EXPECT_EQ(key.Held(f.Field), ScrambleText(FitText(c.Set, f.Width), "Geheim")) << c.Set;
        }
    }
    key.SetURL(AnsiString(85, 'u'));
    EXPECT_EQ(key.URL(), AnsiString(80, 'u'));
    // Remarks have no width: held as long as the text, empty stays empty.
    key.SetRemarks("a\r\nb  ");
    // "a\r\nb  " is held as all 6 bytes; the trailing blanks go only when reading.
    EXPECT_EQ(key.Held(TSecretField::Remarks).size(), 6u);
    EXPECT_EQ(key.Remarks(), "a\r\nb");
    key.SetRemarks("");
    EXPECT_EQ(key.Held(TSecretField::Remarks), "");
}

TEST(Secret, DatesKeepTheDayOnly) {
    TSecretList list;
    list.SetMasterPassword("Geheim");
    TSecret key(&list);
    struct TCase {
        double Set, Get;
    };
    const double day = EncodeDate(2012, 2, 29);
    for (const auto& c :
         std::vector<TCase>{{day + 0.7, day}, {0, 0}, {-0.5, 0}, {EncodeDate(1, 1, 1), -693593}}) {
        key.SetCreationDate(c.Set);
        key.SetExpirationDate(c.Set);
        EXPECT_EQ(key.CreationDate(), c.Get);
        EXPECT_EQ(key.ExpirationDate(), c.Get);
    }
    // Every date is held in three bytes.
    EXPECT_EQ(key.Held(TSecretField::CreationDate).size(), 3u);
}

// With a one-character master, the held bytes equal the plain fitted values.
TEST(Secret, OneCharacterMasterKeyStoresPlainValues) {
    TSecretList list;
    list.SetMasterPassword("x");
    TSecret key(&list);
    key.SetLogin("login");
    key.SetURL("http://example.org");
    key.SetRemarks("note");
    key.SetCreationDate(EncodeDate(2008, 3, 15));
    EXPECT_EQ(key.Held(TSecretField::Login), FitText("login", 40));
    EXPECT_EQ(key.Held(TSecretField::URL), FitText("http://example.org", 80));
    EXPECT_EQ(key.Held(TSecretField::Remarks), "note");
    EXPECT_EQ(key.Held(TSecretField::CreationDate), "\x2F\x15\x26");
}

// Assign copies the plain values and re-scrambles them with the target's master, while the target
// keeps its own category 2.
TEST(Secret, AssignCopiesEverythingButCategoryAcrossKeys) {
    TSecretList source;
    source.SetMasterPassword("Quelle");
    Fill(source);
    TSecret* from = source.Items(0);

    TSecretList target;
    target.SetMasterPassword("Ziel");
    TSecret* to = AddKey(target, "x", 2);
    to->Assign(from);
    EXPECT_EQ(to->Login(), from->Login());
    EXPECT_EQ(to->Password(), from->Password());
    EXPECT_EQ(to->Reference(), from->Reference());
    EXPECT_EQ(to->Description(), from->Description());
    EXPECT_EQ(to->Remarks(), from->Remarks());
    EXPECT_EQ(to->URL(), from->URL());
    EXPECT_EQ(to->CreationDate(), from->CreationDate());
    EXPECT_EQ(to->ExpirationDate(), from->ExpirationDate());
    EXPECT_EQ(to->Icon, from->Icon);
    EXPECT_EQ(to->History, from->History);
    EXPECT_EQ(to->Category(), 2);
    // Held with the target's key, not copied bytes.
    EXPECT_EQ(to->Held(TSecretField::Login), ScrambleText(FitText(from->Login(), 40), "Ziel"));

    // Assign(nullptr) empties every field but the category. The comparison is made with a fresh
    // key under another master, which works because Snapshot compares plain values only.
    to->Assign(nullptr);
    TSecretList empty;
    empty.SetMasterPassword("anders");
    AddKey(empty, "", 2);
    EXPECT_EQ(Snapshot(target), Snapshot(empty));
}

TEST(SecretList, CreationAndClear) {
    TSecretList list;
    EXPECT_EQ(list.MasterPassword(), "");
    // Even the empty master is held as 40 scrambled blanks.
    EXPECT_EQ(list.HeldMasterPassword(), ScrambleText(AnsiString(40, ' '), FieldKey()));
    EXPECT_FALSE(list.Modified());
    Fill(list);
    list.SetMasterPassword("Geheim");
    // Clear also empties the master and resets Modified.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Categories().empty());
    EXPECT_EQ(list.TanLists().Count(), 0);
    EXPECT_EQ(list.MasterPassword(), "");
    EXPECT_FALSE(list.Modified());
}

TEST(SecretList, MasterPasswordIsHeldWithTheFieldKey) {
    TSecretList list;
    list.SetMasterPassword("Geheim ");
    EXPECT_EQ(list.MasterPassword(), "Geheim");
    EXPECT_EQ(list.HeldMasterPassword(), ScrambleText(FitText("Geheim ", 40), FieldKey()));
    // 42 characters are cut to 40 (39 p and a q).
    list.SetMasterPassword(AnsiString(39, 'p') + "qrs");
    EXPECT_EQ(list.MasterPassword(), AnsiString(39, 'p') + "q");
}

TEST(SecretList, ChangingTheMasterPasswordKeepsEveryValue) {
    TSecretList list;
    list.SetMasterPassword("erstes Passwort");
    Fill(list);
    const auto before = Snapshot(list);
    // Through two-or-more, one-character (plain), empty, blank-ended and
    // over-long passwords; each step must convert from the previous key.
    const std::vector<AnsiString> passwords = {
        "zweites", "x", "", "ab", "mit Blank ", AnsiString(50, 'L'), "erstes Passwort"};
    for (const auto& password : passwords) {
        list.SetModified(false);
        // Each change must re-scramble every field from the previous master. The held bytes are
        // checked after every step, not only at the end.
        list.SetMasterPassword(password);
        EXPECT_TRUE(list.Modified());
        // The expected master: "mit Blank " reads as "mit Blank", and 50 L reads as 40 L.
        EXPECT_EQ(list.MasterPassword(), TrimTrailingBlanks(password.substr(0, 40)));
        EXPECT_EQ(Snapshot(list), before) << "after changing to '" << password << "'";
        EXPECT_EQ(list.Items(0)->Held(TSecretField::Password),
                  ScrambleText(FitText("s3cr\xE9t!", 40), list.MasterPassword()));
        EXPECT_EQ(list.TanLists().Items(0)->Items(0)->Held(TTanField::Tan),
                  ScrambleText("123456", list.MasterPassword()));
    }
    // Empty remarks stay zero bytes through every re-keying.
    EXPECT_EQ(list.Items(1)->Held(TSecretField::Remarks), "");
}

TEST(SecretList, OnChangeOnEveryModification) {
    struct TCase {
        const char* Name;
        std::function<void(TSecretList&)> Action;
        int Calls;
        bool Modified;
    };
    // Dates, Icon, History, TAN setters and adding an empty TAN list neither call OnChange nor set
    // Modified. Assign calls it six times even with nullptr. SetModified(false) and Clear call it
    // once but leave the list unmodified.
    const std::vector<TCase> cases = {
        {"Add", [](TSecretList& l) { AddKey(l, "neu"); }, 3, true}, // Add + the two setters of AddKey
        {"Delete", [](TSecretList& l) { l.Delete(0); }, 1, true},
        {"text setter", [](TSecretList& l) { l.Items(0)->SetLogin("a"); }, 1, true},
        {"remarks", [](TSecretList& l) { l.Items(0)->SetRemarks(""); }, 1, true},
        {"category", [](TSecretList& l) { l.Items(0)->SetCategory(1); }, 1, true},
        {"dates", [](TSecretList& l) { l.Items(0)->SetCreationDate(1000); }, 0, false},
        {"plain fields", [](TSecretList& l) { l.Items(0)->Icon = 3, l.Items(0)->History.push_back("h"); }, 0,
         false},
        {"Assign", [](TSecretList& l) { l.Items(0)->Assign(l.Items(1)); }, 6, true},
        {"Assign nothing", [](TSecretList& l) { l.Items(0)->Assign(nullptr); }, 6, true},
        {"master password", [](TSecretList& l) { l.SetMasterPassword("neu"); }, 1, true},
        {"DeleteCategory keeping keys", [](TSecretList& l) { l.DeleteCategory(1, false); }, 2, true},
        {"DeleteCategory with keys", [](TSecretList& l) { l.DeleteCategory(1, true); }, 2, true},
        {"DeleteCategory outside", [](TSecretList& l) { l.DeleteCategory(4, true); }, 0, false},
        {"SetModified false", [](TSecretList& l) { l.SetModified(false); }, 1, false},
        {"Clear", [](TSecretList& l) { l.Clear(); }, 1, false},
        {"TanLists.Add", [](TSecretList& l) { l.TanLists().Add(std::make_unique<TTanList>(&l)); }, 0, false},
        {"TanLists.Delete", [](TSecretList& l) { l.TanLists().Delete(0); }, 1, true},
        {"AddTan", [](TSecretList& l) { l.TanLists().Items(0)->AddTan("1", "2", false); }, 1, true},
        {"TanList.Add",
         [](TSecretList& l) {
             TTanList* t = l.TanLists().Items(0);
             t->Add(std::make_unique<TTan>(t));
         },
         1, true},
        {"TanList.Delete", [](TSecretList& l) { l.TanLists().Items(0)->Delete(0); }, 1, true},
        {"TAN and list setters",
         [](TSecretList& l) {
             TTanList* t = l.TanLists().Items(0);
             t->SetName("n");
             t->Items(0)->SetUsed(true);
             t->Items(0)->SetTan("1");
             t->Items(0)->SetAmount(1);
             t->Items(0)->SetDate(1000);
         },
         0, false},
    };
    for (const auto& c : cases) {
        TSecretList list;
        list.SetMasterPassword("Geheim");
        Fill(list); // key 0 is in category 1, key 1 in none
        // OnChange is attached only after Fill and the reset, so only the action's own calls are
        // counted, starting from an unmodified list.
        list.SetModified(false);
        int calls = 0;
        list.OnChange = [&](TSecretList& changed) {
            EXPECT_EQ(&changed, &list);
            ++calls;
        };
        c.Action(list);
        EXPECT_EQ(calls, c.Calls) << c.Name;
        EXPECT_EQ(list.Modified(), c.Modified) << c.Name;
    }
}

// Categories are numbered from 1, and 0 means none. Deleting 2 with its keys drops k2a and k2b and
// moves k3 to k5 down one. Without the keys they go to 0. Numbers 0 and 6 lie outside and change
// nothing.
TEST(SecretList, DeleteCategoryRenumbers) {
    struct TCase {
        int Category;
        bool DeleteKeys;
        std::vector<AnsiString> Names;
        std::vector<std::pair<AnsiString, int>> Keys; // description, category
    };
    const std::vector<TCase> cases = {
        {4,
         false,
         {"c1", "c2", "c3", "c5"},
         {{"k0", 0}, {"k2a", 2}, {"k2b", 2}, {"k3", 3}, {"k4", 0}, {"k5", 4}}},
        {2, true, {"c1", "c3", "c4", "c5"}, {{"k0", 0}, {"k3", 2}, {"k4", 3}, {"k5", 4}}},
        {2,
         false,
         {"c1", "c3", "c4", "c5"},
         {{"k0", 0}, {"k2a", 0}, {"k2b", 0}, {"k3", 2}, {"k4", 3}, {"k5", 4}}},
        {5, true, {"c1", "c2", "c3", "c4"}, {{"k0", 0}, {"k2a", 2}, {"k2b", 2}, {"k3", 3}, {"k4", 4}}},
        {0,
         true,
         {"c1", "c2", "c3", "c4", "c5"},
         {{"k0", 0}, {"k2a", 2}, {"k2b", 2}, {"k3", 3}, {"k4", 4}, {"k5", 5}}},
        {6,
         true,
         {"c1", "c2", "c3", "c4", "c5"},
         {{"k0", 0}, {"k2a", 2}, {"k2b", 2}, {"k3", 3}, {"k4", 4}, {"k5", 5}}},
    };
    for (const auto& c : cases) {
        TSecretList list;
        list.SetMasterPassword("Geheim");
        list.Categories() = {"c1", "c2", "c3", "c4", "c5"};
        for (auto [d, cat] : std::vector<std::pair<AnsiString, int>>{
                 {"k0", 0}, {"k2a", 2}, {"k2b", 2}, {"k3", 3}, {"k4", 4}, {"k5", 5}})
            AddKey(list, d, static_cast<unsigned char>(cat));
        list.DeleteCategory(c.Category, c.DeleteKeys);
        EXPECT_EQ(list.Categories(), c.Names) << c.Category << " " << c.DeleteKeys;
        std::vector<std::pair<AnsiString, int>> keys;
        for (int i = 0; i < list.Count(); ++i)
            keys.emplace_back(list.Items(i)->Description(), list.Items(i)->Category());
        EXPECT_EQ(keys, c.Keys) << c.Category << " " << c.DeleteKeys;
    }
}

TEST(SecretList, CountAndFind) {
    TSecretList list;
    list.SetMasterPassword("Geheim");
    AddKey(list, "Girokonto", 1);
    AddKey(list, "\xC4rger", 0); // Ärger
    AddKey(list, "girokonto", 1);
    AddKey(list, "Post", 7); // beyond the category names: counted all the same
    // -1 counts every key. A category number with no name, such as 7, is counted like any other.
    EXPECT_EQ(list.CountInCategory(-1), 4);
    EXPECT_EQ(list.CountInCategory(0), 1);
    EXPECT_EQ(list.CountInCategory(1), 2);
    EXPECT_EQ(list.CountInCategory(7), 1);
    EXPECT_EQ(list.CountInCategory(2), 0);

    struct TCase {
        AnsiString Text;
        int Index;
    };
    // The match is whole and case-insensitive for ASCII only: \xC4RGER finds \xC4rger, but
    // \xE4rger does not. Prefixes, a trailing blank and an empty text find nothing. "GIROKONTO"
    // returns the first match, 0.
    for (const auto& c : std::vector<TCase>{{"GIROKONTO", 0},
                                            {"girokonto", 0},
                                            {"\xC4RGER", 1},
                                            {"\xE4rger", -1},
                                            {"Giro", -1},
                                            {"Girokonto ", -1},
                                            {"", -1}})
        EXPECT_EQ(list.IndexOfDescription(c.Text), c.Index) << c.Text;
}

TEST(SecretList, IndexErrorsChangeNothing) {
    TSecretList list;
    list.SetMasterPassword("Geheim");
    Fill(list);
    list.SetModified(false);
    TTanList* tans = list.TanLists().Items(0);
    const std::vector<std::function<void()>> actions = {
        [&] { list.Items(-1); },           [&] { list.Items(2); },
        [&] { list.Delete(2); },           [&] { list.Delete(-1); },
        [&] { list.TanLists().Items(2); }, [&] { list.TanLists().Delete(2); },
        [&] { tans->Items(2); },           [&] { tans->Delete(-1); },
        [&] { tans->Delete(2); },
    };
    const auto before = Snapshot(list);
    for (size_t i = 0; i < actions.size(); ++i)
        EXPECT_THROW(actions[i](), EListError) << i;
    EXPECT_EQ(Snapshot(list), before);
    EXPECT_FALSE(list.Modified());
}

// The undo history takes items out and puts them back: the collection must
// read exactly as before, at every position, and bad positions change nothing.
TEST(SecretList, ExtractAndInsertPutItemsBackInPlace) {
    TSecretList list;
    list.SetMasterPassword("Geheim");
    Fill(list);
    AddKey(list, "Dritter", 2);
    list.TanLists().Items(0)->AddTan("333333", "", false);
    const auto before = Snapshot(list);
    TTanListList& lists = list.TanLists();
    TTanList* tans = lists.Items(0);
    // Extracting sets Modified, and inserting at the same index restores the exact order, for
    // keys, TANs and TAN lists alike.
    for (int i = 0; i < list.Count(); ++i) {
        list.SetModified(false);
        auto key = list.Extract(i);
        EXPECT_TRUE(list.Modified());
        list.Insert(i, std::move(key));
        EXPECT_EQ(Snapshot(list), before) << "key " << i;
    }
    for (int i = 0; i < tans->Count(); ++i) {
        list.SetModified(false);
        auto tan = tans->Extract(i);
        EXPECT_TRUE(list.Modified());
        tans->Insert(i, std::move(tan));
        EXPECT_EQ(Snapshot(list), before) << "TAN " << i;
    }
    for (int i = 0; i < lists.Count(); ++i) {
        list.SetModified(false);
        auto tanList = lists.Extract(i);
        EXPECT_TRUE(list.Modified());
        lists.Insert(i, std::move(tanList));
        EXPECT_EQ(Snapshot(list), before) << "TAN list " << i;
    }

    TSecretList other;
    // Extract refuses index Count, while Insert accepts up to Count and refuses Count + 1. Items
    // owned by another list are refused as well.
    const std::vector<std::function<void()>> refused = {
        [&] { list.Extract(list.Count()); },
        [&] { list.Insert(list.Count() + 1, std::make_unique<TSecret>(&list)); },
        [&] { list.Insert(-1, std::make_unique<TSecret>(&list)); },
        [&] { list.Insert(0, std::make_unique<TSecret>(&other)); },
        [&] { tans->Extract(-1); },
        [&] { tans->Insert(tans->Count() + 1, std::make_unique<TTan>(tans)); },
        [&] { lists.Extract(lists.Count()); },
        [&] { lists.Insert(0, std::make_unique<TTanList>(&other)); },
    };
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_THROW(refused[i](), EListError) << i;
    EXPECT_EQ(Snapshot(list), before);
}

TEST(SecretList, ItemsBelongToTheirOwner) {
    TSecretList list, other;
    EXPECT_THROW(list.Add(std::make_unique<TSecret>(&other)), EListError);
    EXPECT_THROW(list.Add(nullptr), EListError);
    EXPECT_THROW(list.TanLists().Add(std::make_unique<TTanList>(&other)), EListError);
    TTanList mine(&list), foreign(&list);
    // A TAN made for another TAN list is refused even when both lists share the same collection.
    EXPECT_THROW(mine.Add(std::make_unique<TTan>(&foreign)), EListError);
    EXPECT_EQ(list.Count() + list.TanLists().Count() + mine.Count(), 0);
}

TEST(SecretList, RefusesWhatTheFileCannotHold) {
    TSecretList list;
    list.SetMasterPassword("Geheim");
    TSecret* key = AddKey(list, "k");
    // 65535 bytes is the largest accepted remarks length. A refused value leaves the previous one
    // in place.
    key->SetRemarks(AnsiString(65535, 'r'));
    EXPECT_THROW(key->SetRemarks(AnsiString(65536, 'r')), ELimitError);
    EXPECT_EQ(key->Remarks().size(), 65535u);

    // The latest accepted date is one day before the refused one. Negative dates are refused too,
    // and the expiration keeps its 0.
    key->SetCreationDate(EncodeDate(5448, 2, 24));
    EXPECT_THROW(key->SetCreationDate(EncodeDate(5448, 2, 25)), ELimitError);
    EXPECT_THROW(key->SetExpirationDate(EncodeDate(9999, 12, 31)), ELimitError);
    EXPECT_THROW(key->SetExpirationDate(-700000), ELimitError);
    EXPECT_EQ(key->CreationDate(), EncodeDate(5448, 2, 24));
    EXPECT_EQ(key->ExpirationDate(), 0);

    TSecretList source;
    source.SetMasterPassword("x");
    TSecret* big = AddKey(source, "neu");
    big->SetHeld(TSecretField::Remarks, AnsiString(70000, 'r')); // as a damaged file could hold
    // Assign checks the source's sizes before it changes anything, so the description is still
    // "k".
    EXPECT_THROW(key->Assign(big), ELimitError);
    EXPECT_EQ(key->Description(), "k");
}

TEST(SecretList, CheckFileLimits) {
    struct TCase {
        const char* Name;
        std::function<void(TSecretList&)> Break;
    };
    const std::vector<TCase> cases = {
        {"256 categories", [](TSecretList& l) { l.Categories().resize(256, "c"); }},
        {"history text", [](TSecretList& l) { l.Items(0)->History.assign(6554, "0123456789"); }},
        {"kind", [](TSecretList& l) { l.TanLists().Items(0)->Kind = 3; }},
        {"TAN length", [](TSecretList& l) { l.TanLists().Items(0)->TanLength = 256; }},
        {"BEN length", [](TSecretList& l) { l.TanLists().Items(0)->BenLength = -1; }},
        {"first index", [](TSecretList& l) { l.TanLists().Items(1)->FirstIndex = 256; }},
    };
    for (const auto& c : cases) {
        TSecretList list;
        list.SetMasterPassword("Geheim");
        Fill(list);
        // Every limit is set to its highest passing value before one case steps over it. A history
        // line counts its text plus CR LF: 10 + 2 = 12 bytes, and 6554 lines make 78648.
        list.Categories().resize(255, "c");
        list.Items(0)->History.assign(5461, "0123456789"); // 5461 * 12 = 65532 bytes
        list.TanLists().Items(0)->TanLength = 255;
        list.TanLists().Items(1)->FirstIndex = 255;
        EXPECT_NO_THROW(list.CheckFileLimits()) << c.Name;
        c.Break(list);
        EXPECT_THROW(list.CheckFileLimits(), ELimitError) << c.Name;
    }
}

// The same bound as the two-byte key count word in the file.
TEST(SecretList, AtMost65535Keys) {
    TSecretList list;
    for (int i = 0; i < 65535; ++i)
        list.Add(std::make_unique<TSecret>(&list));
    EXPECT_THROW(list.Add(std::make_unique<TSecret>(&list)), ELimitError);
    EXPECT_EQ(list.Count(), 65535);
}

TEST(StoreSettings, EnvironmentOverridesDefaults) {
    const AnsiString defaultKey = FieldKey();
    const AnsiString defaultPassphrase = FilePassphrase();
    setenv("TRESORIA_FIELD_KEY", "AndererSchluessel", 1);
    setenv("TRESORIA_FILE_PASSPHRASE", "andere Passphrase", 1);
    // The environment is read again only here, so the getters change only after this call.
    ReloadStoreSettings();
    EXPECT_EQ(FieldKey(), "AndererSchluessel");
    EXPECT_EQ(FilePassphrase(), "andere Passphrase");
    TSecretList list;
    list.SetMasterPassword("Geheim");
    EXPECT_EQ(list.HeldMasterPassword(), ScrambleText(FitText("Geheim", 40), "AndererSchluessel"));
    // Unset again at the end so the empty value cannot reach later tests.
    setenv("TRESORIA_FIELD_KEY", "", 1); // empty counts as unset
    unsetenv("TRESORIA_FILE_PASSPHRASE");
    ReloadStoreSettings();
    EXPECT_EQ(FieldKey(), defaultKey);
    EXPECT_EQ(FilePassphrase(), defaultPassphrase);
    unsetenv("TRESORIA_FIELD_KEY");
}

// A key keeps all its held values in one block: changing one field, to any
// length and even from a view into the block itself, leaves the others alone.
TEST(SecretFields, OneFieldChangesAloneAtAnyLength) {
    TSecretList list;
    list.SetMasterPassword("Geheim");
    TSecret key(&list);
    key.SetDescription("Girokonto");
    key.SetLogin("max");
    key.SetRemarks("Zeile 1\r\nZeile 2");
    key.SetCreationDate(EncodeDate(2008, 3, 15));
    const auto all = {TSecretField::Description, TSecretField::Login,    TSecretField::Password,
                      TSecretField::Reference,   TSecretField::Remarks,  TSecretField::URL,
                      TSecretField::CreationDate, TSecretField::ExpirationDate};
    for (TSecretField changed : all) {
        // Lengths up to 65535 show that growing or shrinking one field in the shared block leaves
        // the others' bytes alone.
        for (std::size_t length : {0u, 1u, 40u, 300u, 65535u}) {
            std::vector<AnsiString> before;
            for (TSecretField f : all)
                before.push_back(AnsiString(key.Held(f)));
            const AnsiString value(length, static_cast<char>('a' + length % 26));
            key.SetHeld(changed, value);
            for (std::size_t f = 0; f < before.size(); ++f) {
                const TSecretField field = *(all.begin() + f);
                EXPECT_EQ(key.Held(field), field == changed ? value : before[f])
                    << static_cast<int>(changed) << " " << length;
            }
            // Indexes before by the enum value, which holds only while the enum order matches the
            // order of all.
            key.SetHeld(changed, before[static_cast<std::size_t>(changed)]);
        }
    }
    // A part of the field's own value.
    key.SetHeld(TSecretField::Description, key.Held(TSecretField::Description).substr(2, 5));
    EXPECT_EQ(key.Held(TSecretField::Description), ScrambleText(FitText("Girokonto", 40), "Geheim").substr(2, 5));
    EXPECT_EQ(key.Login(), "max");
    // Only the remarks can be held longer than 65535 bytes (and are refused when saving).
    key.SetHeld(TSecretField::Remarks, AnsiString(70000, 'r'));
    EXPECT_EQ(key.Held(TSecretField::Remarks).size(), 70000u);
    // Every field but the remarks refuses more than 65535 bytes and keeps its old value.
    EXPECT_THROW(key.SetHeld(TSecretField::Login, AnsiString(65536, 'l')), ELimitError);
    EXPECT_EQ(key.Login(), "max");
}

// Re-keying moves every field with one stream as long as the longest field:
// remarks longer than any fixed field, and keys too short to scramble anything.
TEST(SecretFields, RekeyReachesTheLongestField) {
    TSecretList list;
    Fill(list);
    // 3004 bytes is longer than any fixed field, so the re-keying stream must run that far. The
    // master passwords include an empty one and a one-character one.
    list.Items(1)->SetRemarks(AnsiString(3000, 'x') + "Ende");
    const std::vector<AnsiString> before = Snapshot(list);
    for (const char* password : {"Neu", "", "A", "Sehr langes Masterpasswort mit 40 Zeich", "Geheim"}) {
        list.SetMasterPassword(password);
        EXPECT_EQ(Snapshot(list), before) << password;
        EXPECT_EQ(list.Items(1)->Held(TSecretField::Remarks),
                  ScrambleText(AnsiString(3000, 'x') + "Ende", list.MasterPassword()));
    }
}

TEST(SecretHistory, ReadsLikeAVectorOfLines) {
    // Empty, short, long and 20000-byte lines, and a line holding a lone CR: push_back keeps each
    // one whole.
    const std::vector<AnsiString> lines = {"", "a", AnsiString(127, 'b'), AnsiString(128, 'c'),
                                           AnsiString(20000, 'd'), "mit\rUmbruch"};
    TSecretHistory history;
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.size(), 0u);
    EXPECT_TRUE(history.begin() == history.end());
    for (const AnsiString& line : lines)
        history.push_back(line);
    EXPECT_FALSE(history.empty());
    EXPECT_EQ(history.size(), lines.size());
    EXPECT_EQ(history, lines);
    EXPECT_EQ(std::vector<AnsiString>(history.begin(), history.end()), lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(history[i], lines[i]);
    // A copy is independent: pushing to it makes it differ from the original.
    TSecretHistory copy = history;
    EXPECT_TRUE(copy == history);
    copy.push_back("x");
    EXPECT_FALSE(copy == history);
    copy = {"eins", "zwei"};
    EXPECT_EQ(copy, (std::vector<AnsiString>{"eins", "zwei"}));
    copy.assign(3, "h");
    EXPECT_EQ(copy, (std::vector<AnsiString>{"h", "h", "h"}));
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_FALSE(copy == history);
}

TEST(SecretHistory, TextSplitsAtEveryLineBreak) {
    using Lines = std::vector<AnsiString>;
    const struct {
        AnsiString Text;
        Lines Expected;
    } cases[] = {
        {"", {}},
        {"eins", {"eins"}},
        {"eins\r\n", {"eins"}},
        {"eins\r\nzwei\r\n", {"eins", "zwei"}},
        {"eins\nzwei\rdrei", {"eins", "zwei", "drei"}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\rb\n\n", {"a", "", "b", ""}},
        {AnsiString(300, 'l') + "\r\n", {AnsiString(300, 'l')}},
    };
    for (const auto& c : cases) {
        // SetText replaces the earlier "alt". CR LF, a lone LF and a lone CR each end a line, and
        // a final break adds no empty line: "a\r\rb\n\n" gives a, empty, b, empty.
        TSecretHistory history{"alt"};
        history.SetText(c.Text);
        EXPECT_EQ(history, c.Expected) << c.Text;
    }
    // HistoryText needs no owning list. It ends every line with CR LF, including the last and
    // empty ones.
    TSecret key(nullptr);
    key.History = {"eins", "", "zwei"};
    EXPECT_EQ(key.HistoryText(), "eins\r\n\r\nzwei\r\n");
}

} // namespace
