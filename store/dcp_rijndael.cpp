/*
 * Runs Rijndael through libcrypto's AES. Two ECB contexts serve single blocks, two CBC contexts
 * serve runs of whole blocks, and ExpandKey keys all four from the zero-padded key. The CBC paths
 * keep libcrypto's chaining value in step with the base class's FCV: each TChainedContext records
 * the IV its context holds, SyncChain reloads it only when FCV differs, and RunChained stores the
 * run's last cipher block as the new FCV. Wipe resets every context and clears the key and the
 * chain records.
 */
#include "dcp_rijndael.h"

#include "dcp_wipe.h"
#include "tr_errors.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kBlock = TDCP_blockcipher128::kBlockBytes;

EVP_CIPHER_CTX* NewContext() {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (context == nullptr)
        throw std::bad_alloc();
    return context;
}

// Padding is off so whole blocks come out as they went in; the IV is left null here and set by
// SyncChain before the first chained run.
void InitContext(EVP_CIPHER_CTX* context, const EVP_CIPHER* cipher, const std::uint8_t* key, bool encrypt) {
    if (EVP_CipherInit_ex(context, cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context, 0) != 1)
        throw EDCP_blockcipher("Rijndael is not available");
}

// libcrypto counts in int; larger data goes in whole-block pieces.
constexpr std::size_t kMaxRun = std::size_t{1} << 30;

// Pieces are at most 2^30 bytes, a multiple of the block, so each count fits an int; 3 GiB runs as
// three pieces. Output of anything but exactly the bytes put in, as after a partial block, counts
// as a failure.
void Run(EVP_CIPHER_CTX* context, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const int piece = static_cast<int>(std::min(size - done, kMaxRun));
        int written = 0;
        if (EVP_CipherUpdate(context, out + done, &written, in + done, piece) != 1 || written != piece)
            throw EDCP_blockcipher("Rijndael failed");
        done += static_cast<std::size_t>(piece);
    }
}

} // namespace

// Handing libcrypto a new IV costs almost a tenth of decrypting an 8192-byte
// chunk, so it only happens when CV moved other than through this context
// (RestartChain, SetIV, a partial block, another mode, the other direction).
void TDCP_rijndael::SyncChain(TChainedContext& chained) {
    if (chained.Valid && std::memcmp(chained.Chain, FCV, kBlock) == 0)
        return;
    // A null cipher and key with direction -1 keep the context's key schedule and direction and
    // replace only the IV with FCV.
    if (EVP_CipherInit_ex(chained.Context, nullptr, nullptr, nullptr, FCV, -1) != 1)
        throw EDCP_blockcipher("Rijndael failed");
    std::memcpy(chained.Chain, FCV, kBlock);
    chained.Valid = true;
}

void TDCP_rijndael::RunChained(TChainedContext& chained, const std::uint8_t* in, std::uint8_t* out,
                               std::size_t blocks, const std::uint8_t* lastCipherBlock) {
    SyncChain(chained);
    // Marked stale while running, so a throw from Run leaves the record invalid and the next
    // SyncChain reloads the IV.
    chained.Valid = false;
    Run(chained.Context, in, out, blocks * kBlock);
    // After the run libcrypto holds the last cipher block as its IV, so FCV and the record both
    // take that value and the next run needs no sync.
    std::memcpy(FCV, lastCipherBlock, kBlock);
    std::memcpy(chained.Chain, FCV, kBlock);
    chained.Valid = true;
}

TDCP_rijndael::TDCP_rijndael() {
    FEncryptBlockContext = NewContext();
    // Only the first allocation throws on its own; the other three are checked together, and
    // freeing a null context does nothing.
    FDecryptBlockContext = EVP_CIPHER_CTX_new();
    FEncryptCBC.Context = EVP_CIPHER_CTX_new();
    FDecryptCBC.Context = EVP_CIPHER_CTX_new();
    if (!FDecryptBlockContext || !FEncryptCBC.Context || !FDecryptCBC.Context) {
        EVP_CIPHER_CTX_free(FEncryptBlockContext);
        EVP_CIPHER_CTX_free(FDecryptBlockContext);
        EVP_CIPHER_CTX_free(FEncryptCBC.Context);
        EVP_CIPHER_CTX_free(FDecryptCBC.Context);
        throw std::bad_alloc();
    }
}

TDCP_rijndael::~TDCP_rijndael() {
    if (FInitialized)
        Wipe();
    // Freeing a context cleanses its round keys.
    EVP_CIPHER_CTX_free(FEncryptBlockContext);
    EVP_CIPHER_CTX_free(FDecryptBlockContext);
    EVP_CIPHER_CTX_free(FEncryptCBC.Context);
    EVP_CIPHER_CTX_free(FDecryptCBC.Context);
}

void TDCP_rijndael::ClearSchedule() {
    FRounds = 0;
    for (TChainedContext* chained : {&FEncryptCBC, &FDecryptCBC}) {
        chained->Valid = false;
        DCPFillSecure(chained->Chain, kBlock, 0);
    }
    DCPFillSecure(FKey, sizeof FKey, 0);
    // Reset contexts hold no cipher or key, so ExpandKey must key them again before any block is
    // processed.
    EVP_CIPHER_CTX_reset(FEncryptBlockContext);
    EVP_CIPHER_CTX_reset(FDecryptBlockContext);
    EVP_CIPHER_CTX_reset(FEncryptCBC.Context);
    EVP_CIPHER_CTX_reset(FDecryptCBC.Context);
}

void TDCP_rijndael::Wipe() {
    ClearSchedule();
    TDCP_blockcipher128::Wipe();
}

void TDCP_rijndael::ExpandKey(const void* key, int sizeBits) {
    const std::size_t keyBytes = static_cast<std::size_t>(sizeBits) / 8;
    // Zeroing first keeps a shorter key from inheriting bytes of a longer previous one; 160 bits,
    // for example, gives 20 key bytes plus 4 zeros and selects AES-192.
    std::memset(FKey, 0, sizeof FKey);
    std::memcpy(FKey, key, keyBytes);
    FEncryptCBC.Valid = false;
    FDecryptCBC.Valid = false;
    const EVP_CIPHER* ecb;
    const EVP_CIPHER* cbc;
    if (keyBytes <= 16) {
        FRounds = 10;
        ecb = EVP_aes_128_ecb();
        cbc = EVP_aes_128_cbc();
    } else if (keyBytes <= 24) {
        FRounds = 12;
        ecb = EVP_aes_192_ecb();
        cbc = EVP_aes_192_cbc();
    } else {
        FRounds = 14;
        ecb = EVP_aes_256_ecb();
        cbc = EVP_aes_256_cbc();
    }
    try {
        InitContext(FEncryptBlockContext, ecb, FKey, true);
        InitContext(FDecryptBlockContext, ecb, FKey, false);
        InitContext(FEncryptCBC.Context, cbc, FKey, true);
        InitContext(FDecryptCBC.Context, cbc, FKey, false);
    } catch (...) {
        Wipe();
        throw;
    }
}

void TDCP_rijndael::EncryptBlock(const void* in, void* out) {
    CheckInitialized();
    Run(FEncryptBlockContext, static_cast<const std::uint8_t*>(in), static_cast<std::uint8_t*>(out), kBlock);
}

void TDCP_rijndael::DecryptBlock(const void* in, void* out) {
    CheckInitialized();
    Run(FDecryptBlockContext, static_cast<const std::uint8_t*>(in), static_cast<std::uint8_t*>(out), kBlock);
}

void TDCP_rijndael::EncryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    // Zero blocks leave FCV untouched; otherwise the new CV is the last output block, read from
    // out after the run.
    if (blocks > 0)
        RunChained(FEncryptCBC, in, out, blocks, out + (blocks - 1) * kBlock);
}

void TDCP_rijndael::DecryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    if (blocks == 0)
        return;
    // Decrypting in place overwrites the last cipher block, which is the next CV.
    std::uint8_t nextCV[kBlock];
    std::memcpy(nextCV, in + (blocks - 1) * kBlock, kBlock);
    RunChained(FDecryptCBC, in, out, blocks, nextCV);
}

bool TDCP_rijndael::SelfTest() {
    struct TVector {
        int KeyBits;
        std::array<std::uint8_t, 16> CipherText;
    };
    // FIPS-197 appendix C: key 00 01 02 ..., plain text 00 11 22 ... ff.
    static const TVector kVectors[] = {
        {128,
         {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a}},
        {192,
         {0xdd, 0xa9, 0x7c, 0xa4, 0x86, 0x4c, 0xdf, 0xe0, 0x6e, 0xaf, 0x70, 0xa0, 0xec, 0x0d, 0x71, 0x91}},
        {256,
         {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89}},
    };
    std::array<std::uint8_t, 32> key;
    std::array<std::uint8_t, 16> plainText;
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < plainText.size(); ++i)
        plainText[i] = static_cast<std::uint8_t>(i * 0x11);
    try {
        TDCP_rijndael cipher;
        // One object is rekeyed for each size; the key bytes run 0 to 31 and each length uses its
        // first KeyBits/8. Each vector is encrypted, compared, then decrypted back to the plain
        // text.
        for (const TVector& vector : kVectors) {
            std::array<std::uint8_t, 16> block;
            cipher.SetKey(key.data(), vector.KeyBits);
            cipher.EncryptBlock(plainText.data(), block.data());
            if (block != vector.CipherText)
                return false;
            cipher.DecryptBlock(block.data(), block.data());
            if (block != plainText)
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
