/*
 * Keeps each key's fields and password history as compact heap blocks and manages the list that
 * owns the keys. TSecretFields packs eight fields into one block, and TSecretHistory packs lines
 * into one length-prefixed block. TSecret stores its fields scrambled with its owner list's master
 * key: writes go through FitText and ScrambleText, and reads scramble again to get the plain value
 * back. TSecretList owns the keys, categories, TAN lists and master password, calls OnChange on
 * every modification, and moves all held fields to a new password with a single XOR delta.
 * TSecretReader unscrambles into one reused buffer that is wiped before it grows and when the
 * reader is destroyed.
 */
#include "tr_class.h"

#include "tr_wipe.h"
#include "tr_class_internal.h"
#include "tr_config.h"
#include "tr_sealed.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace TrClassDetail;

namespace TrClassDetail {

// Turns PackDate's EConvertError into an ELimitError that states the storable range, so callers
// handle one kind of error for refused values.
AnsiString PackStorableDate(TDateTime date) {
    try {
        return PackDate(date);
    } catch (const EConvertError&) {
        throw ELimitError("Das Datum kann nicht gespeichert werden: erlaubt sind Tage vom 01.01.0001 bis zum "
                          "24.02.5448.");
    }
}

// Brings a held date to the three bytes the file stores. Five bytes keep their first three. A
// shorter value becomes a packed 0 ("no date") scrambled with the key.
AnsiString RefitHeldDate(const AnsiString& held, std::string_view key) {
    if (held.size() == 3)
        return held;
    // Shorter dates read as "no date"; of longer ones only the first three bytes count.
    return held.size() < 3 ? ScrambleText(PackDate(0), key) : held.substr(0, 3);
}

// A key with no owning list gets an empty key view.
std::string_view KeyOf(const TSecretList* list) {
    return list ? list->MasterKey() : std::string_view();
}

// Lowercases only the bytes 'A' to 'Z', so "KeY" becomes "key" and every other byte stays
// unchanged.
AnsiString FoldAscii(std::string_view text) {
    AnsiString folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Exception messages are UTF-8, while the texts quoted in them are AnsiString.
std::string ToMessage(const AnsiString& text) {
    return AnsiToUtf8(text);
}

} // namespace TrClassDetail

namespace TrOwnedListDetail {

// The message gives both the rejected index and the list's count.
void ThrowIndex(int index, int count) {
    throw EListError("Listenindex außerhalb des gültigen Bereichs (" + std::to_string(index) + ", Anzahl " +
                     std::to_string(count) + ")");
}

void ThrowForeign(const char* message) {
    throw EListError(message);
}

void ThrowFull(const char* message) {
    throw ELimitError(message);
}

} // namespace TrOwnedListDetail

namespace {

// Called before any field changes, so remarks that are too long leave the key as it was.
void CheckRemarks(const AnsiString& value) {
    if (value.size() > static_cast<size_t>(kMaxCountedText))
        throw ELimitError("Die Anmerkungen sind zu lang: höchstens 65535 Zeichen können gespeichert werden.");
}

// Equal sizes plus a prefix match over the whole length means the two texts match in full by
// TextStartsWith's comparison.
bool EqualsIgnoringAsciiCase(const AnsiString& a, const AnsiString& b) {
    return a.size() == b.size() && TextStartsWith(a, b);
}

} // namespace

// ---------------------------------------------------------------------------
// TSecretFields
//
// Block layout: one byte for the form, the length of the remarks as a 32-bit
// number (a damaged file or a caller may hold more than the file can store;
// CheckFileLimits refuses it when saving), then in the general form the lengths
// of the seven fixed fields as 16-bit numbers, and the bytes of the fixed fields
// in TSecretField order with the remarks last. Nearly every key holds its fixed
// fields at the widths the file stores them; its block has the short form, which
// leaves those lengths out.

namespace {

// The remarks slot is always the last one, so their 32-bit length sits in the header and the fixed
// fields keep 16-bit lengths.
constexpr int kRemarksSlot = kSecretFieldCount - 1;
constexpr char kStandardForm = 0;
constexpr char kGeneralForm = 1;
// One form byte plus the 32-bit remarks length.
constexpr std::size_t kStandardHeaderSize = 1 + 4;
// The general form adds two bytes for each of the seven fixed fields, which gives 5 + 14 = 19
// bytes.
constexpr std::size_t kGeneralHeaderSize = kStandardHeaderSize + 2 * (kSecretFieldCount - 1);
// The widths the key file stores, by slot: description, login, password,
// reference, place, creation and expiration date.
constexpr std::array<std::size_t, kSecretFieldCount - 1> kStandardWidths = {
    kTextWidth, kTextWidth, kTextWidth, kTextWidth, kUrlWidth, 3, 3};

// The remarks are stored last so that the fixed fields have 16-bit lengths.
constexpr int SlotOf(TSecretField field) {
    // Fields before Remarks keep their number, Remarks moves to the last slot, and later fields
    // shift down by one. With Remarks as field 4 (the empty value in TSecret's constructor), URL 5
    // goes to slot 4, matching kUrlWidth in kStandardWidths, and Remarks goes to slot 7.
    const int f = static_cast<int>(field);
    const int remarks = static_cast<int>(TSecretField::Remarks);
    return f == remarks ? kRemarksSlot : (f < remarks ? f : f - 1);
}

// The inverse of SlotOf: FieldOf(SlotOf(f)) == f for every field.
constexpr TSecretField FieldOf(int slot) {
    const int remarks = static_cast<int>(TSecretField::Remarks);
    return slot == kRemarksSlot ? TSecretField::Remarks : static_cast<TSecretField>(slot < remarks ? slot : slot + 1);
}

// A copy of a block of the given size; null for none.
std::unique_ptr<char[]> CopyBlock(const char* block, std::size_t size) {
    if (block == nullptr)
        return nullptr;
    auto copy = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(copy.get(), block, size);
    return copy;
}

// The form byte decides whether the header has fixed-field lengths.
std::size_t HeaderSize(const char* block) {
    return block[0] == kStandardForm ? kStandardHeaderSize : kGeneralHeaderSize;
}

// The remarks length is always read from bytes 1 to 4 in native byte order. The standard form
// takes fixed widths from kStandardWidths, and the general form reads the 16-bit length at 5 + 2 *
// slot, so slot 2 uses bytes 9 and 10.
std::size_t SlotLength(const char* block, int slot) {
    if (slot == kRemarksSlot) {
        std::uint32_t length = 0;
        std::memcpy(&length, block + 1, 4);
        return length;
    }
    if (block[0] == kStandardForm)
        return kStandardWidths[static_cast<std::size_t>(slot)];
    std::uint16_t length = 0;
    std::memcpy(&length, block + kStandardHeaderSize + 2 * slot, 2);
    return length;
}

} // namespace

TSecretFields::TSecretFields(const std::array<std::string_view, kSecretFieldCount>& values) {
    Build(values);
}

// FBlock starts out null, so the assignment only has to copy.
TSecretFields::TSecretFields(const TSecretFields& other) {
    *this = other;
}

// The copy is deep, and a source with no block leaves this one null. The size comes from the
// source's own header.
TSecretFields& TSecretFields::operator=(const TSecretFields& other) {
    if (this != &other)
        FBlock = CopyBlock(other.FBlock.get(), other.FBlock ? other.BlockSize() : 0);
    return *this;
}

// The first pass checks the limits and picks the form. The standard form is chosen only when every
// fixed field has exactly its stored width, so a URL shorter than kUrlWidth forces the 19-byte
// general header. The second pass writes the lengths and bytes in slot order.
void TSecretFields::Build(const std::array<std::string_view, kSecretFieldCount>& values) {
    bool standard = true;
    std::size_t bytes = 0;
    for (int slot = 0; slot < kSecretFieldCount; ++slot) {
        const std::size_t length = values[static_cast<std::size_t>(FieldOf(slot))].size();
        if (slot != kRemarksSlot && length > 0xFFFF)
            throw ELimitError("Ein Feld eines Schlüssels ist zu lang: höchstens 65535 Zeichen können gehalten werden.");
        if (slot == kRemarksSlot && length > 0xFFFFFFFFu)
            throw ELimitError("Die Anmerkungen sind zu lang.");
        if (slot != kRemarksSlot && length != kStandardWidths[static_cast<std::size_t>(slot)])
            standard = false;
        bytes += length;
    }
    const std::size_t header = standard ? kStandardHeaderSize : kGeneralHeaderSize;
    auto block = std::make_unique_for_overwrite<char[]>(header + bytes);
    block[0] = standard ? kStandardForm : kGeneralForm;
    char* out = block.get() + header;
    for (int slot = 0; slot < kSecretFieldCount; ++slot) {
        const std::string_view value = values[static_cast<std::size_t>(FieldOf(slot))];
        if (slot == kRemarksSlot) {
            const auto length = static_cast<std::uint32_t>(value.size());
            std::memcpy(block.get() + 1, &length, 4);
        } else if (!standard) {
            const auto length = static_cast<std::uint16_t>(value.size());
            std::memcpy(block.get() + kStandardHeaderSize + 2 * slot, &length, 2);
        }
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        out += value.size();
    }
    FBlock = std::move(block);
}

// Sums the lengths of all earlier slots, so finding a slot takes time linear in its position.
std::size_t TSecretFields::Offset(int slot) const {
    std::size_t offset = HeaderSize(FBlock.get());
    for (int s = 0; s < slot; ++s)
        offset += SlotLength(FBlock.get(), s);
    return offset;
}

// The remarks come last, so their offset plus their length gives the whole block size.
std::size_t TSecretFields::BlockSize() const {
    return Offset(kRemarksSlot) + SlotLength(FBlock.get(), kRemarksSlot);
}

// A fields object without a block reports every field as empty.
std::size_t TSecretFields::Length(TSecretField field) const {
    return FBlock ? SlotLength(FBlock.get(), SlotOf(field)) : 0;
}

// The view points into the current block and becomes invalid after the next Set, which replaces
// the block.
std::string_view TSecretFields::Get(TSecretField field) const {
    if (!FBlock)
        return {};
    const int slot = SlotOf(field);
    return {FBlock.get() + Offset(slot), SlotLength(FBlock.get(), slot)};
}

// A writable pointer into the block, used by Rekey to XOR the fields in place. It is null when
// there is no block.
char* TSecretFields::Data(TSecretField field) {
    return FBlock ? FBlock.get() + Offset(SlotOf(field)) : nullptr;
}

// Every change rebuilds the whole block, so the form can switch between standard and general when
// a field's length changes.
void TSecretFields::Set(TSecretField field, std::string_view value) {
    std::array<std::string_view, kSecretFieldCount> values;
    for (int f = 0; f < kSecretFieldCount; ++f)
        values[static_cast<std::size_t>(f)] = Get(static_cast<TSecretField>(f));
    values[static_cast<std::size_t>(field)] = value;
    Build(values); // value may point into the old block: it is freed only now
}

// ---------------------------------------------------------------------------
// TSecretHistory
//
// Block layout: the size of what follows, then every line as its length and its
// bytes; sizes and lengths are 7 bits per byte, low bits first, the high bit
// saying that more follow (one byte for a length below 128).

namespace {

// Writes seven bits per byte, low bits first, and sets the high bit while more bytes follow. For
// example, 300 is written as 0xAC 0x02.
void PutSize(char*& out, std::size_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<char>(0x80 | (value & 0x7F));
        value >>= 7;
    }
    *out++ = static_cast<char>(value);
}

// The number of bytes PutSize writes for a value: 1 below 128, and 2 for 300.
std::size_t SizeOfSize(std::size_t value) {
    std::size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// Reads the format PutSize writes and moves in past the bytes it read. It does not check against
// the block's end.
std::size_t GetSize(const char*& in) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return value;
    }
}

} // namespace

// For the lines "ab" and "", body = (1+2) + (1+0) = 4, and the block is 04 02 'a' 'b' 00, five
// bytes in all. No lines give a null block, never an empty one.
template <class It> void TSecretHistory::Build(It first, It last) {
    std::size_t body = 0;
    for (It it = first; it != last; ++it)
        body += SizeOfSize(it->size()) + it->size();
    if (first == last) {
        FBlock.reset();
        return;
    }
    auto block = std::make_unique_for_overwrite<char[]>(SizeOfSize(body) + body);
    char* out = block.get();
    PutSize(out, body);
    for (It it = first; it != last; ++it) {
        PutSize(out, it->size());
        if (!it->empty())
            std::memcpy(out, it->data(), it->size());
        out += it->size();
    }
    FBlock = std::move(block);
}

TSecretHistory::TSecretHistory(const TSecretHistory& other) {
    *this = other;
}

// The copied size is the length of the size prefix plus the body size it announces.
TSecretHistory& TSecretHistory::operator=(const TSecretHistory& other) {
    if (this != &other) {
        const char* block = other.FBlock.get();
        FBlock = CopyBlock(block, block ? static_cast<std::size_t>(other.Body() - block) + other.BodySize() : 0);
    }
    return *this;
}

TSecretHistory& TSecretHistory::operator=(std::initializer_list<AnsiString> lines) {
    Build(lines.begin(), lines.end());
    return *this;
}

TSecretHistory& TSecretHistory::operator=(const std::vector<AnsiString>& lines) {
    Build(lines.begin(), lines.end());
    return *this;
}

// A history without a block has a body size of 0.
std::size_t TSecretHistory::BodySize() const {
    if (!FBlock)
        return 0;
    const char* in = FBlock.get();
    return GetSize(in);
}

// Points just past the size prefix, or is null when there is no block.
const char* TSecretHistory::Body() const {
    const char* in = FBlock.get();
    if (in)
        GetSize(in);
    return in;
}

TSecretHistory::const_iterator TSecretHistory::begin() const {
    return const_iterator(Body());
}

// With no block, begin and end are both null, so iteration stops at once.
TSecretHistory::const_iterator TSecretHistory::end() const {
    const char* body = Body();
    return const_iterator(body ? body + BodySize() : nullptr);
}

// Decodes the length at the current position and copies that many bytes. The iterator itself does
// not move.
AnsiString TSecretHistory::const_iterator::operator*() const {
    const char* in = FAt;
    const std::size_t length = GetSize(in);
    return AnsiString(in, length);
}

// Skips the length prefix and then the line's bytes.
TSecretHistory::const_iterator& TSecretHistory::const_iterator::operator++() {
    const std::size_t length = GetSize(FAt);
    FAt += length;
    return *this;
}

// Counts by walking every line, so the cost is linear in the block.
std::size_t TSecretHistory::size() const {
    std::size_t count = 0;
    for (auto it = begin(), last = end(); it != last; ++it)
        ++count;
    return count;
}

// Walks index lines from the start. The index must be below size().
AnsiString TSecretHistory::operator[](std::size_t index) const {
    auto it = begin();
    for (std::size_t i = 0; i < index; ++i)
        ++it;
    return *it;
}

// Decodes all lines and encodes them again, so each push costs time linear in the history.
void TSecretHistory::push_back(const AnsiString& line) {
    std::vector<AnsiString> lines(begin(), end());
    lines.push_back(line);
    Build(lines.begin(), lines.end());
}

// A count of 0 leaves the history with no block.
void TSecretHistory::assign(std::size_t count, const AnsiString& line) {
    const std::vector<AnsiString> lines(count, line);
    Build(lines.begin(), lines.end());
}

// Lines end at CR, LF or CRLF. "a\r\nb" gives "a" and "b", and a final line break adds no empty
// line. An empty line between breaks is kept, so "\n" alone gives a single empty line.
void TSecretHistory::SetText(std::string_view text) {
    // Calls f(start, length) for every line.
    auto lines = [&text](auto f) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string_view::npos) {
                f(start, text.size() - start);
                return;
            }
            f(start, end - start);
            start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        }
    };
    std::size_t body = 0;
    lines([&](std::size_t, std::size_t length) { body += SizeOfSize(length) + length; });
    // The body is 0 only for empty text, which gives the same null block as Build with no lines.
    if (body == 0) {
        FBlock.reset();
        return;
    }
    auto block = std::make_unique_for_overwrite<char[]>(SizeOfSize(body) + body);
    char* out = block.get();
    PutSize(out, body);
    lines([&](std::size_t start, std::size_t length) {
        PutSize(out, length);
        std::memcpy(out, text.data() + start, length);
        out += length;
    });
    FBlock = std::move(block);
}

// PutSize writes each value with the fewest bytes, so equal lines always encode to equal bytes.
// Two null blocks compare equal because both sizes are 0.
bool TSecretHistory::operator==(const TSecretHistory& other) const {
    // Equal lines make equal blocks.
    auto blockSize = [](const TSecretHistory& h) {
        return h.FBlock ? static_cast<std::size_t>(h.Body() - h.FBlock.get()) + h.BodySize() : 0;
    };
    const std::size_t size = blockSize(*this);
    return size == blockSize(other) && (size == 0 || std::memcmp(FBlock.get(), other.FBlock.get(), size) == 0);
}

bool TSecretHistory::operator==(const std::vector<AnsiString>& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
}

// ---------------------------------------------------------------------------
// TSecret

TSecret::TSecret(TSecretList* owner) : FOwner(owner) {
    // Blank fields are padded to their widths and scrambled with the owner's key, so a new key
    // gets the standard-form block. The remarks are empty, and both dates are a packed 0.
    const std::string_view key = KeyOf(FOwner);
    const AnsiString blank40 = ScrambleText(FitText("", kTextWidth), key);
    const AnsiString blankUrl = ScrambleText(FitText("", kUrlWidth), key);
    const AnsiString noDate = ScrambleText(PackDate(0), key);
    FFields = TSecretFields({blank40, blank40, blank40, blank40, std::string_view(), blankUrl, noDate, noDate});
}

// The held bytes are taken unchanged, still scrambled as they were under like's owner key. Assign,
// by contrast, scrambles again through the plain values.
TSecret::TSecret(TSecretList* owner, const TSecret& like)
    : Icon(like.Icon), History(like.History), FOwner(owner), FFields(like.FFields), FCategory(like.FCategory) {}

// The values must already be scrambled with the owner's key, since they are stored as given.
TSecret::TSecret(TSecretList* owner, const std::array<std::string_view, kSecretFieldCount>& held)
    : FOwner(owner), FFields(held) {}

// Fits held bytes to the widths the file stores. Remarks stay as they are, the URL uses kUrlWidth,
// dates use three bytes, and the other fields use kTextWidth.
AnsiString TSecret::HeldForFile(TSecretField field) const {
    const AnsiString held(Held(field));
    switch (field) {
    case TSecretField::Remarks:
        return held;
    case TSecretField::URL:
        return RefitHeld(held, kUrlWidth, KeyOf(FOwner));
    case TSecretField::CreationDate:
    case TSecretField::ExpirationDate:
        return RefitHeldDate(held, KeyOf(FOwner));
    default:
        return RefitHeld(held, kTextWidth, KeyOf(FOwner));
    }
}

// Scrambling the held bytes again gives the plain text. Trailing blanks are trimmed so the
// fixed-width padding does not reach callers.
AnsiString TSecret::Get(TSecretField field) const {
    return TrimTrailingBlanks(ScrambleText(AnsiString(Held(field)), KeyOf(FOwner)));
}

// The value is fitted to the field's width before it is scrambled, so the held length is the
// width.
void TSecret::Set(TSecretField field, const AnsiString& value, int width) {
    FFields.Set(field, ScrambleText(FitText(value, width), KeyOf(FOwner)));
    if (FOwner)
        FOwner->SetModified(true);
}

AnsiString TSecret::Login() const {
    return Get(TSecretField::Login);
}
void TSecret::SetLogin(const AnsiString& value) {
    Set(TSecretField::Login, value, kTextWidth);
}
AnsiString TSecret::Password() const {
    return Get(TSecretField::Password);
}
void TSecret::SetPassword(const AnsiString& value) {
    Set(TSecretField::Password, value, kTextWidth);
}
AnsiString TSecret::Reference() const {
    return Get(TSecretField::Reference);
}
void TSecret::SetReference(const AnsiString& value) {
    Set(TSecretField::Reference, value, kTextWidth);
}
AnsiString TSecret::Description() const {
    return Get(TSecretField::Description);
}
void TSecret::SetDescription(const AnsiString& value) {
    Set(TSecretField::Description, value, kTextWidth);
}
AnsiString TSecret::URL() const {
    return Get(TSecretField::URL);
}
void TSecret::SetURL(const AnsiString& value) {
    Set(TSecretField::URL, value, kUrlWidth);
}

// An empty remarks field returns at once, without going through the scrambler.
AnsiString TSecret::Remarks() const {
    return FFields.Length(TSecretField::Remarks) == 0 ? AnsiString() : Get(TSecretField::Remarks);
}

void TSecret::SetRemarks(const AnsiString& value) {
    CheckRemarks(value);
    // The width is the value's own length, so the remarks are kept whole without padding.
    Set(TSecretField::Remarks, value, static_cast<int>(value.size()));
}

TDateTime TSecret::CreationDate() const {
    return UnpackDate(ScrambleText(AnsiString(Held(TSecretField::CreationDate)), KeyOf(FOwner)));
}
// PackStorableDate throws before the field is touched, so a date outside the range leaves the key
// unchanged.
void TSecret::SetCreationDate(TDateTime value) {
    FFields.Set(TSecretField::CreationDate, ScrambleText(PackStorableDate(value), KeyOf(FOwner)));
}
TDateTime TSecret::ExpirationDate() const {
    return UnpackDate(ScrambleText(AnsiString(Held(TSecretField::ExpirationDate)), KeyOf(FOwner)));
}
void TSecret::SetExpirationDate(TDateTime value) {
    FFields.Set(TSecretField::ExpirationDate, ScrambleText(PackStorableDate(value), KeyOf(FOwner)));
}

void TSecret::SetCategory(unsigned char value) {
    FCategory = value;
    if (FOwner)
        FOwner->SetModified(true);
}

// A null source resets the key to blank fields, icon 0, no dates and an empty history.
void TSecret::Assign(const TSecret* source) {
    if (source) {
        // Read everything first: the source may use another master key, and a
        // refused value must leave this key unchanged.
        const AnsiString remarks = source->Remarks();
        CheckRemarks(remarks);
        const TDateTime created = source->CreationDate();
        const TDateTime expires = source->ExpirationDate();
        const AnsiString createdHeld = ScrambleText(PackStorableDate(created), KeyOf(FOwner));
        const AnsiString expiresHeld = ScrambleText(PackStorableDate(expires), KeyOf(FOwner));
        // The remarks and both dates have already been checked, so a value those checks refuse can
        // no longer stop the copy partway.
        SetLogin(source->Login());
        SetPassword(source->Password());
        SetReference(source->Reference());
        SetDescription(source->Description());
        SetRemarks(remarks);
        SetURL(source->URL());
        Icon = source->Icon;
        FFields.Set(TSecretField::CreationDate, createdHeld);
        FFields.Set(TSecretField::ExpirationDate, expiresHeld);
        // The history is copied as its block. Its lines are not scrambled, so they need no change
        // of key.
        History = source->History;
    } else {
        SetLogin("");
        SetPassword("");
        SetReference("");
        SetDescription("");
        SetRemarks("");
        SetURL("");
        Icon = 0;
        SetCreationDate(0);
        SetExpirationDate(0);
        History.clear();
    }
}

// Each line is followed by CRLF, so ["x"] gives "x\r\n" and an empty history gives "".
// CheckFileLimits measures this text.
AnsiString TSecret::HistoryText() const {
    AnsiString text;
    for (const AnsiString& line : History) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Held byte i becomes plain ^ old[i] ^ old[i] ^ new[i], which is plain ^ new[i]. Every field
// starts again at position 0, so delta must be at least LongestHeld() long.
void TSecret::Rekey(std::string_view delta) {
    for (int f = 0; f < kSecretFieldCount; ++f) {
        const auto field = static_cast<TSecretField>(f);
        char* data = FFields.Data(field);
        const std::size_t length = FFields.Length(field);
        for (std::size_t i = 0; i < length; ++i)
            data[i] = static_cast<char>(data[i] ^ delta[i]);
    }
}

std::size_t TSecret::LongestHeld() const {
    std::size_t longest = 0;
    for (int f = 0; f < kSecretFieldCount; ++f)
        longest = std::max(longest, FFields.Length(static_cast<TSecretField>(f)));
    return longest;
}

// ---------------------------------------------------------------------------
// TSecretList

std::string_view FittedMasterPassword(std::string_view typed) {
    typed = typed.substr(0, kTextWidth);
    while (!typed.empty() && typed.back() == ' ')
        typed.remove_suffix(1);
    return typed;
}

// The TAN lists are given this list as their owner.
TSecretList::TSecretList() : FTanLists(this) {}

TSecretList::~TSecretList() = default;

int TSecretList::Add(std::unique_ptr<TSecret> key) {
    const int index = FItems.Add(std::move(key), this);
    SetModified(true);
    return index;
}

void TSecretList::Delete(int index) {
    FItems.Delete(index);
    SetModified(true);
}

std::unique_ptr<TSecret> TSecretList::Extract(int index) {
    std::unique_ptr<TSecret> key = FItems.Extract(index);
    SetModified(true);
    return key;
}

void TSecretList::Insert(int index, std::unique_ptr<TSecret> key) {
    FItems.Insert(index, std::move(key), this);
    SetModified(true);
}

// Returns to the state of a new list: Classic format, no seal key, empty master password, and not
// modified.
void TSecretList::Clear() {
    FItems.Clear();
    FCategories.clear();
    FTanLists.Clear();
    FLoadedIncomplete = false;
    FFileFormat = TKeyFileFormat::Classic;
    FSealKey.reset();
    FMasterPassword.Clear();
    SetModified(false);
}

// OnChange runs on every call, even when the flag already had this value.
void TSecretList::SetModified(bool value) {
    FModified = value;
    if (OnChange)
        OnChange(*this);
}

// A view into the guarded storage with trailing blanks left out. It stays valid only until the
// master password changes.
std::string_view TSecretList::MasterKey() const {
    std::string_view key = FMasterPassword.View();
    while (!key.empty() && key.back() == ' ')
        key.remove_suffix(1);
    return key;
}

AnsiString TSecretList::MasterPassword() const {
    return AnsiString(MasterKey());
}

// Pads or cuts the password to exactly kTextWidth bytes of spaces and text, scrambles that with
// FieldKey(), then wipes the plain copy.
AnsiString TSecretList::HeldMasterPassword() const {
    AnsiString plain(kTextWidth, ' ');
    const std::string_view held = FMasterPassword.View();
    held.copy(plain.data(), std::min<std::size_t>(held.size(), kTextWidth));
    AnsiString scrambled = ScrambleText(plain, FieldKey());
    Wipe(plain);
    return scrambled;
}

void TSecretList::SetMasterPassword(const AnsiString& value) {
    // The new key goes to guarded memory first: the old one is needed until
    // every field has moved.
    TSecureText newKeyText(FittedMasterPassword(value));
    const std::string_view newKey = newKeyText.View();
    const std::string_view oldKey = MasterKey();
    // The scrambler XORs a stream that depends on the key and the position only,
    // so one stream of old XOR new moves every key's fields: no field is run
    // through the scrambler twice.
    std::size_t longest = 0;
    // One delta as long as the longest field of any key covers every field of every key.
    for (const auto& key : FItems)
        longest = std::max(longest, key->LongestHeld());
    // With no held bytes, no stream is built.
    if (longest > 0) {
        TScrambleMask oldMask(oldKey);
        TScrambleMask newMask(newKey);
        // The delta starts as the old stream, and XORing in the new stream gives old ^ new at each
        // position.
        AnsiString delta(oldMask.Stream(longest), longest);
        newMask.Apply(delta.data(), delta.size());
        for (auto& key : FItems)
            key->Rekey(delta);
        Wipe(delta);
    }
    // TAN lists are moved separately with both keys.
    FTanLists.Rekey(oldKey, newKey);
    // oldKey is a view into FMasterPassword, so the new password may be stored only after every
    // user of oldKey is done.
    FMasterPassword.Assign(newKey);
    FSealKey.reset();
    SetModified(true);
}

// Only the password is replaced. No field is moved to it, and the modified flag is left as it was.
void TSecretList::SetHeldMasterPassword(const AnsiString& held) {
    // Unscrambled where it is kept: the scrambler is its own inverse.
    AnsiString plain = ScrambleText(held, FieldKey());
    FMasterPassword.Assign(plain);
    Wipe(plain);
    FSealKey.reset();
}

void TSecretList::KeepSealKey(std::unique_ptr<TSealKey> key, TKeyFileFormat format) {
    FSealKey = std::move(key);
    FFileFormat = format;
}

// Categories are numbered from 1, and 0 means none, so numbers out of range are ignored. The loop
// runs backwards so Delete(i) never shifts a key not yet visited. Deleting category 2 of 3
// renumbers keys in 3 to 2.
void TSecretList::DeleteCategory(int category, bool deleteKeys) {
    if (category < 1 || category > static_cast<int>(FCategories.size()))
        return;
    for (int i = Count() - 1; i >= 0; --i) {
        TSecret* key = FItems[static_cast<size_t>(i)];
        if (key->Category() == category) {
            if (deleteKeys)
                Delete(i);
            else
                key->SetCategory(0);
        } else if (key->Category() > category) {
            key->SetCategory(static_cast<unsigned char>(key->Category() - 1));
        }
    }
    FCategories.erase(FCategories.begin() + (category - 1));
    SetModified(true);
}

// A negative category counts every key, and 0 counts keys without a category.
int TSecretList::CountInCategory(int category) const {
    if (category < 0)
        return Count();
    int count = 0;
    for (const auto& key : FItems) {
        if (key->Category() == category)
            ++count;
    }
    return count;
}

// One counter for each possible unsigned char category, including 0.
std::array<int, 256> TSecretList::CountPerCategory() const {
    std::array<int, 256> counts{};
    for (const auto& key : FItems)
        ++counts[key->Category()];
    return counts;
}

// Returns the first key whose description matches, or -1.
int TSecretList::IndexOfDescription(const AnsiString& text) const {
    for (int i = 0; i < Count(); ++i) {
        if (EqualsIgnoringAsciiCase(FItems[static_cast<size_t>(i)]->Description(), text))
            return i;
    }
    return -1;
}

// Throws at the first limit the file format cannot hold, naming the key or TAN list concerned.
// Held remarks have the same length as the plain text, since scrambling XORs byte for byte.
void TSecretList::CheckFileLimits() const {
    if (Count() > kMaxListCount)
        throw ELimitError("Eine Schlüsseldatei kann höchstens 65535 Schlüssel aufnehmen.");
    if (FCategories.size() > static_cast<size_t>(kMaxCategories))
        throw ELimitError("Eine Schlüsseldatei kann höchstens 255 Kategorien aufnehmen.");
    for (const auto& key : FItems) {
        if (key->HistoryText().size() > static_cast<size_t>(kMaxCountedText))
            throw ELimitError("Die Passworthistorie des Schlüssels \"" + ToMessage(key->Description()) +
                              "\" ist zu lang: höchstens 65535 Zeichen können gespeichert werden.");
        if (key->Held(TSecretField::Remarks).size() > static_cast<size_t>(kMaxCountedText))
            throw ELimitError("Die Anmerkungen des Schlüssels \"" + ToMessage(key->Description()) +
                              "\" sind zu lang: höchstens 65535 Zeichen können gespeichert werden.");
    }
    if (FTanLists.Count() > kMaxListCount)
        throw ELimitError("Eine Schlüsseldatei kann höchstens 65535 TAN-Listen aufnehmen.");
    for (int i = 0; i < FTanLists.Count(); ++i) {
        const TTanList* list = FTanLists.Items(i);
        auto inByte = [](int v) { return v >= 0 && v <= 255; };
        if (list->Kind > 2 || !inByte(list->TanLength) || !inByte(list->BenLength) ||
            !inByte(list->FirstIndex))
            throw ELimitError(
                "Die TAN-Liste \"" + ToMessage(list->Name()) +
                "\" hat eine ungültige Art, TAN-Länge, BEN-Länge oder Startnummer (erlaubt: Art 0-2, "
                "sonst 0-255).");
        if (list->Count() > kMaxListCount)
            throw ELimitError("Die TAN-Liste \"" + ToMessage(list->Name()) +
                              "\" hat zu viele TANs: höchstens 65535 können gespeichert werden.");
    }
}

// ---------------------------------------------------------------------------
// TSecretReader

TSecretReader::~TSecretReader() {
    // Wipes the whole capacity, not only the current size, since earlier values may have been
    // longer.
    WipeMemory(FBuffer.data(), FBuffer.capacity());
}

// Copies the held bytes into the buffer, unscrambles them in place with FMask, and drops trailing
// blanks. The view stays valid until the next View or until the reader is destroyed.
std::string_view TSecretReader::View(const TSecret& key, TSecretField field) {
    const std::string_view held = key.Held(field);
    if (held.size() > FBuffer.capacity()) {
        // Grown by hand so that no clear text is left behind in freed memory.
        WipeMemory(FBuffer.data(), FBuffer.capacity());
        AnsiString grown;
        // Reserves at least double the old capacity: with a capacity of 40 and a held value of 100
        // bytes, max(100, 80) reserves 100.
        grown.reserve(std::max<std::size_t>(held.size(), 2 * FBuffer.capacity()));
        FBuffer.swap(grown);
    }
    // Fits in the capacity, so assign does not reallocate and no copy of the text is left in freed
    // memory.
    FBuffer.assign(held);
    FMask.Apply(FBuffer.data(), FBuffer.size());
    std::size_t end = FBuffer.size();
    while (end > 0 && FBuffer[end - 1] == ' ')
        --end;
    return std::string_view(FBuffer).substr(0, end);
}
