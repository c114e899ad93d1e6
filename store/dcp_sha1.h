// SHA-1 (FIPS 180-1). The compression function is libcrypto's.
#pragma once

#include "dcp_hash.h"

struct evp_md_ctx_st;

// Owns one libcrypto digest context and cannot be copied; Start must come before Feed and Finish.
class TDCP_sha1 : public TDCP_hash {
public:
    TDCP_sha1();
    ~TDCP_sha1() override;

    static int GetId() { return 2; }
    static AnsiString GetAlgorithm() { return "SHA1"; }
    static int GetHashSize() { return 160; }
    // Checks the FIPS 180-1 sample digests.
    static bool SelfTest();

    int Id() const override { return GetId(); }
    AnsiString Algorithm() const override { return GetAlgorithm(); }
    int HashSize() const override { return GetHashSize(); }

    void Start() override;
    void Finish(void* digest) override;
    void Wipe() override;
    void Feed(const void* data, std::size_t size) override;

private:
    void CheckStarted() const;

    // Allocated by the constructor, reset by Wipe and freed only by the destructor.
    evp_md_ctx_st* FContext;
};
