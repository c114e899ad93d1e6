// Fuzzes the key file reader, and checks that whatever it reads the writer gives
// back unchanged.
//
// The first input byte chooses the layer. Even: the rest is the file as it stands;
// since everything after the first five bytes of a current file is ciphertext,
// this mostly reaches the header. Odd: the rest is the content behind the
// signature of one of the format versions (chosen by the other bits), encrypted
// with the file passphrase here when that version is encrypted, so that the
// record parser sees the fuzzer's bytes.
#include "describe.h"
#include "tr_class.h"
#include "tr_class_file.h"
#include "tr_errors.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::uint16_t kVersions[] = {100, 105, 110, 111, 120, 150, 199, 200,
                                       205, 210, 249, 250, 251, 252, 253};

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
        bytes =
            std::string("TRS") + static_cast<char>(version / 100) + static_cast<char>(version % 100) + bytes;
        if (version >= kFirstEncryptedVersion)
            EncryptKeyFileBody(bytes);
    }

    TSecretList list;
    const int result = LoadKeyFileFromBytes(list, bytes);
    if (result < 0 || result > 2)
        Fail("unknown result");
    if (list.Modified())
        Fail("modified after loading");
    if (result != 0) {
        if (list.Count() != 0 || list.TanLists().Count() != 0 || !list.Categories().empty())
            Fail("results 1 and 2 must leave the collection empty");
        return 0;
    }
    const std::string read = keyfile::Describe(list);

    std::string saved;
    try {
        saved = SaveKeyFileToBytes(list);
    } catch (const ELimitError&) {
        return 0; // refused with a message: nothing is written
    }
    TSecretList again;
    if (LoadKeyFileFromBytes(again, saved) != 0)
        Fail("a saved file does not load");
    if (keyfile::Describe(again) != read)
        Fail("a saved file reads back differently");
    return 0;
}
