// The key file: reading every version from 1.00 on and the sealed 3.00, writing
// 2.52 and 3.00 (tr_sealed.h seals and opens the content).
//
// Field values travel in held form: the reader stores the bytes it finds and the
// writer copies the held bytes, so nothing but counts, kinds and a few plain bytes
// is ever unscrambled here. Damaged input must never crash nor make us allocate
// beyond the data: every record reads through TSecretMemoryStream, which only
// hands out bytes that are there, and no key, TAN list or TAN is created once the
// data has run out, whatever the counts claim.
#include "tr_class_file.h"

#include "dcp_rijndael.h"
#include "dcp_sha1.h"
#include "tr_atomicfile.h"
#include "tr_class.h"
#include "tr_config.h"
#include "tr_errors.h"
#include "tr_sealed.h"
#include "tr_stream.h"
#include "tr_syserror.h"
#include "tr_wipe.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kSignature[] = "TRS";
constexpr std::size_t kMasterPasswordWidth = 40;
constexpr std::size_t kOldRemarksWidth = 255;
constexpr std::size_t kOldUrlWidth = 40;
constexpr std::size_t kDateWidth = 3;

// The first version that has each element.
constexpr std::uint16_t kWithCategories = 110; // also URL (40 bytes at 1.10) and Category
constexpr std::uint16_t kWithLongUrl = 111;
constexpr std::uint16_t kWithIcon = 120; // and the embedded TAN lists up to 2.00
constexpr std::uint16_t kWithTanLists = 200;
constexpr std::uint16_t kWithCountedRemarks = 210; // and the dates
constexpr std::uint16_t kWithTanListKind = 250;
constexpr std::uint16_t kWithReference = 251;
constexpr std::uint16_t kWithHistory = 252;

// The kind byte of a recovery code list. Readers of the 2.5x layout take every
// kind byte but 1 and 2 as 0 and the fourth header byte as the BEN length (0
// here), so they read such a list as a plain TAN list with the codes as TANs;
// no older program wrote this value, so older files read as before.
constexpr unsigned char kRecoveryCodesKind = 3;

unsigned char CodeOf(const AnsiString& text) {
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

void CryptBody(std::string& bytes, bool encrypt) {
    if (bytes.size() <= kKeyFilePlainPrefix)
        return;
    TDCP_rijndael cipher;
    TDCP_sha1 hash;
    cipher.SetKeyFromPassphrase(FilePassphrase(), hash);
    // Two views over one buffer: each chunk is read before it is written back.
    const std::size_t count = bytes.size() - kKeyFilePlainPrefix;
    TBufferViewStream input(bytes.data() + kKeyFilePlainPrefix, count);
    TBufferViewStream output(bytes.data() + kKeyFilePlainPrefix, count);
    if (encrypt)
        cipher.EncryptFromStream(input, output, count);
    else
        cipher.DecryptFromStream(input, output, count);
    cipher.Wipe();
}

// ---------------------------------------------------------------------------
// Reading

// What a load is asked to do.
struct TLoadRequest {
    std::optional<std::string_view> Password; // compared as soon as the header is read
    bool HeaderOnly = false;              // stop behind the master password field
    bool SizeKnown = true;                // false for pipes and devices
    int* Version = nullptr;               // receives the version the file names
};

class TKeyFileReader {
public:
    TKeyFileReader(TSecretList& list, TSecretMemoryStream& stream, TStream& raw, const TLoadRequest& request)
        : FList(list), FStream(stream), FRaw(raw), FRequest(request) {}

    TLoadResult Read();

private:
    bool Fixed(std::size_t n, AnsiString& out) {
        FStream.ReadFixed(n, out);
        return out.size() == n;
    }
    unsigned char Unscrambled(const AnsiString& held) { return CodeOf(FMask(held)); }
    TLoadResult AttachContent();
    TLoadResult ReadBody();
    std::unique_ptr<TSecret> ReadKey(const TSecret& blank);
    bool ReadEmbeddedTanList(const TSecret& key);
    bool HeaderCutInBlock(std::uint16_t keyCount, std::uint16_t tanListCount) const;
    void ReadTanList(TTanList& list);

    TSecretList& FList;
    TSecretMemoryStream& FStream;
    TStream& FRaw; // the file's bytes after the first five, read as the parser goes
    const TLoadRequest& FRequest;
    TDCP_rijndael FCipher;
    std::unique_ptr<TSealedSource> FSealed;
    std::uint16_t FVersion = 0;
    TScrambleMask FMask;               // of the master key, once the header is read
    std::size_t FContentSize = 0;      // bytes behind the first five, when the file tells
    AnsiString FField;                 // one field as read
    AnsiString FRecord;                // the held fields of the key being read
    bool FCutShort = false;            // a count promised more than the content held
};

TLoadResult TKeyFileReader::Read() {
    // Signature and version decide before anything else of the file is read.
    AnsiString signature = FStream.ReadFixed(3);
    AnsiString version = FStream.ReadFixed(2);
    if (signature != kSignature || version.size() != 2)
        return lrDamaged;
    FVersion = static_cast<std::uint16_t>(CodeOf(version) * 100 + static_cast<unsigned char>(version[1]));
    if (FVersion == 0)
        return lrDamaged;
    if (FRequest.Version)
        *FRequest.Version = FVersion;
    if (FVersion > kKeyFileVersion && FVersion != kSealedVersion)
        return lrNewerVersion;
    const TLoadResult attached = AttachContent();
    if (attached != lrLoaded)
        return attached;
    const TLoadResult result = ReadBody();
    if (result != lrLoaded || !FSealed)
        return result;
    // Only a sealed file that authenticates to its final chunk has loaded.
    if (!FRequest.HeaderOnly && !FSealed->Finish())
        return lrWrongPasswordOrDamaged;
    FList.KeepSealKey(FSealed->TakeKey(), TKeyFileFormat::Sealed);
    return lrLoaded;
}

// Hands the parser the content behind the first five bytes: plain, decrypted with
// the file passphrase, or opened with the master password. Its size is the file's
// when the file tells one, else the largest a key file can have: a pipe or a device
// without end is never read beyond that.
TLoadResult TKeyFileReader::AttachContent() {
    TStream& raw = FRaw;
    if (FVersion == kSealedVersion) {
        FSealed = std::make_unique<TSealedSource>(raw);
        if (!FSealed->ReadHeader())
            return lrDamaged;
        if (!FRequest.Password)
            return lrNeedsPassword;
        if (!FSealed->Open(FittedMasterPassword(*FRequest.Password)))
            return lrWrongPasswordOrDamaged;
        FVersion = kKeyFileVersion; // the content is that of 2.52
        FStream.SetFormatVersion(FVersion);
        FStream.AttachSource([this](char* buffer, std::size_t count) { return FSealed->Read(buffer, count); },
                             kKeyFilePlainPrefix + kMaxKeyFileContent);
        return lrLoaded;
    }
    FStream.SetFormatVersion(FVersion);
    // The content is decrypted as the parser reaches it, so a large file is never held
    // twice, nor whole next to the collection it becomes.
    FContentSize = FRequest.SizeKnown ? raw.Remaining() : 0;
    const std::size_t contentSize = kKeyFilePlainPrefix + (FRequest.SizeKnown ? raw.Remaining() : kMaxKeyFileContent);
    if (FVersion >= kFirstEncryptedVersion) {
        TDCP_sha1 hash;
        FCipher.SetKeyFromPassphrase(FilePassphrase(), hash);
        FStream.AttachSource(
            [this, &raw](char* buffer, std::size_t count) {
                TBufferViewStream output(buffer, count);
                return FCipher.DecryptFromStream(raw, output, count);
            },
            contentSize);
    } else {
        FStream.AttachSource([&raw](char* buffer, std::size_t count) { return raw.Read(buffer, count); },
                             contentSize);
    }
    return lrLoaded;
}

TLoadResult TKeyFileReader::ReadBody() {
    // A header cut short is a damaged header; past it, records just end early.
    AnsiString field;
    if (!Fixed(2, field))
        return lrDamaged;
    const std::uint16_t keyCount = TextToWord(field);
    std::uint16_t tanListCount = 0;
    if (FVersion >= kWithTanLists) {
        if (!Fixed(2, field))
            return lrDamaged;
        tanListCount = TextToWord(field);
    }
    if (!Fixed(kMasterPasswordWidth, field))
        return lrDamaged;
    if (HeaderCutInBlock(keyCount, tanListCount))
        return lrDamaged;
    FList.SetHeldMasterPassword(field);
    // A wrong password costs the header, never the body. The collection keeps
    // the fitted form of the password it was given, so that is compared.
    if (FRequest.Password && FList.MasterKey() != FittedMasterPassword(*FRequest.Password))
        return FSealed ? lrWrongPasswordOrDamaged : lrWrongPassword;
    if (FRequest.HeaderOnly)
        return lrLoaded;
    FMask.SetKey(FList.MasterKey());

    if (FVersion >= kWithCategories && Fixed(1, field)) {
        const unsigned count = CodeOf(field);
        for (unsigned i = 0; i < count && Fixed(kTextWidth, field); ++i)
            FList.Categories().push_back(TrimTrailingBlanks(FMask(field)));
    }

    const TSecret blank(&FList);
    unsigned keys = 0, lists = 0;
    for (; keys < keyCount && FStream.Remaining() > 0; ++keys)
        FList.Add(ReadKey(blank));
    for (; lists < tanListCount && FStream.Remaining() > 0; ++lists) {
        auto list = std::make_unique<TTanList>(&FList);
        ReadTanList(*list);
        FList.TanLists().Add(std::move(list));
    }
    // What was read stays, but a file cut short must not pass for the whole
    // collection: saving it would drop the rest for good.
    if (FCutShort || FStream.RanShort() || keys < keyCount || lists < tanListCount)
        FList.MarkLoadedIncomplete();
    return lrLoaded;
}

// The outer cipher works in blocks of 16 bytes and treats a partial block at the
// end in another way. A file cut inside the block that holds the end of the
// master password field decrypts that field wrongly, and the right password
// would be refused. A whole file that ends so early holds nothing but the
// header (and the category count): anything else is a damaged header.
bool TKeyFileReader::HeaderCutInBlock(std::uint16_t keyCount, std::uint16_t tanListCount) const {
    if (FSealed || FVersion < kFirstEncryptedVersion || !FRequest.SizeKnown)
        return false;
    constexpr std::size_t kBlock = 16;
    const std::size_t header = FStream.Position() - kKeyFilePlainPrefix;
    if (FContentSize >= (header + kBlock - 1) / kBlock * kBlock)
        return false;
    const std::size_t whole = header + (FVersion >= kWithCategories ? 1 : 0);
    return FContentSize != whole || keyCount != 0 || tanListCount != 0;
}

// Each field needs all its bytes; the first one that is cut short ends the record
// and it and the fields after it keep the values of a new key. The fields are
// gathered in one buffer and the key is built from them at once.
std::unique_ptr<TSecret> TKeyFileReader::ReadKey(const TSecret& blank) {
    // Where each field lies in FRecord; fields not read keep the blank key's value.
    std::array<std::size_t, kSecretFieldCount> start{};
    std::array<std::size_t, kSecretFieldCount> length{};
    std::array<bool, kSecretFieldCount> read{};
    FRecord.clear();
    auto put = [&](TSecretField which, std::string_view bytes) {
        const auto f = static_cast<std::size_t>(which);
        start[f] = FRecord.size();
        length[f] = bytes.size();
        read[f] = true;
        FRecord.append(bytes);
    };
    auto held = [&](TSecretField which, std::size_t width) {
        if (!Fixed(width, FField))
            return false;
        put(which, FField);
        return true;
    };
    unsigned char category = 0;
    unsigned char icon = blank.Icon;
    bool withHistory = false;
    auto record = [&] {
        if (!held(TSecretField::Description, kTextWidth) || !held(TSecretField::Login, kTextWidth) ||
            !held(TSecretField::Password, kTextWidth))
            return;
        if (FVersion >= kWithReference && !held(TSecretField::Reference, kTextWidth))
            return;
        if (FVersion < kWithCountedRemarks) {
            if (!held(TSecretField::Remarks, kOldRemarksWidth))
                return;
        } else {
            put(TSecretField::Remarks, FStream.ReadCountedText(std::ref(FMask)));
        }

        if (FVersion >= kWithCategories) {
            if (FVersion < kWithLongUrl) {
                if (!Fixed(kOldUrlWidth, FField))
                    return;
                put(TSecretField::URL, FMask(FitText(TrimTrailingBlanks(FMask(FField)), kUrlWidth)));
            } else if (!held(TSecretField::URL, kUrlWidth)) {
                return;
            }
            if (!Fixed(1, FField))
                return;
            category = CodeOf(FField);
        }
        if (FVersion >= kWithIcon) {
            if (!Fixed(1, FField))
                return;
            icon = CodeOf(FField);
        }
        if (FVersion >= kWithCountedRemarks &&
            (!held(TSecretField::CreationDate, kDateWidth) || !held(TSecretField::ExpirationDate, kDateWidth)))
            return;
        withHistory = true;
    };
    record();

    std::array<std::string_view, kSecretFieldCount> values;
    for (std::size_t f = 0; f < values.size(); ++f)
        values[f] = read[f] ? std::string_view(FRecord).substr(start[f], length[f])
                            : blank.Held(static_cast<TSecretField>(f));
    auto key = std::make_unique<TSecret>(&FList, values);
    key->SetCategory(category);
    key->Icon = icon;
    key->History = blank.History;
    if (!withHistory)
        return key;
    if (FVersion >= kWithIcon && FVersion < kWithTanLists && !ReadEmbeddedTanList(*key))
        return key;
    if (FVersion >= kWithHistory)
        key->History.SetText(FMask(FStream.ReadCountedText(std::ref(FMask))));
    return key;
}

// Before TAN lists had records of their own, a key could carry one. Returns false
// when the record ended early.
bool TKeyFileReader::ReadEmbeddedTanList(const TSecret& key) {
    AnsiString field;
    unsigned char sizes[3];
    for (unsigned char& size : sizes) {
        if (!Fixed(1, field))
            return false;
        size = Unscrambled(field);
    }
    const unsigned count = sizes[0];
    const std::size_t tanLength = sizes[1];
    const std::size_t benLength = sizes[2];
    if (count == 0)
        return true;

    auto owned = std::make_unique<TTanList>(&FList);
    TTanList* list = owned.get();
    list->TanLength = static_cast<int>(tanLength);
    list->BenLength = static_cast<int>(benLength);
    list->Kind = benLength != 0 ? 1 : 0;
    list->SetName(key.Description());
    FList.TanLists().Add(std::move(owned));

    for (unsigned i = 0; i < count; ++i) {
        if (!Fixed(tanLength + benLength + 1, field))
            return false;
        auto part = [&](std::size_t from, std::size_t length) {
            return TrimTrailingBlanks(FMask(field.substr(from, length)));
        };
        list->AddTan(part(1, tanLength), part(1 + tanLength, benLength), part(0, 1) == "\x01");
    }
    return true;
}

void TKeyFileReader::ReadTanList(TTanList& list) {
    AnsiString field;
    if (FVersion >= kWithTanListKind) {
        if (!Fixed(1, field))
            return;
        const unsigned char kind = Unscrambled(field);
        list.Kind = kind == 1 || kind == 2 ? kind : 0;
        list.RecoveryCodes = kind == kRecoveryCodesKind;
    }
    if (!Fixed(4, field))
        return;
    const AnsiString header = FMask(field);
    const unsigned count = TextToWord(header.substr(0, 2));
    list.TanLength = static_cast<unsigned char>(header[2]);
    const unsigned char extra = static_cast<unsigned char>(header[3]);
    list.BenLength = extra;
    if (FVersion < kWithTanListKind) {
        list.Kind = extra != 0 ? 1 : 0;
    } else if (list.Kind == 2) {
        list.FirstIndex = extra;
        list.BenLength = 0;
    }
    list.SetHeldName(FStream.ReadFixed(kTextWidth));

    // Short reads only shorten the fields of the last TAN.
    const std::size_t tanLength = static_cast<std::size_t>(list.TanLength);
    const std::size_t benLength = static_cast<std::size_t>(list.BenLength);
    unsigned i = 0;
    for (; i < count && FStream.Remaining() > 0; ++i) {
        auto tan = std::make_unique<TTan>(&list);
        tan->SetHeld(TTanField::Tan, FStream.ReadFixed(tanLength));
        if (benLength > 0)
            tan->SetHeld(TTanField::Ben, FStream.ReadFixed(benLength));
        tan->SetHeld(TTanField::Used, FStream.ReadFixed(1));
        tan->SetHeld(TTanField::Date, FStream.ReadFixed(kDateWidth));
        tan->SetHeld(TTanField::Amount, FStream.ReadFixed(4));
        tan->SetHeld(TTanField::Currency, FStream.ReadFixed(kCurrencyWidth));
        tan->SetHeld(TTanField::Description, FStream.ReadFixed(kTextWidth));
        list.Add(std::move(tan));
    }
    if (i < count)
        FCutShort = true;
}

// ---------------------------------------------------------------------------
// Writing

std::string Quoted(const AnsiString& text) {
    std::string quoted = "\"";
    quoted += AnsiToUtf8(text);
    quoted += '"';
    return quoted;
}

// HeldForFile pads short values and cuts long ones; cutting must only ever drop
// blanks, or the file would give back less than the collection holds.
bool CutLosesText(std::string_view held, std::size_t width, std::string_view key) {
    return held.size() > width && TrimTrailingBlanks(ScrambleText(AnsiString(held), key)).size() > width;
}

[[noreturn]] void ThrowTooLong(const std::string& what) {
    throw ELimitError(what + " ist länger, als die Schlüsseldatei es speichern kann.");
}

// What CheckFileLimits leaves to the writer: values that fit their counts but
// would come back different.
void CheckRoundTrip(const TSecretList& list, std::string_view key) {
    for (int i = 0; i < list.Count(); ++i) {
        const TSecret& secret = *list.Items(i);
        for (const AnsiString& line : secret.History) {
            if (line.find_first_of("\r\n") != AnsiString::npos)
                throw ELimitError("Eine Zeile der Passworthistorie des Schlüssels " +
                                  Quoted(secret.Description()) + " enthält einen Zeilenumbruch.");
        }
        bool lost = CutLosesText(secret.Held(TSecretField::URL), kUrlWidth, key);
        for (TSecretField field : {TSecretField::Description, TSecretField::Login, TSecretField::Password,
                                   TSecretField::Reference})
            lost = lost || CutLosesText(secret.Held(field), kTextWidth, key);
        if (lost)
            ThrowTooLong("Ein Feld des Schlüssels " + Quoted(secret.Description()));
    }
    for (int i = 0; i < list.TanLists().Count(); ++i) {
        const TTanList& tans = *list.TanLists().Items(i);
        if (CutLosesText(tans.HeldName(), kTextWidth, key))
            ThrowTooLong("Der Name der TAN-Liste " + Quoted(tans.Name()));
        const bool withBen = tans.Kind != 2;
        const auto tanLength = static_cast<std::size_t>(tans.TanLength);
        const auto benLength = static_cast<std::size_t>(tans.BenLength);
        for (int t = 0; t < tans.Count(); ++t) {
            const TTan& tan = *tans.Items(t);
            if (!withBen && !tan.Held(TTanField::Ben).empty() && !tan.Ben().empty())
                throw ELimitError("Die TAN-Liste " + Quoted(tans.Name()) +
                                  " enthält BENs, aber eine Liste indizierter TANs kann keine speichern.");
            if (CutLosesText(tan.Held(TTanField::Tan), tanLength, key) ||
                (withBen && CutLosesText(tan.Held(TTanField::Ben), benLength, key)) ||
                CutLosesText(tan.Held(TTanField::Currency), kCurrencyWidth, key) ||
                CutLosesText(tan.Held(TTanField::Description), kTextWidth, key))
                ThrowTooLong("Die TAN " + std::to_string(tan.Number()) + " der Liste " + Quoted(tans.Name()));
        }
    }
}

class TKeyFileWriter {
public:
    TKeyFileWriter(const TSecretList& list, TSecretMemoryStream& stream)
        : FList(list), FStream(stream), FMask(list.MasterKey()) {}

    void Write();

private:
    void Byte(unsigned value) { FStream.WriteText(ByteToText(static_cast<std::uint8_t>(value))); }
    void Word(std::size_t value) { FStream.WriteText(WordToText(static_cast<std::uint16_t>(value))); }
    void Scrambled(const AnsiString& plain) { FStream.WriteText(FMask(plain)); }
    void Counted(std::string_view held) {
        Scrambled(WordToText(static_cast<std::uint16_t>(held.size())));
        FStream.WriteText(held);
    }
    template <class TItem, class TField> void Held(const TItem& item, TField field, std::size_t width);
    void WriteKey(const TSecret& key);
    void WriteTanList(const TTanList& list);

    const TSecretList& FList;
    TSecretMemoryStream& FStream;
    TScrambleMask FMask;
};

void TKeyFileWriter::Write() {
    FStream.SetFormatVersion(kKeyFileVersion);
    FStream.WriteText(kSignature);
    Byte(kKeyFileVersion / 100);
    Byte(kKeyFileVersion % 100);
    Word(static_cast<std::size_t>(FList.Count()));
    Word(static_cast<std::size_t>(FList.TanLists().Count()));
    FStream.WriteText(FList.HeldMasterPassword());
    Byte(static_cast<unsigned>(FList.Categories().size()));
    for (const AnsiString& name : FList.Categories())
        Scrambled(FitText(name, kTextWidth));
    for (int i = 0; i < FList.Count(); ++i)
        WriteKey(*FList.Items(i));
    for (int i = 0; i < FList.TanLists().Count(); ++i)
        WriteTanList(*FList.TanLists().Items(i));
}

// A held value of the stored width goes out as it is; only the rare other one is
// refitted (which costs unscrambling the master key again).
template <class TItem, class TField>
void TKeyFileWriter::Held(const TItem& item, TField field, std::size_t width) {
    auto&& held = item.Held(field); // a view into a key's block, or a TAN's string
    if (held.size() == width)
        FStream.WriteText(held);
    else
        FStream.WriteText(item.HeldForFile(field));
}

void TKeyFileWriter::WriteKey(const TSecret& key) {
    for (TSecretField field :
         {TSecretField::Description, TSecretField::Login, TSecretField::Password, TSecretField::Reference})
        Held(key, field, kTextWidth);
    Counted(key.Held(TSecretField::Remarks));
    Held(key, TSecretField::URL, kUrlWidth);
    Byte(key.Category());
    Byte(key.Icon);
    Held(key, TSecretField::CreationDate, kDateWidth);
    Held(key, TSecretField::ExpirationDate, kDateWidth);
    Counted(FMask(key.HistoryText()));
}

void TKeyFileWriter::WriteTanList(const TTanList& list) {
    Scrambled(ByteToText(list.Kind == 0 && list.RecoveryCodes ? kRecoveryCodesKind : list.Kind));
    // The fourth header byte is the first index of an indexed list and the BEN length
    // of any other, exactly as the reader takes it: a list of kind 0 has BEN length 0
    // unless a file said otherwise, and then its BENs must follow as well.
    const int extra = list.Kind == 2 ? list.FirstIndex : list.BenLength;
    Scrambled(WordToText(static_cast<std::uint16_t>(list.Count())) +
              ByteToText(static_cast<std::uint8_t>(list.TanLength)) +
              ByteToText(static_cast<std::uint8_t>(extra)));
    FStream.WriteText(list.HeldName().size() == kTextWidth ? list.HeldName() : list.HeldNameForFile());
    const bool withBen = list.Kind != 2 && list.BenLength > 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TTan& tan = *list.Items(i);
        Held(tan, TTanField::Tan, static_cast<std::size_t>(list.TanLength));
        if (withBen)
            Held(tan, TTanField::Ben, static_cast<std::size_t>(list.BenLength));
        Held(tan, TTanField::Used, 1);
        Held(tan, TTanField::Date, kDateWidth);
        Held(tan, TTanField::Amount, 4);
        Held(tan, TTanField::Currency, kCurrencyWidth);
        Held(tan, TTanField::Description, kTextWidth);
    }
}

// The file of version 2.52 before its outer layer: signature, version, content.
std::string PlainKeyFileBytes(const TSecretList& list) {
    list.CheckFileLimits();
    CheckRoundTrip(list, list.MasterKey());
    TSecretMemoryStream stream(nullptr);
    TKeyFileWriter(list, stream).Write();
    return stream.TakeData();
}

// ---------------------------------------------------------------------------
// Files

// A file opened for reading, read as a stream; a read error raises EFileError.
class TFileReadStream : public TStream {
public:
    explicit TFileReadStream(const std::string& fileName) : FName(fileName) {
        FFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (FFd < 0)
            FailOpen(errno);
        struct stat st {};
        if (::fstat(FFd, &st) != 0) {
            const int error = errno;
            ::close(FFd);
            FailOpen(error);
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(FFd);
            FailOpen(EISDIR);
        }
        FRegular = S_ISREG(st.st_mode);
        FSize = FRegular ? static_cast<std::size_t>(st.st_size) : 0;
    }
    TFileReadStream(const TFileReadStream&) = delete;
    TFileReadStream& operator=(const TFileReadStream&) = delete;
    ~TFileReadStream() override { ::close(FFd); }

    bool Regular() const { return FRegular; }

    // Fewer bytes than asked only at the end of the file.
    std::size_t Read(void* buffer, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::read(FFd, static_cast<char*>(buffer) + done, count - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw EFileError(WithReason("Fehler beim Lesen der Datei \"" + FName + "\"", errno));
            }
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        FPosition += done;
        return done;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::size_t Position() const override { return FPosition; }
    void SetPosition(std::size_t position) override {
        if (::lseek(FFd, static_cast<off_t>(position), SEEK_SET) >= 0)
            FPosition = position;
    }
    // What the file held when it was opened; a file that shrinks meanwhile just ends early.
    std::size_t Size() const override { return std::max(FSize, FPosition); }

private:
    [[noreturn]] void FailOpen(int error) const {
        throw EFOpenError(WithReason("Die Datei \"" + FName + "\" kann nicht geöffnet werden", error));
    }

    std::string FName;
    int FFd = -1;
    bool FRegular = false;
    std::size_t FSize = 0;
    std::size_t FPosition = 0;
};

} // namespace

void EncryptKeyFileBody(std::string& bytes) {
    CryptBody(bytes, true);
}

void DecryptKeyFileBody(std::string& bytes) {
    CryptBody(bytes, false);
}

namespace {

// Every entry point ends here: the raw bytes of a file, from its first byte on.
TLoadResult LoadKeyFileFromStream(TSecretList& list, TStream& raw, const TLoadRequest& request) {
    list.Clear();
    TLoadResult result = lrDamaged;
    try {
        TSecretMemoryStream stream(&list);
        std::string prefix(kKeyFilePlainPrefix, '\0');
        prefix.resize(raw.Read(prefix.data(), prefix.size()));
        stream.WriteText(prefix);
        stream.SetPosition(0);
        result = TKeyFileReader(list, stream, raw, request).Read();
    } catch (...) {
        list.Clear();
        throw;
    }
    // A load that failed leaves nothing behind, not even a master password.
    if (result != lrLoaded || request.HeaderOnly)
        list.Clear();
    list.SetModified(false);
    return result;
}

TLoadResult LoadKeyFile(TSecretList& list, const std::string& fileName, TLoadRequest request) {
    list.Clear();
    try {
        TFileReadStream file(fileName);
        request.SizeKnown = file.Regular();
        return LoadKeyFileFromStream(list, file, request);
    } catch (...) {
        list.Clear();
        throw;
    }
}

} // namespace

int LoadKeyFileFromBytes(TSecretList& list, std::string bytes) {
    TMemoryStream raw(std::move(bytes));
    return LoadKeyFileFromStream(list, raw, {});
}

TLoadResult LoadKeyFileFromBytes(TSecretList& list, std::string bytes, const AnsiString& password) {
    TMemoryStream raw(std::move(bytes));
    TLoadRequest request;
    request.Password = password;
    return LoadKeyFileFromStream(list, raw, request);
}

std::string SaveKeyFileToBytes(const TSecretList& list) {
    std::string bytes = PlainKeyFileBytes(list);
    EncryptKeyFileBody(bytes);
    return bytes;
}

std::string SaveSealedKeyFileToBytes(const TSecretList& list, const TSealKey& key) {
    std::string bytes = PlainKeyFileBytes(list);
    std::string sealed = SealContent(std::string_view(bytes).substr(kKeyFilePlainPrefix), key);
    Wipe(bytes);
    return sealed;
}

TLoadResult TSecretList::LoadFromFile(const std::string& fileName) {
    return LoadKeyFile(*this, fileName, {});
}

TLoadResult TSecretList::LoadFromFile(const std::string& fileName, std::string_view password) {
    TLoadRequest request;
    request.Password = password;
    return LoadKeyFile(*this, fileName, request);
}

TKeyFileProbe ProbeKeyFile(const std::string& fileName) {
    TSecretList list;
    TKeyFileProbe probe;
    TLoadRequest request;
    request.HeaderOnly = true;
    request.Version = &probe.Version;
    probe.Result = LoadKeyFile(list, fileName, request);
    return probe;
}

void TSecretList::SaveToFile(const std::string& fileName) {
    SaveToFile(fileName, TKeyFileFormat::Classic);
}

void TSecretList::SaveToFile(const std::string& fileName, TKeyFileFormat format) {
    SaveToFile(fileName, format, TAtomicWrite{});
}

int TSecretList::SaveToFile(const std::string& fileName, TKeyFileFormat format, const TAtomicWrite& how) {
    std::unique_ptr<TSealKey> newKey;
    std::string bytes;
    if (format == TKeyFileFormat::Sealed) {
        // The kept key serves as long as the master password stays; a new one gets a new salt.
        if (!FSealKey || !(FSealKey->Cost() == SealCostForNewKeys())) {
            newKey = TSealKey::Derive(MasterKey(), SealCostForNewKeys());
        }
        bytes = SaveSealedKeyFileToBytes(*this, newKey ? *newKey : *FSealKey);
    } else {
        bytes = SaveKeyFileToBytes(*this);
    }
    const int lock = WriteFileAtomically(fileName, bytes, how);
    if (newKey)
        FSealKey = std::move(newKey);
    FFileFormat = format;
    // The names are now what the file holds: at most 40 characters, no trailing blanks.
    for (AnsiString& name : Categories())
        name = TrimTrailingBlanks(FitText(name, kTextWidth));
    SetModified(false);
    return lock;
}
