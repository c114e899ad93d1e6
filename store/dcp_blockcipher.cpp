/*
 * Implements the mode layer shared by 16-byte block ciphers: EncryptData and DecryptData dispatch
 * on FCipherMode to one method per mode, and each mode runs the subclass's EncryptBlock or
 * DecryptBlock over the chaining value FCV. SetKey expands the key, sets FIV and copies it into
 * FCV through RestartChain. Every mode call then advances FCV, so consecutive calls continue one
 * stream until RestartChain or SetIV resets it. Each mode method checks initialisation first, and
 * a final partial block goes through XorTailWithNextCV. Wipe and the destructor overwrite FIV and
 * FCV with 0xFF.
 */
#include "dcp_blockcipher.h"

#include "dcp_wipe.h"
#include "tr_errors.h"

#include <cstring>

namespace {

constexpr std::size_t kBlock = TDCP_blockcipher128::kBlockBytes;

inline const std::uint8_t* Bytes(const void* p) {
    return static_cast<const std::uint8_t*>(p);
}
inline std::uint8_t* Bytes(void* p) {
    return static_cast<std::uint8_t*>(p);
}

// out may be the same buffer as a or b, because each byte is read before the byte at the same
// index is written.
inline void XorBlock(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out) {
    for (std::size_t i = 0; i < kBlock; ++i)
        out[i] = a[i] ^ b[i];
}

// The counter is the whole block, most significant byte first.
inline void IncrementCounter(std::uint8_t* counter) {
    // Walks from the last byte and stops at the first byte that does not wrap: …00 FF becomes …01
    // 00, and all FF bytes wrap to all zeros.
    for (std::size_t i = kBlock; i-- > 0;)
        if (++counter[i] != 0)
            break;
}

} // namespace

void TDCP_blockcipher::EncryptData(const void* in, void* out, std::size_t size) {
    switch (FCipherMode) {
    case cmCBC:
        return EncryptCBC(in, out, size);
    case cmCFB8bit:
        return EncryptCFB8bit(in, out, size);
    case cmCFBblock:
        return EncryptCFBblock(in, out, size);
    case cmOFB:
        return EncryptOFB(in, out, size);
    case cmCTR:
        return EncryptCTR(in, out, size);
    }
}

void TDCP_blockcipher::DecryptData(const void* in, void* out, std::size_t size) {
    switch (FCipherMode) {
    case cmCBC:
        return DecryptCBC(in, out, size);
    case cmCFB8bit:
        return DecryptCFB8bit(in, out, size);
    case cmCFBblock:
        return DecryptCFBblock(in, out, size);
    case cmOFB:
        return DecryptOFB(in, out, size);
    case cmCTR:
        return DecryptCTR(in, out, size);
    }
}

TDCP_blockcipher128::~TDCP_blockcipher128() {
    DCPFillSecure(FIV, sizeof FIV, 0xFF);
    DCPFillSecure(FCV, sizeof FCV, 0xFF);
}

void TDCP_blockcipher128::CheckInitialized() const {
    if (!FInitialized)
        throw EDCP_blockcipher("Cipher not initialized");
}

// ExpandKey must come before the zero-block encryption, which needs the new schedule. RestartChain
// checks FInitialized, so this order relies on the base call having set it.
void TDCP_blockcipher128::SetKey(const void* key, int sizeBits, const void* iv) {
    TDCP_cipher::SetKey(key, sizeBits, iv);
    ExpandKey(key, sizeBits);
    if (iv != nullptr) {
        std::memcpy(FIV, iv, kBlock);
    } else {
        std::memset(FIV, 0, kBlock);
        EncryptBlock(FIV, FIV);
    }
    RestartChain();
}

// The block state is cleared before the base Wipe runs.
void TDCP_blockcipher128::Wipe() {
    DCPFillSecure(FIV, sizeof FIV, 0xFF);
    DCPFillSecure(FCV, sizeof FCV, 0xFF);
    TDCP_blockcipher::Wipe();
}

void TDCP_blockcipher128::RestartChain() {
    CheckInitialized();
    std::memcpy(FCV, FIV, kBlock);
}

// Resetting the chain discards the current CV, so a new IV always starts a new stream.
void TDCP_blockcipher128::SetIV(const void* value) {
    CheckInitialized();
    std::memcpy(FIV, value, kBlock);
    RestartChain();
}

void TDCP_blockcipher128::GetIV(void* value) const {
    CheckInitialized();
    std::memcpy(value, FIV, kBlock);
}

// size is below 16. FCV keeps the value E(CV), so the next call chains from it. Encrypt and
// decrypt use the same step, so the tail is symmetric. With 20 bytes in CBC, one block is chained
// and the 4 remaining bytes are XORed with E(first ciphertext block).
void TDCP_blockcipher128::XorTailWithNextCV(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    EncryptBlock(FCV, FCV);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = in[i] ^ FCV[i];
}

// FCV = E(P xor CV) is both the ciphertext and the next CV. Copying it out after encryption keeps
// in == out working.
void TDCP_blockcipher128::EncryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    for (std::size_t b = 0; b < blocks; ++b, in += kBlock, out += kBlock) {
        XorBlock(in, FCV, FCV);
        EncryptBlock(FCV, FCV);
        std::memcpy(out, FCV, kBlock);
    }
}

void TDCP_blockcipher128::DecryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    std::uint8_t cipherText[kBlock];
    for (std::size_t b = 0; b < blocks; ++b, in += kBlock, out += kBlock) {
        // The ciphertext is saved first because out may equal in, and it is still needed as the
        // next CV.
        std::memcpy(cipherText, in, kBlock);
        DecryptBlock(cipherText, out);
        XorBlock(out, FCV, out);
        std::memcpy(FCV, cipherText, kBlock);
    }
}

void TDCP_blockcipher128::EncryptCBC(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    const std::size_t blocks = size / kBlock;
    EncryptCBCBlocks(Bytes(in), Bytes(out), blocks);
    if (size % kBlock != 0)
        XorTailWithNextCV(Bytes(in) + blocks * kBlock, Bytes(out) + blocks * kBlock, size % kBlock);
}

void TDCP_blockcipher128::DecryptCBC(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    const std::size_t blocks = size / kBlock;
    DecryptCBCBlocks(Bytes(in), Bytes(out), blocks);
    // The tail is a key stream from E(CV) on both sides.
    if (size % kBlock != 0)
        XorTailWithNextCV(Bytes(in) + blocks * kBlock, Bytes(out) + blocks * kBlock, size % kBlock);
}

void TDCP_blockcipher128::EncryptCFB8bit(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    std::uint8_t keyStream[kBlock];
    // One block encryption per byte. The register shifts left by one byte and takes the new
    // ciphertext byte at its end.
    for (std::size_t i = 0; i < size; ++i) {
        EncryptBlock(FCV, keyStream);
        const std::uint8_t c = Bytes(in)[i] ^ keyStream[0];
        std::memmove(FCV, FCV + 1, kBlock - 1);
        FCV[kBlock - 1] = c;
        Bytes(out)[i] = c;
    }
    DCPFillSecure(keyStream, sizeof keyStream, 0);
}

void TDCP_blockcipher128::DecryptCFB8bit(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    std::uint8_t keyStream[kBlock];
    for (std::size_t i = 0; i < size; ++i) {
        EncryptBlock(FCV, keyStream);
        // Decryption shifts in the input byte, which is the ciphertext, so both sides keep the
        // same register.
        const std::uint8_t c = Bytes(in)[i];
        std::memmove(FCV, FCV + 1, kBlock - 1);
        FCV[kBlock - 1] = c;
        Bytes(out)[i] = c ^ keyStream[0];
    }
    DCPFillSecure(keyStream, sizeof keyStream, 0);
}

void TDCP_blockcipher128::EncryptCFBblock(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    const std::size_t blocks = size / kBlock;
    const std::uint8_t* p = Bytes(in);
    std::uint8_t* c = Bytes(out);
    for (std::size_t b = 0; b < blocks; ++b, p += kBlock, c += kBlock) {
        // CV = E(CV) xor P, which is also the ciphertext block.
        EncryptBlock(FCV, FCV);
        XorBlock(p, FCV, FCV);
        std::memcpy(c, FCV, kBlock);
    }
    if (size % kBlock != 0)
        XorTailWithNextCV(p, c, size % kBlock);
}

void TDCP_blockcipher128::DecryptCFBblock(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    const std::size_t blocks = size / kBlock;
    const std::uint8_t* c = Bytes(in);
    std::uint8_t* p = Bytes(out);
    std::uint8_t cipherText[kBlock];
    for (std::size_t b = 0; b < blocks; ++b, c += kBlock, p += kBlock) {
        // p may alias c, so the ciphertext is kept for the next CV.
        std::memcpy(cipherText, c, kBlock);
        EncryptBlock(FCV, FCV);
        XorBlock(cipherText, FCV, p);
        std::memcpy(FCV, cipherText, kBlock);
    }
    if (size % kBlock != 0)
        XorTailWithNextCV(c, p, size % kBlock);
}

void TDCP_blockcipher128::EncryptOFB(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    const std::size_t blocks = size / kBlock;
    const std::uint8_t* src = Bytes(in);
    std::uint8_t* dst = Bytes(out);
    for (std::size_t b = 0; b < blocks; ++b, src += kBlock, dst += kBlock) {
        // The key stream depends only on CV and never on the data, so decryption is the same
        // operation.
        EncryptBlock(FCV, FCV);
        XorBlock(src, FCV, dst);
    }
    if (size % kBlock != 0)
        XorTailWithNextCV(src, dst, size % kBlock);
}

void TDCP_blockcipher128::DecryptOFB(const void* in, void* out, std::size_t size) {
    EncryptOFB(in, out, size);
}

void TDCP_blockcipher128::EncryptCTR(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    const std::uint8_t* src = Bytes(in);
    std::uint8_t* dst = Bytes(out);
    std::uint8_t keyStream[kBlock];
    // The final short pass uses only n key-stream bytes, yet the counter still steps: 20 bytes
    // make two passes (16, then 4) and advance the counter twice.
    for (std::size_t done = 0; done < size; done += kBlock, src += kBlock, dst += kBlock) {
        EncryptBlock(FCV, keyStream);
        IncrementCounter(FCV);
        const std::size_t n = size - done < kBlock ? size - done : kBlock;
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = src[i] ^ keyStream[i];
    }
    DCPFillSecure(keyStream, sizeof keyStream, 0);
}

void TDCP_blockcipher128::DecryptCTR(const void* in, void* out, std::size_t size) {
    // XORing with the same counter key stream undoes the encryption.
    EncryptCTR(in, out, size);
}
