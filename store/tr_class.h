// The in-memory model of one key file: keys, category names and TAN lists.
//
// Apart from category names, histories and a few plain bytes, every field value
// is held only in scrambled form ("held form"): fitted to its width and
// scrambled with the master key, exactly the bytes the key file stores. Getters
// unscramble on every call; nothing is cached in the clear, not even the master
// key.
//
// Limits of the key file. The store refuses what the file cannot hold instead of
// losing it when saving; every refusal is an ELimitError raised before anything
// changes, with a German message the windowed program shows as it is:
//  - dates after 24 February 5448 (and before 1 January 0001): the date setters
//    refuse them (the packed date has 21 bits);
//  - Remarks over 65535 bytes: SetRemarks refuses;
//  - more than 65535 keys, TAN lists or TANs in one list: Add and AddTan refuse;
//  - TAN amounts outside a signed 32-bit number of hundredths: SetAmount refuses;
//  - the plain fields users write directly (Categories, History, Kind, TanLength,
//    BenLength, FirstIndex) cannot refuse at the moment of writing, so
//    TSecretList::CheckFileLimits checks them all: more than 255 category names,
//    a history text over 65535 bytes, a Kind other than 0-2, TanLength,
//    BenLength or FirstIndex outside 0-255. The file writer calls it before it
//    writes anything.
#pragma once

#include "tr_errors.h"
#include "tr_ownedlist.h"
#include "tr_scramble.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSecretList;
class TTanList;

inline constexpr int kTextWidth = 40;
inline constexpr int kUrlWidth = 80;
inline constexpr int kCurrencyWidth = 3;
inline constexpr int kMaxCountedText = 65535; // remarks, history text
inline constexpr int kMaxCategories = 255;

// The held fields of a key, for code that copies them as they are (the key
// file reader and writer).
enum class TSecretField {
    Description,
    Login,
    Password,
    Reference,
    Remarks,
    URL,
    CreationDate,
    ExpirationDate
};
inline constexpr int kSecretFieldCount = 8;

// The held values of one key's eight fields in one block of memory: their
// lengths, then their bytes. A collection of many keys then costs one
// allocation per key instead of one per field, and little more than the file.
class TSecretFields {
public:
    TSecretFields() = default;
    TSecretFields(const TSecretFields& other);
    TSecretFields& operator=(const TSecretFields& other);
    TSecretFields(TSecretFields&&) noexcept = default;
    TSecretFields& operator=(TSecretFields&&) noexcept = default;
    ~TSecretFields() = default;

    // Values in TSecretField order. ELimitError for a value other than the
    // remarks over 65535 bytes (no key file field comes near).
    explicit TSecretFields(const std::array<std::string_view, kSecretFieldCount>& values);

    std::string_view Get(TSecretField field) const;
    // The field's bytes, to be changed in place (same length).
    char* Data(TSecretField field);
    void Set(TSecretField field, std::string_view value);
    std::size_t Length(TSecretField field) const;

private:
    void Build(const std::array<std::string_view, kSecretFieldCount>& values);
    std::size_t Offset(int slot) const;
    std::size_t BlockSize() const;

    std::unique_ptr<char[]> FBlock;
};

// A key's password history: its lines in one block of memory (each line's
// length, then its bytes) instead of a vector of separately allocated strings.
// It reads like a vector of AnsiString (lines come by value).
class TSecretHistory {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = AnsiString;
        using difference_type = std::ptrdiff_t;
        using pointer = const AnsiString*;
        using reference = AnsiString;

        const_iterator() = default;
        AnsiString operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return FAt == other.FAt; }

    private:
        friend class TSecretHistory;
        explicit const_iterator(const char* at) : FAt(at) {}
        const char* FAt = nullptr;
    };
    using iterator = const_iterator;
    using value_type = AnsiString;
    using size_type = std::size_t;

    TSecretHistory() = default;
    TSecretHistory(std::initializer_list<AnsiString> lines) { Build(lines.begin(), lines.end()); }
    TSecretHistory(const std::vector<AnsiString>& lines) { Build(lines.begin(), lines.end()); }
    TSecretHistory(const TSecretHistory& other);
    TSecretHistory& operator=(const TSecretHistory& other);
    TSecretHistory(TSecretHistory&&) noexcept = default;
    TSecretHistory& operator=(TSecretHistory&&) noexcept = default;
    TSecretHistory& operator=(std::initializer_list<AnsiString> lines);
    TSecretHistory& operator=(const std::vector<AnsiString>& lines);

    const_iterator begin() const;
    const_iterator end() const;
    bool empty() const { return !FBlock; }
    std::size_t size() const;
    AnsiString operator[](std::size_t index) const;
    void clear() { FBlock.reset(); }
    void push_back(const AnsiString& line);
    void assign(std::size_t count, const AnsiString& line);
    // The lines of a text; lines end at CR, LF or CR LF, and a break at the very
    // end starts no further line (the form the key file stores).
    void SetText(std::string_view text);

    bool operator==(const TSecretHistory& other) const;
    bool operator==(const std::vector<AnsiString>& other) const;

private:
    template <class It> void Build(It first, It last);
    std::size_t BodySize() const;
    const char* Body() const;

    std::unique_ptr<char[]> FBlock; // null when empty
};

class TSecret {
public:
    explicit TSecret(TSecretList* owner);
    // A new key of the same collection as like, with like's held values, symbol and
    // history.
    TSecret(TSecretList* owner, const TSecret& like);
    // A new key with the given held values (in TSecretField order) and nothing
    // else set: the key file reader builds every key's block once.
    TSecret(TSecretList* owner, const std::array<std::string_view, kSecretFieldCount>& held);
    TSecret(const TSecret&) = delete;
    TSecret& operator=(const TSecret&) = delete;

    TSecretList* Owner() const { return FOwner; }

    AnsiString Login() const;
    void SetLogin(const AnsiString& value);
    AnsiString Password() const;
    void SetPassword(const AnsiString& value);
    AnsiString Reference() const;
    void SetReference(const AnsiString& value);
    AnsiString Description() const;
    void SetDescription(const AnsiString& value);
    AnsiString URL() const;
    void SetURL(const AnsiString& value);
    AnsiString Remarks() const;
    void SetRemarks(const AnsiString& value); // ELimitError over 65535 bytes

    // The date setters keep the calendar day only and do not mark the
    // collection modified. ELimitError for dates the file cannot hold.
    TDateTime CreationDate() const;
    void SetCreationDate(TDateTime value);
    TDateTime ExpirationDate() const;
    void SetExpirationDate(TDateTime value);

    unsigned char Category() const { return FCategory; }
    void SetCategory(unsigned char value); // marks modified

    // Copies through the setters (not Category); nullptr empties the key.
    void Assign(const TSecret* source);

    // The history lines joined, each followed by CR LF: the form the file stores.
    AnsiString HistoryText() const;

    // Held form as is (a truncated file may leave a field short); setting it
    // marks nothing modified. The view stays valid until the field or the key's
    // master key changes.
    std::string_view Held(TSecretField field) const { return FFields.Get(field); }
    void SetHeld(TSecretField field, std::string_view held) { FFields.Set(field, held); }
    // Held form brought to the exact width the key file stores (40, 80 or 3
    // bytes; remarks as they are), reading back the same values.
    AnsiString HeldForFile(TSecretField field) const;

    // Plain fields, read and written directly; writing them marks nothing.
    unsigned char Icon = 0;
    TSecretHistory History;

private:
    friend class TSecretList;
    AnsiString Get(TSecretField field) const;
    void Set(TSecretField field, const AnsiString& value, int width);
    // Every held value XORed with delta, the old master key's stream XOR the new
    // one's, at least as long as the longest field.
    void Rekey(std::string_view delta);
    std::size_t LongestHeld() const;

    TSecretList* FOwner;
    TSecretFields FFields;
    unsigned char FCategory = 0;
};

enum class TTanField { Tan, Ben, Used, Date, Amount, Currency, Description };

class TTan {
public:
    explicit TTan(TTanList* owner);
    TTan(const TTan&) = delete;
    TTan& operator=(const TTan&) = delete;

    TTanList* Owner() const { return FOwner; }
    // Position + 1 for kinds 0 and 1, position + FirstIndex for kind 2.
    int Number() const;

    // None of these marks the collection modified; their callers do.
    AnsiString Tan() const;
    void SetTan(const AnsiString& value); // fitted to the list's TanLength
    AnsiString Ben() const;
    void SetBen(const AnsiString& value); // fitted to the list's BenLength
    bool Used() const;
    void SetUsed(bool value);
    TDateTime Date() const;
    void SetDate(TDateTime value); // ELimitError for dates the file cannot hold
    double Amount() const;
    // Hundredths, ties to even; ELimitError beyond a signed 32-bit count.
    void SetAmount(double value);
    AnsiString Currency() const;
    void SetCurrency(const AnsiString& value); // first 3 characters
    AnsiString Description() const;
    void SetDescription(const AnsiString& value);

    const AnsiString& Held(TTanField field) const;
    void SetHeld(TTanField field, const AnsiString& held);
    // Held form brought to the width the key file stores: TanLength, BenLength,
    // 1, 3, 4, 3 and 40 bytes. Lengths changed after a TAN was set, or a
    // truncated file, leave held values of other widths.
    AnsiString HeldForFile(TTanField field) const;

private:
    friend class TTanList;
    AnsiString& HeldRef(TTanField field);
    std::string_view Key() const;
    void Rekey(std::string_view oldKey, std::string_view newKey);

    TTanList* FOwner;
    AnsiString FTan, FBen, FUsed, FDate, FAmount, FCurrency, FDescription;
};

class TTanList {
public:
    explicit TTanList(TSecretList* owner);
    TTanList(const TTanList&) = delete;
    TTanList& operator=(const TTanList&) = delete;

    TSecretList* Owner() const { return FOwner; }

    AnsiString Name() const;
    void SetName(const AnsiString& value); // does not mark modified
    const AnsiString& HeldName() const { return FName; }
    void SetHeldName(const AnsiString& held) { FName = held; }
    AnsiString HeldNameForFile() const; // exactly 40 bytes

    int Count() const { return FItems.Count(); }
    TTan* Items(int index) const { return FItems.Items(index); } // EListError outside 0 ... Count - 1
    int IndexOf(const TTan* tan) const { return FItems.IndexOf(tan); }
    // Both mark modified; ELimitError past 65535 TANs, EListError for a TAN
    // created for another list.
    int AddTan(const AnsiString& tan, const AnsiString& ben, bool used);
    int Add(std::unique_ptr<TTan> tan);
    void Delete(int index); // marks modified
    // As TSecretList::Extract and Insert.
    std::unique_ptr<TTan> Extract(int index);
    void Insert(int index, std::unique_ptr<TTan> tan);

    int FirstUnused() const; // -1 when every TAN is used
    int UsedCount() const;
    int UnusedCount() const { return Count() - UsedCount(); }

    // Plain fields, set directly by the creator or the file reader.
    unsigned char Kind = 0; // 0 TAN, 1 TAN and BEN, 2 indexed TAN
    // A list of a service's recovery codes (letters, digits and dashes) rather
    // than a bank's TANs: a kind 0 list otherwise. The file marks it with the
    // kind byte 3, which every reader of the 2.5x layout takes as kind 0.
    bool RecoveryCodes = false;
    int TanLength = 0;
    int BenLength = 0;
    int FirstIndex = 1;

private:
    friend class TTanListList;
    void Rekey(std::string_view oldKey, std::string_view newKey);

    TSecretList* FOwner;
    AnsiString FName;
    TOwnedList<TTan, TTanList> FItems{"Die TAN gehört nicht zu dieser TAN-Liste.",
                                      "Eine TAN-Liste kann höchstens 65535 TANs aufnehmen."};
};

class TTanListList {
public:
    explicit TTanListList(TSecretList* owner) : FOwner(owner) {}
    TTanListList(const TTanListList&) = delete;
    TTanListList& operator=(const TTanListList&) = delete;

    TSecretList* Owner() const { return FOwner; }
    int Count() const { return FItems.Count(); }
    TTanList* Items(int index) const { return FItems.Items(index); } // EListError outside 0 ... Count - 1
    int IndexOf(const TTanList* list) const { return FItems.IndexOf(list); }
    // Does not mark modified. ELimitError past 65535 lists, EListError for a
    // list created for another collection.
    int Add(std::unique_ptr<TTanList> list);
    void Delete(int index); // marks modified
    // As TSecretList::Extract and Insert (both mark modified).
    std::unique_ptr<TTanList> Extract(int index);
    void Insert(int index, std::unique_ptr<TTanList> list);
    void Clear(); // marks nothing
    // Clears names, then appends every list's Name in order.
    void GetNames(std::vector<AnsiString>& names) const;

private:
    friend class TSecretList;
    void Rekey(std::string_view oldKey, std::string_view newKey);

    TSecretList* FOwner;
    TOwnedList<TTanList, TSecretList> FItems{"Die TAN-Liste gehört nicht zu dieser Sammlung.",
                                             "Eine Schlüsseldatei kann höchstens 65535 TAN-Listen aufnehmen."};
};

// What a key file load answers. The values of the first three are those the
// key file has always promised its callers (0, 1, 2).
enum TLoadResult : int {
    lrLoaded = 0,
    lrDamaged = 1,       // no key file, or its header is damaged
    lrNewerVersion = 2,  // written by a newer version of the program
    lrWrongPassword = 3, // the given master password is not the file's
    lrNeedsPassword = 4, // a sealed file: only a load with the password reads it
    // A sealed file refused the password given: either it is wrong or the file
    // was changed, cut off or extended. The file's authentication cannot tell which.
    lrWrongPasswordOrDamaged = 5,
};

// How a key file is written: the classic 2.52 layout, which every older version
// reads and which anyone with the program can decrypt, or the sealed one (3.00),
// which only the master password opens.
enum class TKeyFileFormat { Classic, Sealed };

class TSealKey;
struct TAtomicWrite;

// What a collection keeps of a master password: its first 40 bytes without
// trailing blanks (the key file's field). Loads compare and derive with this
// form too, so a password typed longer than the field opens what it saved.
std::string_view FittedMasterPassword(std::string_view typed);

// What a key file's header says, read without the password and without reading
// the keys: whether a load can succeed at all. Result is lrLoaded for a file
// of 1.00 to 2.52 whose header is whole, lrNeedsPassword for a sealed one.
struct TKeyFileProbe {
    TLoadResult Result = lrDamaged;
    int Version = 0; // major * 100 + minor (252 for 2.52, 300 sealed), 0 when unknown
};
TKeyFileProbe ProbeKeyFile(const std::string& fileName);

class TSecretList {
public:
    TSecretList();
    ~TSecretList();
    TSecretList(const TSecretList&) = delete;
    TSecretList& operator=(const TSecretList&) = delete;

    int Count() const { return FItems.Count(); }
    TSecret* Items(int index) const { return FItems.Items(index); } // EListError outside 0 ... Count - 1
    int IndexOf(const TSecret* key) const { return FItems.IndexOf(key); }
    // Marks modified. ELimitError past 65535 keys, EListError for a key created
    // for another collection.
    int Add(std::unique_ptr<TSecret> key);
    void Delete(int index); // marks modified
    // Takes a key out without freeing it, and puts one back at its place
    // (0 ... Count), for the window's undo history. Both mark modified;
    // Insert checks what Add checks. The key's held values are scrambled with
    // the master password of the moment: SetMasterPassword re-keys only the
    // keys in the list.
    std::unique_ptr<TSecret> Extract(int index);
    void Insert(int index, std::unique_ptr<TSecret> key);
    // Frees everything, master password "", then SetModified(false).
    void Clear();

    bool Modified() const { return FModified; }
    // Calls OnChange on every call, also when the flag does not change.
    void SetModified(bool value);
    std::function<void(TSecretList&)> OnChange;

    // The stored password, trailing blanks removed: the master key. The view
    // lies in guarded memory and lasts until the master password changes;
    // MasterPassword is a copy the caller has to wipe.
    std::string_view MasterKey() const;
    AnsiString MasterPassword() const;
    bool HasMasterPassword() const { return !MasterKey().empty(); }
    // Re-keys every held value of the collection, then marks modified. Only
    // FittedMasterPassword(value) is kept.
    void SetMasterPassword(const AnsiString& value);
    // The 40-byte password field scrambled with the field key, as the file holds it.
    AnsiString HeldMasterPassword() const;
    void SetHeldMasterPassword(const AnsiString& held);

    std::vector<AnsiString>& Categories() { return FCategories; }
    const std::vector<AnsiString>& Categories() const { return FCategories; }
    TTanListList& TanLists() { return FTanLists; }
    const TTanListList& TanLists() const { return FTanLists; }

    // Removes category k (1-based) and renumbers; keys of k are deleted or
    // moved to category 0. Numbers outside 1 ... Categories().size() do nothing.
    void DeleteCategory(int category, bool deleteKeys);
    // k < 0: all keys; otherwise the keys of category k.
    int CountInCategory(int category) const;
    // The keys of every category number 0 ... 255 in one pass.
    std::array<int, 256> CountPerCategory() const;
    // First key whose Description equals text, ASCII letters without regard to case.
    int IndexOfDescription(const AnsiString& text) const;

    // ELimitError naming the first value the key file cannot hold (see the top
    // of this file). The file writer calls it before writing.
    void CheckFileLimits() const;

    // Key file (tr_class_file.cpp). Without a password: lrLoaded, lrDamaged (no
    // key file or a damaged header), lrNewerVersion or lrNeedsPassword (sealed).
    // On any result but lrLoaded the collection is empty.
    TLoadResult LoadFromFile(const std::string& fileName);
    // The same with the master password the caller was given; reads sealed files
    // too. The password is compared as soon as the header is read, before any
    // key: a wrong one answers lrWrongPassword (lrWrongPasswordOrDamaged for a
    // sealed file) and leaves the collection empty.
    TLoadResult LoadFromFile(const std::string& fileName, std::string_view password);
    // The last load ran out of content before every key and list its counts
    // promised (a file cut short): what was read is there, the rest is missing.
    bool LoadedIncomplete() const { return FLoadedIncomplete; }
    // Set by the reader when it stops early; Clear resets it.
    void MarkLoadedIncomplete() { FLoadedIncomplete = true; }
    // Writes the classic format (2.52).
    void SaveToFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName, TKeyFileFormat format);
    // The same with a backup and the lock of WriteFileAtomically; returns the
    // descriptor holding the lock on the new file, or -1 (see there).
    int SaveToFile(const std::string& fileName, TKeyFileFormat format, const TAtomicWrite& how);
    // The format of the last load or save; Classic for a new collection.
    TKeyFileFormat FileFormat() const { return FFileFormat; }
    // The sealing key of the current master password, kept from a sealed load or
    // save so the next save need not derive it again; any change of the master
    // password drops it, and the next sealed save derives one with a new salt.
    const TSealKey* SealKey() const { return FSealKey.get(); }
    void KeepSealKey(std::unique_ptr<TSealKey> key, TKeyFileFormat format);
    // Plain text export and merging another collection (tr_class_export.cpp).
    void ExportToText(const std::string& fileName) const;
    void Merge(const TSecretList& other);

private:
    TOwnedList<TSecret, TSecretList> FItems{"Der Schlüssel gehört nicht zu dieser Sammlung.",
                                            "Eine Schlüsseldatei kann höchstens 65535 Schlüssel aufnehmen."};
    // The unscrambled 40-byte field: guarded memory, never scrambled with the
    // program's field key while it is held (only when written to a file).
    TSecureText FMasterPassword;
    bool FModified = false;
    bool FLoadedIncomplete = false;
    TKeyFileFormat FFileFormat = TKeyFileFormat::Classic;
    std::unique_ptr<TSealKey> FSealKey;
    std::vector<AnsiString> FCategories;
    TTanListList FTanLists;
};

// Reads the fields of many keys of one collection through one TScrambleMask of
// its master key: the getters' values, without unscrambling the master key and
// running the scrambler for every field. For readers that walk a whole
// collection (the console tool, the key list).
class TSecretReader {
public:
    explicit TSecretReader(const TSecretList& list) : FMask(list.MasterKey()) {}
    ~TSecretReader();
    TSecretReader(const TSecretReader&) = delete;
    TSecretReader& operator=(const TSecretReader&) = delete;

    // As the text getters: trailing blanks removed.
    AnsiString Text(const TSecret& key, TSecretField field) { return AnsiString(View(key, field)); }
    // The same in a buffer the reader keeps and wipes: valid until the next call.
    std::string_view View(const TSecret& key, TSecretField field);
    // As CreationDate / ExpirationDate.
    TDateTime Date(const TSecret& key, TSecretField field) { return UnpackDate(FMask(key.Held(field))); }
    TScrambleMask& Mask() { return FMask; }

private:
    TScrambleMask FMask;
    AnsiString FBuffer;
};

// The same for the TANs of one list: the TAN list page sorts and counts tens of
// thousands of TANs, and each getter would unscramble the master key first.
class TTanReader {
public:
    explicit TTanReader(const TTanList& list);

    // As the getters of TTan.
    AnsiString Text(const TTan& tan, TTanField field) { return TrimTrailingBlanks(FMask(tan.Held(field))); }
    bool Used(const TTan& tan);
    TDateTime Date(const TTan& tan) { return UnpackDate(FMask(tan.Held(TTanField::Date))); }
    double Amount(const TTan& tan) { return TextToLong(FMask(tan.Held(TTanField::Amount))) / 100.0; }

private:
    TScrambleMask FMask;
};
