/*
 * Wraps a libcrypto SHA-1 digest context that the object owns for its whole life. Start resets it
 * and begins a digest; Feed and Finish throw unless Start came first, and Finish writes 20 bytes
 * and then wipes, so each digest needs its own Start.
 */
#include "dcp_sha1.h"

#include "tr_errors.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <new>

TDCP_sha1::TDCP_sha1() : FContext(EVP_MD_CTX_new()) {
    if (FContext == nullptr)
        throw std::bad_alloc();
}

TDCP_sha1::~TDCP_sha1() {
    // Freeing the context cleanses the chaining words and the pending block.
    EVP_MD_CTX_free(FContext);
}

void TDCP_sha1::CheckStarted() const {
    if (!FInitialized)
        throw EDCP_hash("Hash not initialized");
}

void TDCP_sha1::Start() {
    Wipe();
    if (EVP_DigestInit_ex(FContext, EVP_sha1(), nullptr) != 1)
        throw EDCP_hash("SHA1 is not available");
    FInitialized = true;
}

void TDCP_sha1::Feed(const void* data, std::size_t size) {
    CheckStarted();
    // An empty feed skips libcrypto but still needs a started hash.
    if (size > 0 && EVP_DigestUpdate(FContext, data, size) != 1)
        throw EDCP_hash("SHA1 failed");
}

void TDCP_sha1::Finish(void* digest) {
    CheckStarted();
    unsigned int length = 0;
    const int ok = EVP_DigestFinal_ex(FContext, static_cast<unsigned char*>(digest), &length);
    // The wipe comes before the result is checked, so a failed final also leaves the object
    // unstarted.
    Wipe();
    if (ok != 1)
        throw EDCP_hash("SHA1 failed");
}

void TDCP_sha1::Wipe() {
    EVP_MD_CTX_reset(FContext);
    TDCP_hash::Wipe();
}

bool TDCP_sha1::SelfTest() {
    struct TVector {
        const char* Message;
        std::array<unsigned char, 20> Digest;
    };
    static const TVector kVectors[] = {
        {"abc", {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                 0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d}},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         {0x84, 0x98, 0x3e, 0x44, 0x1c, 0x3b, 0xd2, 0x6e, 0xba, 0xae,
          0x4a, 0xa1, 0xf9, 0x51, 0x29, 0xe5, 0xe5, 0x46, 0x70, 0xf1}},
    };
    try {
        TDCP_sha1 hash;
        // One object serves both vectors, so they also check that Start after Finish begins
        // afresh.
        for (const TVector& vector : kVectors) {
            std::array<unsigned char, 20> digest{};
            hash.Start();
            hash.FeedText(vector.Message);
            hash.Finish(digest.data());
            if (digest != vector.Digest)
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
