// Base of the message digests. Class-level values are static members (GetId,
// GetAlgorithm, GetHashSize, SelfTest) so they can be asked without an object;
// the virtual Id/Algorithm/HashSize give the same values through an object.
#pragma once

#include "tr_codepage.h"

#include <cstddef>

class TDCP_hash {
public:
    TDCP_hash() = default;
    virtual ~TDCP_hash() = default;
    TDCP_hash(const TDCP_hash&) = delete;
    TDCP_hash& operator=(const TDCP_hash&) = delete;

    static int GetId() { return -1; }
    static AnsiString GetAlgorithm() { return {}; }
    // In bits.
    static int GetHashSize() { return -1; }
    static bool SelfTest() { return false; }

    virtual int Id() const { return GetId(); }
    virtual AnsiString Algorithm() const { return GetAlgorithm(); }
    virtual int HashSize() const { return GetHashSize(); }

    bool Initialized() const { return FInitialized; }

    virtual void Start() = 0;
    // Writes HashSize() / 8 bytes and wipes the object.
    virtual void Finish(void* digest) = 0;
    virtual void Wipe() { FInitialized = false; }
    virtual void Feed(const void* data, std::size_t size) = 0;
    // The bytes of the text only: no terminator, no length prefix.
    void FeedText(const AnsiString& text) { Feed(text.data(), text.size()); }

protected:
    bool FInitialized = false;
};
