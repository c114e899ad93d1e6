// Base of the ciphers. Class-level values are static members (GetId,
// GetAlgorithm, GetMaxKeySize, SelfTest); the virtual Id/Algorithm/MaxKeySize
// give the same values through an object.
#pragma once

#include "dcp_hash.h"
#include "tr_codepage.h"

#include <cstddef>
#include <cstdint>

class TStream;

class TDCP_cipher {
public:
    TDCP_cipher() = default;
    virtual ~TDCP_cipher() = default;
    TDCP_cipher(const TDCP_cipher&) = delete;
    TDCP_cipher& operator=(const TDCP_cipher&) = delete;

    static int GetId() { return -1; }
    static AnsiString GetAlgorithm() { return {}; }
    // In bits.
    static int GetMaxKeySize() { return -1; }
    static bool SelfTest() { return false; }

    virtual int Id() const { return GetId(); }
    virtual AnsiString Algorithm() const { return GetAlgorithm(); }
    virtual int MaxKeySize() const { return GetMaxKeySize(); }

    bool Initialized() const { return FInitialized; }

    // Wipes a keyed cipher, checks the size (bits: > 0, a multiple of 4, at
    // most MaxKeySize) and marks the cipher keyed. Subclasses build the key
    // schedule on top. iv may be null.
    virtual void SetKey(const void* key, int sizeBits, const void* iv = nullptr);
    virtual void Wipe();
    virtual void RestartChain() = 0;
    // in and out may be the same buffer; the output is as long as the input.
    virtual void EncryptData(const void* in, void* out, std::size_t size) = 0;
    virtual void DecryptData(const void* in, void* out, std::size_t size) = 0;
    // The text's bytes through EncryptData, returned as Base64 (no line
    // breaks); DecryptString reverses it. Both continue the current chain.
    virtual AnsiString EncryptString(const AnsiString& text);
    virtual AnsiString DecryptString(const AnsiString& base64);

    // Keys the cipher with the digest of the passphrase's bytes, cut to
    // MaxKeySize, without an IV.
    template <class THash> void SetKeyFromPassphrase(const AnsiString& passphrase) {
        THash hash;
        SetKeyFromPassphrase(passphrase, hash);
    }
    void SetKeyFromPassphrase(const AnsiString& passphrase, TDCP_hash& hash);

    // Processes count bytes from input to output in 8192-byte chunks that
    // carry the chain, so the whole count is one message. A short read only
    // shortens the data. Returns the number of bytes read.
    std::size_t EncryptFromStream(TStream& input, TStream& output, std::size_t count);
    std::size_t DecryptFromStream(TStream& input, TStream& output, std::size_t count);

protected:
    bool FInitialized = false;

private:
    std::size_t ProcessStream(TStream& input, TStream& output, std::size_t count, bool encrypt);
};
