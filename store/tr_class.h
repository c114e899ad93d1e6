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
#include "tr_scramble.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSecretList;
class TTanList;

inline constexpr int kTextWidth = 40;
inline constexpr int kUrlWidth = 80;
inline constexpr int kCurrencyWidth = 3;
inline constexpr int kMaxCountedText = 65535; // remarks, history text
inline constexpr int kMaxListCount = 65535;   // keys, TAN lists, TANs per list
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

class TSecret {
public:
    explicit TSecret(TSecretList* owner);
    // A new key of the same collection as like, with like's held values, symbol and
    // history: the key file reader creates every key as a copy of one new key
    // instead of scrambling the same blank fields again for each.
    TSecret(TSecretList* owner, const TSecret& like);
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
    // marks nothing modified.
    const AnsiString& Held(TSecretField field) const;
    void SetHeld(TSecretField field, const AnsiString& held);
    // Held form brought to the exact width the key file stores (40, 80 or 3
    // bytes; remarks as they are), reading back the same values.
    AnsiString HeldForFile(TSecretField field) const;

    // Plain fields, read and written directly; writing them marks nothing.
    unsigned char Icon = 0;
    std::vector<AnsiString> History;

private:
    friend class TSecretList;
    AnsiString& HeldRef(TSecretField field);
    AnsiString Get(TSecretField field) const;
    void Set(TSecretField field, const AnsiString& value, int width);
    void Rekey(const AnsiString& oldKey, const AnsiString& newKey);

    TSecretList* FOwner;
    AnsiString FLogin, FPassword, FReference, FDescription, FRemarks, FURL;
    AnsiString FCreationDate, FExpirationDate;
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
    AnsiString Key() const;
    void Rekey(const AnsiString& oldKey, const AnsiString& newKey);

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

    int Count() const { return static_cast<int>(FItems.size()); }
    TTan* Items(int index) const; // EListError outside 0 ... Count - 1
    int IndexOf(const TTan* tan) const;
    // Both mark modified; ELimitError past 65535 TANs, EListError for a TAN
    // created for another list.
    int AddTan(const AnsiString& tan, const AnsiString& ben, bool used);
    int Add(std::unique_ptr<TTan> tan);
    void Delete(int index); // marks modified

    int FirstUnused() const; // -1 when every TAN is used
    int UsedCount() const;
    int UnusedCount() const { return Count() - UsedCount(); }

    // Plain fields, set directly by the creator or the file reader.
    unsigned char Kind = 0; // 0 TAN, 1 TAN and BEN, 2 indexed TAN
    int TanLength = 0;
    int BenLength = 0;
    int FirstIndex = 1;

private:
    friend class TTanListList;
    void Rekey(const AnsiString& oldKey, const AnsiString& newKey);

    TSecretList* FOwner;
    AnsiString FName;
    std::vector<std::unique_ptr<TTan>> FItems;
};

class TTanListList {
public:
    explicit TTanListList(TSecretList* owner) : FOwner(owner) {}
    TTanListList(const TTanListList&) = delete;
    TTanListList& operator=(const TTanListList&) = delete;

    TSecretList* Owner() const { return FOwner; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TTanList* Items(int index) const;
    int IndexOf(const TTanList* list) const;
    // Does not mark modified. ELimitError past 65535 lists, EListError for a
    // list created for another collection.
    int Add(std::unique_ptr<TTanList> list);
    void Delete(int index); // marks modified
    void Clear();           // marks nothing
    // Clears names, then appends every list's Name in order.
    void GetNames(std::vector<AnsiString>& names) const;

private:
    friend class TSecretList;
    void Rekey(const AnsiString& oldKey, const AnsiString& newKey);

    TSecretList* FOwner;
    std::vector<std::unique_ptr<TTanList>> FItems;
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

    int Count() const { return static_cast<int>(FItems.size()); }
    TSecret* Items(int index) const; // EListError outside 0 ... Count - 1
    int IndexOf(const TSecret* key) const;
    // Marks modified. ELimitError past 65535 keys, EListError for a key created
    // for another collection.
    int Add(std::unique_ptr<TSecret> key);
    void Delete(int index); // marks modified
    // Frees everything, master password "", then SetModified(false).
    void Clear();

    bool Modified() const { return FModified; }
    // Calls OnChange on every call, also when the flag does not change.
    void SetModified(bool value);
    std::function<void(TSecretList&)> OnChange;

    // The stored password, trailing blanks removed: the master key.
    AnsiString MasterPassword() const;
    // Re-keys every held value of the collection, then marks modified.
    void SetMasterPassword(const AnsiString& value);
    // The 40-byte password field scrambled with the field key, as the file holds it.
    const AnsiString& HeldMasterPassword() const { return FMasterPassword; }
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
    TLoadResult LoadFromFile(const std::string& fileName, const AnsiString& password);
    // The last load ran out of content before every key and list its counts
    // promised (a file cut short): what was read is there, the rest is missing.
    bool LoadedIncomplete() const { return FLoadedIncomplete; }
    // Writes the classic format (2.52).
    void SaveToFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName, TKeyFileFormat format);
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
    std::vector<std::unique_ptr<TSecret>> FItems;
    AnsiString FMasterPassword;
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
    explicit TSecretReader(const TSecretList& list) : FMask(list.MasterPassword()) {}

    // As the text getters: trailing blanks removed.
    AnsiString Text(const TSecret& key, TSecretField field) { return TrimTrailingBlanks(FMask(key.Held(field))); }
    // As CreationDate / ExpirationDate.
    TDateTime Date(const TSecret& key, TSecretField field) { return UnpackDate(FMask(key.Held(field))); }
    TScrambleMask& Mask() { return FMask; }

private:
    TScrambleMask FMask;
};
