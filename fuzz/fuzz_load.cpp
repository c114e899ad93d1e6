// Fuzzes the key file reader, and checks that whatever it reads the writer gives
// back unchanged.
//
// The first input byte chooses the layer. Even: the rest is the file as it stands;
// since everything after the first five bytes of a current file is ciphertext,
// this mostly reaches the header. Odd: the rest is the content behind the
// signature of one of the format versions (chosen by the other bits), encrypted
// with the file passphrase here when that version is encrypted, so that the
// record parser sees the fuzzer's bytes. One more choice seals the content with
// a fixed cheap key instead (its master password field set to that key's
// password, so the parser goes on past it), and a whole file that names the
// sealed version gets the same cheap cost written into its header, so the
// sealed framing is fuzzed without paying for a real key derivation.
#include "describe.h"
#include "tr_class.h"
#include "tr_class_file.h"
#include "tr_config.h"
#include "tr_errors.h"
#include "tr_sealed.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::uint16_t kVersions[] = {100, 105, 110, 111, 120, 150, 199, 200,
                                       205, 210, 249, 250, 251, 252, 253, 300};
constexpr TSealCost kCheap{1, 8};
const AnsiString kPassword = "fuzz";

const TSealKey& CheapKey() {
    static const std::uint8_t salt[kSealSaltSize] = {};
    static const std::unique_ptr<TSealKey> key = TSealKey::Derive(kPassword, kCheap, salt);
    return *key;
}

// The sealed version's content behind a valid header of the cheap key.
std::string Sealed(std::string content) {
    const AnsiString field = ScrambleText(FitText(kPassword, 40), FieldKey());
    if (content.size() >= 4 + field.size())
        content.replace(4, field.size(), field);
    return SealContent(content, CheapKey());
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_load: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (mode & 1) {
        const std::uint16_t version = kVersions[(mode >> 1) % std::size(kVersions)];
        if (version == kSealedVersion) {
            bytes = Sealed(bytes);
        } else {
            bytes = std::string("TRS") + static_cast<char>(version / 100) + static_cast<char>(version % 100) +
                    bytes;
            if (version >= kFirstEncryptedVersion)
                EncryptKeyFileBody(bytes);
        }
    }
    const bool sealed = bytes.compare(0, 5, std::string("TRS\x03\x00", 5)) == 0;
    if (sealed && !(mode & 1) && bytes.size() >= kSealedHeaderSize)
        bytes.replace(6, 8, std::string("\x01\0\0\0\x08\0\0\0", 8));

    // Older files load without the password, so the whole body is parsed.
    TSecretList list;
    const int result = sealed ? LoadKeyFileFromBytes(list, bytes, kPassword) : LoadKeyFileFromBytes(list, bytes);
    if (result < 0 || result > lrWrongPasswordOrDamaged || result == lrNeedsPassword ||
        (!sealed && result > lrNewerVersion))
        Fail("unknown result");
    if (list.Modified())
        Fail("modified after loading");
    if (result != 0) {
        if (list.Count() != 0 || list.TanLists().Count() != 0 || !list.Categories().empty())
            Fail("a failed load must leave the collection empty");
        return 0;
    }
    if (sealed && list.MasterPassword() != kPassword)
        Fail("loaded with another password");
    const std::string read = keyfile::Describe(list);

    if (sealed != (list.FileFormat() == TKeyFileFormat::Sealed))
        Fail("wrong format remembered");
    std::string saved;
    try {
        saved = sealed ? SaveSealedKeyFileToBytes(list, *list.SealKey()) : SaveKeyFileToBytes(list);
    } catch (const ELimitError&) {
        return 0; // refused with a message: nothing is written
    }
    TSecretList again;
    if ((sealed ? LoadKeyFileFromBytes(again, saved, kPassword) : LoadKeyFileFromBytes(again, saved)) != lrLoaded)
        Fail("a saved file does not load");
    if (again.LoadedIncomplete())
        Fail("a saved file reads as cut short");
    if (keyfile::Describe(again) != read)
        Fail("a saved file reads back differently");
    return 0;
}
