// Block ciphers and their modes. A block cipher starts in cmCBC. Every mode
// treats a final partial block the same way: CV = E(CV), and the remaining
// bytes are XORed with the first bytes of the new CV (for CTR: with E(CV),
// then the counter steps). The data of one call thus ends the message; the
// next call continues from the CV that the partial block left.
#pragma once

#include "dcp_cipher.h"

#include <cstdint>

enum TDCP_ciphermode { cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR };

class TDCP_blockcipher : public TDCP_cipher {
public:
    // In bits.
    static int GetBlockSize() { return -1; }
    virtual int BlockSize() const { return GetBlockSize(); }

    TDCP_ciphermode CipherMode() const { return FCipherMode; }
    void SetCipherMode(TDCP_ciphermode mode) { FCipherMode = mode; }

    // Dispatch on CipherMode.
    void EncryptData(const void* in, void* out, std::size_t size) override;
    void DecryptData(const void* in, void* out, std::size_t size) override;

    // BlockSize / 8 bytes each.
    virtual void SetIV(const void* value) = 0;
    virtual void GetIV(void* value) const = 0;
    // One block, no chaining.
    virtual void EncryptBlock(const void* in, void* out) = 0;
    virtual void DecryptBlock(const void* in, void* out) = 0;

    virtual void EncryptCBC(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptCBC(const void* in, void* out, std::size_t size) = 0;
    virtual void EncryptCFB8bit(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptCFB8bit(const void* in, void* out, std::size_t size) = 0;
    virtual void EncryptCFBblock(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptCFBblock(const void* in, void* out, std::size_t size) = 0;
    virtual void EncryptOFB(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptOFB(const void* in, void* out, std::size_t size) = 0;
    virtual void EncryptCTR(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptCTR(const void* in, void* out, std::size_t size) = 0;

protected:
    // Builds the key schedule from sizeBits / 8 key bytes.
    virtual void ExpandKey(const void* key, int sizeBits) = 0;

    TDCP_ciphermode FCipherMode = cmCBC;
};

class TDCP_blockcipher128 : public TDCP_blockcipher {
public:
    static constexpr std::size_t kBlockBytes = 16;

    ~TDCP_blockcipher128() override;

    static int GetBlockSize() { return 128; }
    int BlockSize() const override { return GetBlockSize(); }

    // After the size check: ExpandKey, IV = the given 16 bytes or, without
    // one, the zero block encrypted once with the new key; then RestartChain.
    void SetKey(const void* key, int sizeBits, const void* iv = nullptr) override;
    // IV and CV become bytes of 255.
    void Wipe() override;
    // CV = IV.
    void RestartChain() override;
    void SetIV(const void* value) override;
    void GetIV(void* value) const override;

    void EncryptCBC(const void* in, void* out, std::size_t size) override;
    void DecryptCBC(const void* in, void* out, std::size_t size) override;
    void EncryptCFB8bit(const void* in, void* out, std::size_t size) override;
    void DecryptCFB8bit(const void* in, void* out, std::size_t size) override;
    void EncryptCFBblock(const void* in, void* out, std::size_t size) override;
    void DecryptCFBblock(const void* in, void* out, std::size_t size) override;
    void EncryptOFB(const void* in, void* out, std::size_t size) override;
    void DecryptOFB(const void* in, void* out, std::size_t size) override;
    void EncryptCTR(const void* in, void* out, std::size_t size) override;
    void DecryptCTR(const void* in, void* out, std::size_t size) override;

protected:
    // Raises EDCP_blockcipher "Cipher not initialized".
    void CheckInitialized() const;
    // CBC over whole blocks, CV carried in and out. A cipher with a faster
    // bulk path replaces these; in and out are the same buffer or disjoint.
    virtual void EncryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
    virtual void DecryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);

    std::uint8_t FIV[kBlockBytes] = {};
    std::uint8_t FCV[kBlockBytes] = {};

private:
    // The partial-block rule shared by all modes.
    void XorTailWithNextCV(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
};
