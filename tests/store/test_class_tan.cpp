// Test time limit: 120 s
#include "tr_class.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Every test works on the one TSecretList held here, and each TTanList and TTan is built with a
// pointer to it or to a list inside it. SetUp sets the master password before any test body runs.
class TanListTest : public ::testing::Test {
protected:
    // Expected held values are built with ScrambleText(..., "Geheim"), so they match only while
    // this password is the same literal.
    void SetUp() override { List.SetMasterPassword("Geheim"); }

    // Sets the four header fields before the list joins TanLists(). firstIndex defaults to 1, the
    // same value a directly constructed TTanList starts with, as NewTanAndList checks.
    TTanList* NewList(unsigned char kind, int tanLength, int benLength, int firstIndex = 1) {
        auto list = std::make_unique<TTanList>(&List);
        list->Kind = kind;
        list->TanLength = tanLength;
        list->BenLength = benLength;
        list->FirstIndex = firstIndex;
        // Add takes ownership and returns the new entry's index. Items looks the entry up again,
        // so the caller gets a pointer into the container rather than through the moved-from
        // unique_ptr.
        return List.TanLists().Items(List.TanLists().Add(std::move(list)));
    }

    TSecretList List;
};

// A TTan that has just been constructed reads back empty or zero in every field, yet each held
// field already has its full width. Tan and Ben take their widths from the list's TanLength 6 and
// BenLength 3. The other five fields have the fixed widths listed below.
TEST_F(TanListTest, NewTanAndList) {
    TTanList* list = NewList(1, 6, 3);
    EXPECT_EQ(list->Name(), "");
    TTan tan(list);
    EXPECT_EQ(tan.Tan(), "");
    EXPECT_EQ(tan.Ben(), "");
    EXPECT_FALSE(tan.Used());
    EXPECT_EQ(tan.Date(), 0);
    EXPECT_EQ(tan.Amount(), 0);
    EXPECT_EQ(tan.Currency(), "");
    EXPECT_EQ(tan.Description(), "");
    // Widths of the key file, each held scrambled.
    const std::vector<std::pair<TTanField, size_t>> widths = {
        {TTanField::Tan, 6},    {TTanField::Ben, 3},      {TTanField::Used, 1},         {TTanField::Date, 3},
        {TTanField::Amount, 4}, {TTanField::Currency, 3}, {TTanField::Description, 40},
    };
    // The field number is streamed so that a failure names the field whose width is wrong.
    for (auto [field, width] : widths)
        EXPECT_EQ(tan.Held(field).size(), width) << static_cast<int>(field);
    // An unused TAN holds its Used flag as a single zero byte, scrambled like every other field.
    EXPECT_EQ(tan.Held(TTanField::Used), ScrambleText(AnsiString(1, '\0'), "Geheim"));

    // Built directly rather than through NewList, so these are the constructor's own defaults.
    TTanList fresh(&List);
    EXPECT_EQ(fresh.Kind, 0);
    EXPECT_EQ(fresh.TanLength, 0);
    EXPECT_EQ(fresh.BenLength, 0);
    EXPECT_EQ(fresh.FirstIndex, 1);
}

// Setters cut values to the field width. A 45-character name keeps 40, "1234567" keeps six digits
// under TanLength 6, and "EURO" keeps "EUR". Shorter values read back as given.
TEST_F(TanListTest, FieldsFitTheirWidths) {
    TTanList* list = NewList(1, 6, 3);
    list->SetName(AnsiString(45, 'n'));
    EXPECT_EQ(list->Name(), AnsiString(40, 'n'));
    // The BEN "ab" is shorter than BenLength 3 and reads back without any visible padding.
    list->AddTan("1234567", "ab", true);
    TTan* tan = list->Items(0);
    EXPECT_EQ(tan->Tan(), "123456");
    EXPECT_EQ(tan->Ben(), "ab");
    EXPECT_TRUE(tan->Used());
    // Used true is held as the byte 1, scrambled, in contrast to the zero byte seen for false.
    EXPECT_EQ(tan->Held(TTanField::Used), ScrambleText("\x01", "Geheim"));
    tan->SetCurrency("EURO");
    EXPECT_EQ(tan->Currency(), "EUR");
    tan->SetCurrency("$");
    EXPECT_EQ(tan->Currency(), "$");
    // A byte above 0x7F in the description is kept as it is.
    tan->SetDescription("Miete M\xE4rz");
    EXPECT_EQ(tan->Description(), "Miete M\xE4rz");
    // Only the day is stored: the half day added here is dropped, so Date() equals the bare
    // EncodeDate value.
    tan->SetDate(EncodeDate(2009, 1, 2) + 0.5);
    EXPECT_EQ(tan->Date(), EncodeDate(2009, 1, 2));

    // Without a BEN the field holds nothing at all.
    TTanList* plain = NewList(0, 5, 0);
    // With BenLength 0 the BEN "xyz" is discarded, and its held form is empty rather than
    // scrambled.
    plain->AddTan("12345", "xyz", false);
    EXPECT_EQ(plain->Items(0)->Held(TTanField::Ben), "");
    EXPECT_EQ(plain->Items(0)->Ben(), "");
    // A length changed later does not re-fit what exists; the file form does.
    plain->TanLength = 3;
    EXPECT_EQ(plain->Items(0)->Tan(), "12345");
    EXPECT_EQ(plain->Items(0)->HeldForFile(TTanField::Tan), ScrambleText("123", "Geheim"));
    plain->TanLength = 7;
    EXPECT_EQ(plain->Items(0)->HeldForFile(TTanField::Tan), ScrambleText("12345  ", "Geheim"));
}

// Amounts are kept to whole hundredths, with ties going to the even cent. For example, 0.125 gives
// 0.12, 0.375 gives 0.38, 0.015 gives 0.02 and 0.005 gives 0. The extremes 21474836.47 and
// -21474836.48 are accepted exactly.
TEST_F(TanListTest, AmountRoundsHundredthsToEven) {
    struct TCase {
        double Set, Get;
    };
    const std::vector<TCase> cases = {
        {0.125, 0.12},
        {0.375, 0.38},
        {-0.125, -0.12},
        {12.34, 12.34},
        {-12.345, -12.34},
        {0.005, 0.0},
        {0.015, 0.02},
        {21474836.47, 21474836.47},
        {-21474836.48, -21474836.48},
    };
    // TanLength 4 is enough for the one-character TAN. AddTan returns the index that Items then
    // reads.
    TTanList* list = NewList(0, 4, 0);
    TTan* tan = list->Items(list->AddTan("1", "", false));
    for (const auto& c : cases) {
        tan->SetAmount(c.Set);
        EXPECT_DOUBLE_EQ(tan->Amount(), c.Get) << c.Set;
    }
    // A known amount is set first so that the last check can show that each rejected setter leaves
    // the stored amount untouched. The rejected inputs are one cent above the maximum, a
    // far-negative value, NaN, and a date in year 6000.
    tan->SetAmount(1.5);
    EXPECT_THROW(tan->SetAmount(21474836.48), ELimitError);
    EXPECT_THROW(tan->SetAmount(-1e12), ELimitError);
    EXPECT_THROW(tan->SetAmount(std::nan("")), ELimitError);
    EXPECT_THROW(tan->SetDate(EncodeDate(6000, 1, 1)), ELimitError);
    EXPECT_EQ(tan->Amount(), 1.5);
}

// Number() ignores FirstIndex for kinds 0 and 1 and always counts from 1. For kind 2 it counts
// from FirstIndex, including a FirstIndex of 0.
TEST_F(TanListTest, NumbersByKind) {
    struct TCase {
        unsigned char Kind;
        int FirstIndex;
        std::vector<int> Numbers;
    };
    for (const auto& c :
         std::vector<TCase>{{0, 5, {1, 2, 3}}, {1, 5, {1, 2, 3}}, {2, 5, {5, 6, 7}}, {2, 0, {0, 1, 2}}}) {
        // Only kind 1 lists get a BEN length, 2; the others get none.
        TTanList* list = NewList(c.Kind, 4, c.Kind == 1 ? 2 : 0, c.FirstIndex);
        for (int i = 0; i < 3; ++i)
            list->AddTan(std::to_string(i), "", false);
        std::vector<int> numbers;
        for (int i = 0; i < list->Count(); ++i)
            numbers.push_back(list->Items(i)->Number());
        EXPECT_EQ(numbers, c.Numbers) << int(c.Kind);
    }
}

// FirstUnused is the index of the first TAN not yet used, or -1 when there is none, as with an
// empty list or an all-used list. For example, {true, false, true, false} gives 1. UnusedCount
// must equal Count minus UsedCount.
TEST_F(TanListTest, UsedCounting) {
    struct TCase {
        std::vector<bool> Used;
        int FirstUnused, UsedCount;
    };
    const std::vector<TCase> cases = {
        {{}, -1, 0},
        {{true, true}, -1, 2},
        {{true, false, true, false}, 1, 2},
        {{false}, 0, 0},
    };
    for (const auto& c : cases) {
        TTanList* list = NewList(0, 3, 0);
        for (bool used : c.Used)
            list->AddTan("123", "", used);
        EXPECT_EQ(list->FirstUnused(), c.FirstUnused);
        EXPECT_EQ(list->UsedCount(), c.UsedCount);
        EXPECT_EQ(list->UnusedCount(), static_cast<int>(c.Used.size()) - c.UsedCount);
    }
}

TEST_F(TanListTest, NamesAndDeletion) {
    NewList(0, 3, 0)->SetName("Erste");
    NewList(0, 3, 0)->SetName("Zweite ");
    // The vector starts with "alt" to show that GetNames replaces its content instead of appending
    // to it. The trailing space of "Zweite " is gone in the result.
    std::vector<AnsiString> names = {"alt"};
    List.TanLists().GetNames(names);
    EXPECT_EQ(names, (std::vector<AnsiString>{"Erste", "Zweite"}));
    List.TanLists().Delete(0);
    List.TanLists().GetNames(names);
    EXPECT_EQ(names, (std::vector<AnsiString>{"Zweite"}));

    TTanList* list = List.TanLists().Items(0);
    for (const char* t : {"111", "222", "333"})
        list->AddTan(t, "", false);
    // After the middle TAN is deleted, "333" moves to index 1 and its Number becomes 2, so numbers
    // follow position rather than staying with the TAN.
    list->Delete(1);
    EXPECT_EQ(list->Items(1)->Tan(), "333");
    EXPECT_EQ(list->Items(1)->Number(), 2);
}

// Held values shorter than their widths stand in for a truncated file. HeldForFile must bring each
// one back to full width. A TAN rebuilt from those forms must read the same values as the damaged
// one: the shortened TAN, the same Used flag, and zero or empty for the damaged Date, Amount and
// Description.
TEST_F(TanListTest, HeldForFileRepairsShortValues) {
    TTanList* list = NewList(1, 6, 2);
    list->AddTan("123456", "AB", true);
    TTan* tan = list->Items(0);
    // As a truncated file leaves them: shorter than their widths.
    tan->SetHeld(TTanField::Tan, tan->Held(TTanField::Tan).substr(0, 2));
    tan->SetHeld(TTanField::Used, "");
    tan->SetHeld(TTanField::Date, "x");
    tan->SetHeld(TTanField::Amount, "ab");
    tan->SetHeld(TTanField::Description, "");
    list->SetHeldName(list->HeldName().substr(0, 3));
    const std::vector<std::pair<TTanField, size_t>> widths = {
        {TTanField::Tan, 6},    {TTanField::Ben, 2},      {TTanField::Used, 1},         {TTanField::Date, 3},
        {TTanField::Amount, 4}, {TTanField::Currency, 3}, {TTanField::Description, 40},
    };
    // The copy has the same kind and lengths, so its widths match the ones expected below.
    TTanList* copy = NewList(1, 6, 2);
    copy->SetHeldName(list->HeldNameForFile());
    // The rebuilt TAN is not added to the copy list; SetHeld loads each file form directly.
    auto rebuilt = std::make_unique<TTan>(copy);
    for (auto [field, width] : widths) {
        const AnsiString held = tan->HeldForFile(field);
        EXPECT_EQ(held.size(), width) << static_cast<int>(field);
        rebuilt->SetHeld(field, held);
    }
    // The repaired form reads back what the damaged one read.
    EXPECT_EQ(rebuilt->Tan(), tan->Tan());
    // Ben was left undamaged and still reads "AB" after the round trip.
    EXPECT_EQ(rebuilt->Ben(), "AB");
    EXPECT_EQ(rebuilt->Used(), tan->Used());
    EXPECT_EQ(rebuilt->Date(), 0);
    EXPECT_EQ(rebuilt->Amount(), 0);
    EXPECT_EQ(rebuilt->Description(), "");
    EXPECT_EQ(copy->Name(), list->Name());
    // A name held with only three bytes comes back from HeldNameForFile at the full 40.
    EXPECT_EQ(copy->HeldName().size(), 40u);
}

// The same repair for TSecret. A description cut to four held bytes reads "Giro" after repair. A
// URL cut to 40 still holds all of the 18-character address. A one-byte expiration date reads as
// 0, while the undamaged creation date survives.
TEST_F(TanListTest, SecretHeldForFileRepairsShortValues) {
    TSecret key(&List);
    key.SetDescription("Girokonto");
    key.SetURL("http://example.org");
    key.SetCreationDate(EncodeDate(2008, 3, 15));
    key.SetHeld(TSecretField::Description, key.Held(TSecretField::Description).substr(0, 4));
    key.SetHeld(TSecretField::URL, key.Held(TSecretField::URL).substr(0, 40));
    key.SetHeld(TSecretField::ExpirationDate, "\x01");
    TSecret copy(&List);
    for (auto field : {TSecretField::Description, TSecretField::URL, TSecretField::CreationDate,
                       TSecretField::ExpirationDate})
        copy.SetHeld(field, key.HeldForFile(field));
    EXPECT_EQ(copy.Held(TSecretField::Description).size(), 40u);
    EXPECT_EQ(copy.Held(TSecretField::URL).size(), 80u);
    EXPECT_EQ(copy.Description(), "Giro");
    EXPECT_EQ(copy.URL(), "http://example.org");
    EXPECT_EQ(copy.CreationDate(), EncodeDate(2008, 3, 15));
    EXPECT_EQ(copy.ExpirationDate(), 0);
}

// A TAN list takes 65535 TANs. Both AddTan and Add throw ELimitError beyond that, and Count stays
// at 65535.
TEST_F(TanListTest, AtMost65535Tans) {
    TTanList* list = NewList(0, 1, 0);
    for (int i = 0; i < 65535; ++i)
        list->Add(std::make_unique<TTan>(list));
    EXPECT_THROW(list->AddTan("1", "", false), ELimitError);
    EXPECT_THROW(list->Add(std::make_unique<TTan>(list)), ELimitError);
    EXPECT_EQ(list->Count(), 65535);
    // The loop starts at 1 because NewList already added one list, so TanLists also holds 65535
    // before the last Add throws.
    for (int i = 1; i < 65535; ++i)
        List.TanLists().Add(std::make_unique<TTanList>(&List));
    EXPECT_THROW(List.TanLists().Add(std::make_unique<TTanList>(&List)), ELimitError);
}

} // namespace
