// TANs and TAN lists of the collection: each TAN's fields held scrambled
// with the collection's master key (read and written field by field, and
// moved to a new key in one pass), the list's own numbering and the counts of
// used TANs, and the collection's list of TAN lists.
#include "tr_class.h"

#include "tr_class_internal.h"

#include <cmath>
#include <string>

using namespace TrClassDetail;

namespace {

// Stored widths in bytes of the used flag and the amount. HeldForFile passes a held value of
// exactly this length through unchanged.
constexpr int kUsedWidth = 1;
constexpr int kAmountWidth = 4;

// Items without a collection have nothing to mark.
void MarkModified(TSecretList* list) {
    if (list)
        list->SetModified(true);
}

} // namespace

// ---------------------------------------------------------------------------
// TTan

TTan::TTan(TTanList* owner) : FOwner(owner) {
    // The setters' stored forms of empty values, with the key looked up once:
    // the file reader creates every TAN this way.
    const std::string_view key = Key();
    // A width of 0, or no owning list, leaves the TAN and Ben held empty instead of padded.
    const int tanWidth = FOwner ? FOwner->TanLength : 0;
    const int benWidth = FOwner ? FOwner->BenLength : 0;
    FTan = tanWidth > 0 ? ScrambleText(FitText("", tanWidth), key) : AnsiString();
    FBen = benWidth > 0 ? ScrambleText(FitText("", benWidth), key) : AnsiString();
    // The flag, date and amount hold their encoded zero, so a fresh TAN reads as unused, dated 0
    // and with amount 0.
    FUsed = ScrambleText(ByteToText(0), key);
    FDate = ScrambleText(PackDate(0), key);
    FAmount = ScrambleText(LongToText(0), key);
    FCurrency = ScrambleText(FitText("", kCurrencyWidth), key);
    FDescription = ScrambleText(FitText("", kTextWidth), key);
}

// Both the list and its collection may be missing; the empty view then scrambles nothing.
std::string_view TTan::Key() const {
    return FOwner ? KeyOf(FOwner->Owner()) : std::string_view();
}

int TTan::Number() const {
    if (!FOwner)
        return 0;
    // The position in the list decides the number, so moving a TAN renumbers it.
    const int position = FOwner->IndexOf(this);
    // Kind 2 numbers from the list's FirstIndex: with FirstIndex 50, the first TAN is number 50.
    // Any other kind counts from 1.
    return FOwner->Kind == 2 ? position + FOwner->FirstIndex : position + 1;
}

AnsiString& TTan::HeldRef(TTanField field) {
    switch (field) {
    case TTanField::Tan:
        return FTan;
    case TTanField::Ben:
        return FBen;
    case TTanField::Used:
        return FUsed;
    case TTanField::Date:
        return FDate;
    case TTanField::Amount:
        return FAmount;
    case TTanField::Currency:
        return FCurrency;
    case TTanField::Description:
        return FDescription;
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to
    // TTanField.
    throw EListError("Unbekanntes Feld");
}

// Shares HeldRef's switch; the reference it returns is read-only to callers.
const AnsiString& TTan::Held(TTanField field) const {
    return const_cast<TTan*>(this)->HeldRef(field);
}

void TTan::SetHeld(TTanField field, const AnsiString& held) {
    HeldRef(field) = held;
}

// Brings each field to the width the file stores without needing the plain text where the held
// length already fits. A negative list width counts as 0.
AnsiString TTan::HeldForFile(TTanField field) const {
    const std::string_view key = Key();
    switch (field) {
    case TTanField::Tan:
        return RefitHeld(FTan, FOwner ? std::max(FOwner->TanLength, 0) : 0, key);
    case TTanField::Ben:
        return RefitHeld(FBen, FOwner ? std::max(FOwner->BenLength, 0) : 0, key);
    case TTanField::Used:
        // A flag of any other length is stored again as one byte, holding the value the getter
        // reads from it.
        return FUsed.size() == kUsedWidth ? FUsed : ScrambleText(ByteToText(Used() ? 1 : 0), key);
    case TTanField::Date:
        return RefitHeldDate(FDate, key);
    case TTanField::Amount:
        // TextToLong reads anything but four bytes as 0.
        return FAmount.size() == kAmountWidth ? FAmount : ScrambleText(LongToText(0), key);
    case TTanField::Currency:
        return RefitHeld(FCurrency, kCurrencyWidth, key);
    case TTanField::Description:
        return RefitHeld(FDescription, kTextWidth, key);
    }
    throw EListError("Unbekanntes Feld");
}

// Unscrambles with the current key and drops the trailing blanks that padding to the field width
// adds.
AnsiString TTan::Tan() const {
    return TrimTrailingBlanks(ScrambleText(FTan, Key()));
}

// FitText pads or cuts to the list's width before scrambling, so the held length equals that
// width.
void TTan::SetTan(const AnsiString& value) {
    const int width = FOwner ? FOwner->TanLength : 0;
    FTan = width > 0 ? ScrambleText(FitText(value, width), Key()) : AnsiString();
}

AnsiString TTan::Ben() const {
    return TrimTrailingBlanks(ScrambleText(FBen, Key()));
}

void TTan::SetBen(const AnsiString& value) {
    const int width = FOwner ? FOwner->BenLength : 0;
    FBen = width > 0 ? ScrambleText(FitText(value, width), Key()) : AnsiString();
}

// Only a plain text of the single byte 0x01 after trimming counts as used; anything else reads as
// unused.
bool TTan::Used() const {
    return TrimTrailingBlanks(ScrambleText(FUsed, Key())) == AnsiString(1, '\x01');
}

void TTan::SetUsed(bool value) {
    FUsed = ScrambleText(ByteToText(value ? 1 : 0), Key());
}

TDateTime TTan::Date() const {
    return UnpackDate(ScrambleText(FDate, Key()));
}

// PackStorableDate throws for a date the file cannot hold, before FDate is touched.
void TTan::SetDate(TDateTime value) {
    FDate = ScrambleText(PackStorableDate(value), Key());
}

// Stored as signed 32-bit hundredths: 1234 reads as 12.34.
double TTan::Amount() const {
    return TextToLong(ScrambleText(FAmount, Key())) / 100.0;
}

// Worked example: 0.125 gives 12.5 hundredths, which rounds to 12, stored as 0.12.
void TTan::SetAmount(double value) {
    // nearbyint rounds ties to the even neighbour in the default rounding mode.
    const double hundredths = std::nearbyint(value * 100.0);
    // Written as a negated range test, so NaN and infinities also fail and throw; FAmount stays
    // unchanged.
    if (!(hundredths >= -2147483648.0 && hundredths <= 2147483647.0))
        throw ELimitError(
            "Der Betrag kann nicht gespeichert werden: erlaubt sind Beträge von -21474836,48 bis "
            "21474836,47.");
    FAmount = ScrambleText(LongToText(static_cast<std::int32_t>(hundredths)), Key());
}

AnsiString TTan::Currency() const {
    return TrimTrailingBlanks(ScrambleText(FCurrency, Key()));
}

void TTan::SetCurrency(const AnsiString& value) {
    FCurrency = ScrambleText(FitText(value, kCurrencyWidth), Key());
}

AnsiString TTan::Description() const {
    return TrimTrailingBlanks(ScrambleText(FDescription, Key()));
}

void TTan::SetDescription(const AnsiString& value) {
    FDescription = ScrambleText(FitText(value, kTextWidth), Key());
}

// Every held field goes through Rescramble with the same old and new key. The caller must pass the
// key the fields are held under now.
void TTan::Rekey(std::string_view oldKey, std::string_view newKey) {
    FTan = Rescramble(FTan, oldKey, newKey);
    // A Ben held empty (list without Ben width) is rescrambled only when it holds bytes.
    if (!FBen.empty())
        FBen = Rescramble(FBen, oldKey, newKey);
    for (AnsiString* held : {&FUsed, &FDescription, &FCurrency, &FAmount, &FDate})
        *held = Rescramble(*held, oldKey, newKey);
}

// ---------------------------------------------------------------------------
// TTanList

TTanList::TTanList(TSecretList* owner) : FOwner(owner) {}

AnsiString TTanList::Name() const {
    return TrimTrailingBlanks(ScrambleText(FName, KeyOf(FOwner)));
}

// The name is held at kTextWidth, padded or cut like the TAN texts.
void TTanList::SetName(const AnsiString& value) {
    FName = ScrambleText(FitText(value, kTextWidth), KeyOf(FOwner));
}

AnsiString TTanList::HeldNameForFile() const {
    return RefitHeld(FName, kTextWidth, KeyOf(FOwner));
}

// The TAN is filled before it joins the list, but its setters already use this list's widths and
// key through the owner pointer.
int TTanList::AddTan(const AnsiString& tan, const AnsiString& ben, bool used) {
    auto item = std::make_unique<TTan>(this);
    item->SetTan(tan);
    item->SetBen(ben);
    item->SetUsed(used);
    return Add(std::move(item));
}

// The list registers itself as the new TAN's owner and marks the collection modified.
int TTanList::Add(std::unique_ptr<TTan> tan) {
    const int index = FItems.Add(std::move(tan), this);
    MarkModified(FOwner);
    return index;
}

void TTanList::Delete(int index) {
    FItems.Delete(index);
    MarkModified(FOwner);
}

std::unique_ptr<TTan> TTanList::Extract(int index) {
    std::unique_ptr<TTan> tan = FItems.Extract(index);
    MarkModified(FOwner);
    return tan;
}

void TTanList::Insert(int index, std::unique_ptr<TTan> tan) {
    FItems.Insert(index, std::move(tan), this);
    MarkModified(FOwner);
}

// Returns the zero-based index of the first unused TAN, or -1 when the list is empty or every TAN
// is used.
int TTanList::FirstUnused() const {
    // One reader serves the whole loop, so the key is looked up once rather than per TAN.
    TTanReader reader(*this);
    for (int i = 0; i < Count(); ++i) {
        if (!reader.Used(*FItems[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

int TTanList::UsedCount() const {
    TTanReader reader(*this);
    int count = 0;
    for (const auto& tan : FItems) {
        if (reader.Used(*tan))
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// TTanReader

TTanReader::TTanReader(const TTanList& list) : FMask(KeyOf(list.Owner())) {}

// Gives the same answer as TTan::Used but reuses the mask built from the collection's key in the
// constructor.
bool TTanReader::Used(const TTan& tan) {
    const AnsiString& held = tan.Held(TTanField::Used);
    // The stored flag is one byte; anything else reads like the getter does.
    if (held.size() == 1)
        return (held[0] ^ FMask.Stream(1)[0]) == 1;
    // Other lengths are unmasked in full, trimmed and compared with the byte 0x01.
    return TrimTrailingBlanks(FMask(held)) == AnsiString(1, '\x01');
}

// Rekeys the list name and then each TAN, all under the same pair of keys.
void TTanList::Rekey(std::string_view oldKey, std::string_view newKey) {
    FName = Rescramble(FName, oldKey, newKey);
    for (auto& tan : FItems)
        tan->Rekey(oldKey, newKey);
}

// ---------------------------------------------------------------------------
// TTanListList

int TTanListList::Add(std::unique_ptr<TTanList> list) {
    // The collection is passed as the added list's owner.
    return FItems.Add(std::move(list), FOwner);
}

// Delete, Extract and Insert each mark the collection modified after changing the list.
void TTanListList::Delete(int index) {
    FItems.Delete(index);
    MarkModified(FOwner);
}

std::unique_ptr<TTanList> TTanListList::Extract(int index) {
    std::unique_ptr<TTanList> list = FItems.Extract(index);
    MarkModified(FOwner);
    return list;
}

void TTanListList::Insert(int index, std::unique_ptr<TTanList> list) {
    FItems.Insert(index, std::move(list), FOwner);
    MarkModified(FOwner);
}

void TTanListList::Clear() {
    FItems.Clear();
}

// Replaces the vector's contents with the plain names, in list order.
void TTanListList::GetNames(std::vector<AnsiString>& names) const {
    names.clear();
    for (const auto& list : FItems)
        names.push_back(list->Name());
}

void TTanListList::Rekey(std::string_view oldKey, std::string_view newKey) {
    for (auto& list : FItems)
        list->Rekey(oldKey, newKey);
}
