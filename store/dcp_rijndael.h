// Rijndael with 128-bit blocks and 128, 192 or 256-bit keys (AES, FIPS-197).
// Key sizes between those are zero-padded up to the next one. The block
// function and CBC run in libcrypto.
#pragma once

#include "dcp_blockcipher.h"

struct evp_cipher_ctx_st;

class TDCP_rijndael : public TDCP_blockcipher128 {
public:
    TDCP_rijndael();
    ~TDCP_rijndael() override;

    static int GetId() { return 9; }
    static AnsiString GetAlgorithm() { return "Rijndael"; }
    static int GetMaxKeySize() { return 256; }
    // Checks the FIPS-197 example vectors for all three key lengths.
    static bool SelfTest();

    int Id() const override { return GetId(); }
    AnsiString Algorithm() const override { return GetAlgorithm(); }
    int MaxKeySize() const override { return GetMaxKeySize(); }

    // 10, 12 or 14 while keyed, 0 otherwise.
    int Rounds() const { return FRounds; }

    // Rounds 0, key schedule cleared, then IV and CV as the base class wipes them.
    void Wipe() override;
    void EncryptBlock(const void* in, void* out) override;
    void DecryptBlock(const void* in, void* out) override;

protected:
    void ExpandKey(const void* key, int sizeBits) override;
    void EncryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void DecryptCBCBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;

private:
    void ClearSchedule();
    struct TChainedContext {
        evp_cipher_ctx_st* Context = nullptr;
        // The chaining value libcrypto holds in Context, when Valid.
        std::uint8_t Chain[16] = {};
        bool Valid = false;
    };
    void SyncChain(TChainedContext& chained);
    void RunChained(TChainedContext& chained, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                    const std::uint8_t* lastCipherBlock);

    int FRounds = 0;
    // The key zero-padded to 16, 24 or 32 bytes; libcrypto's contexts hold
    // the round keys derived from it.
    std::uint8_t FKey[32] = {};
    evp_cipher_ctx_st* FEncryptBlockContext;
    evp_cipher_ctx_st* FDecryptBlockContext;
    TChainedContext FEncryptCBC;
    TChainedContext FDecryptCBC;
};
