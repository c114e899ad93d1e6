/*
 * Seals content under a password and opens it again chunk by chunk with libsodium: Argon2id turns
 * the password and a random salt into a key, and the XChaCha20-Poly1305 secretstream encrypts the
 * content in fixed-size chunks, the last one tagged final. The header holds "TRS", the version,
 * the algorithm, passes, memory, salt and the stream header, and it is authenticated as additional
 * data of the first chunk. TSealedSource reverses this: ReadHeader, then Open with the password,
 * which already decrypts the first chunk, then Read, and Finish to check the remaining chunks. Any
 * failure moves it to the refused state and wipes its plaintext.
 */
#include "tr_sealed.h"

#include "tr_errors.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sodium.h>

namespace {

// The one algorithm byte that is written and accepted; a header that names another is treated as
// damaged.
constexpr std::uint8_t kArgon2id = crypto_pwhash_ALG_ARGON2ID13;
// Header layout: bytes 0 to 2 "TRS", 3 and 4 the version, 5 the algorithm, 6 the passes and 10 the
// memory in KiB (four bytes each, low byte first), 14 the salt, 30 the secretstream header; the
// asserts below tie these offsets to the library's sizes.
constexpr std::size_t kAlgorithmOffset = 5;
constexpr std::size_t kPassesOffset = 6;
constexpr std::size_t kMemoryOffset = 10;
constexpr std::size_t kSaltOffset = 14;
constexpr std::size_t kStreamHeaderOffset = 30;
constexpr std::size_t kChunkOverhead = crypto_secretstream_xchacha20poly1305_ABYTES;
// One full sealed chunk: the plain chunk plus the secretstream's per-chunk overhead.
constexpr std::size_t kSealedChunk = kSealChunkSize + kChunkOverhead;

static_assert(kSaltOffset + kSealSaltSize == kStreamHeaderOffset);
static_assert(kSealSaltSize == crypto_pwhash_SALTBYTES);
static_assert(kStreamHeaderOffset + crypto_secretstream_xchacha20poly1305_HEADERBYTES == kSealedHeaderSize);

// Defaults and caps. Argon2id here runs on one thread; 3 passes over 128 MiB take
// about half a second of processor time on a small machine. The caps allow four
// times the memory and about five times the work, no more: a header beyond them
// is damaged.
constexpr std::uint32_t kDefaultPasses = 3;
constexpr std::uint32_t kDefaultMemoryKiB = 128 * 1024;
constexpr std::uint32_t kMaxPasses = 16;
constexpr std::uint32_t kMaxMemoryKiB = 512 * 1024;
// With 512 MiB at most 4 passes fit under this cap; the defaults, 3 * 131072 = 393216, lie well
// inside.
constexpr std::uint64_t kMaxWorkKiB = 2ull * 1024 * 1024; // passes times memory

void InitSodium() {
    // sodium_init runs once, on the first call from any function here; a failure is kept, and
    // every later call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw ESealError("Die Verschlüsselungsbibliothek lässt sich nicht starten.");
}

// Low byte first, the order GetU32 reads back.
void PutU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// The cost shared by the whole process for new keys: it starts at the defaults and changes only
// through SetSealCostForNewKeys.
TSealCost& NewKeyCost() {
    static TSealCost cost{kDefaultPasses, kDefaultMemoryKiB};
    return cost;
}

} // namespace

bool operator==(const TSealCost& a, const TSealCost& b) {
    return a.Passes == b.Passes && a.MemoryKiB == b.MemoryKiB;
}

TSealCost DefaultSealCost() {
    return {kDefaultPasses, kDefaultMemoryKiB};
}

TSealCost SealCostForNewKeys() {
    return NewKeyCost();
}

void SetSealCostForNewKeys(const TSealCost& cost) {
    NewKeyCost() = cost;
}

bool SealCostAcceptable(const TSealCost& cost) {
    // Besides each bound and the library's minimums, passes times memory must stay within
    // kMaxWorkKiB, so 16 passes at 512 MiB (8388608) are refused; the products are taken in 64
    // bits so they cannot wrap.
    return cost.Passes >= crypto_pwhash_argon2id_OPSLIMIT_MIN && cost.Passes <= kMaxPasses &&
           std::uint64_t(cost.MemoryKiB) * 1024 >= crypto_pwhash_argon2id_MEMLIMIT_MIN &&
           cost.MemoryKiB <= kMaxMemoryKiB && std::uint64_t(cost.Passes) * cost.MemoryKiB <= kMaxWorkKiB;
}

// ---------------------------------------------------------------------------

std::unique_ptr<TSealKey> TSealKey::Derive(std::string_view password, const TSealCost& cost) {
    InitSodium();
    std::uint8_t salt[kSealSaltSize];
    // A fresh random salt for each derived key, so the same password gives a different key each
    // time.
    randombytes_buf(salt, sizeof salt);
    return Derive(password, cost, salt);
}

std::unique_ptr<TSealKey> TSealKey::Derive(std::string_view password, const TSealCost& cost,
                                           const std::uint8_t* salt) {
    InitSodium();
    std::unique_ptr<TSealKey> key(new TSealKey);
    key->FCost = cost;
    // salt must point to kSealSaltSize bytes; the key keeps them for SealContent to write into the
    // header.
    std::memcpy(key->FSalt, salt, kSealSaltSize);
    // Guarded, locked where the system allows it, wiped by sodium_free.
    key->FKey = static_cast<std::uint8_t*>(sodium_malloc(crypto_secretstream_xchacha20poly1305_KEYBYTES));
    if (!key->FKey)
        throw std::bad_alloc();
    // If this throws, the unique_ptr destroys the half-built key, and its destructor frees the
    // guarded buffer.
    if (crypto_pwhash(key->FKey, crypto_secretstream_xchacha20poly1305_KEYBYTES, password.data(),
                      password.size(), key->FSalt, cost.Passes, std::size_t(cost.MemoryKiB) * 1024,
                      kArgon2id) != 0)
        throw ESealError("Für die Schlüsselableitung ist nicht genug Speicher frei.");
    return key;
}

TSealKey::~TSealKey() {
    sodium_free(FKey);
}

// ---------------------------------------------------------------------------

std::string SealContent(std::string_view content, const TSealKey& key) {
    InitSodium();
    // One chunk more than the full chunks, so the final tag is always present: two full chunks of
    // content seal as three, the last one empty, and empty content still gives one final chunk.
    const std::size_t chunks = content.size() / kSealChunkSize + 1; // the last may be empty
    // The exact file size: the header, every content byte and one overhead per chunk, which the
    // loop fills completely.
    std::string file(kSealedHeaderSize + content.size() + chunks * kChunkOverhead, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(file.data());
    std::memcpy(out, "TRS", 3);
    // The version as two bytes, hundreds and remainder, the form ReadHeader rebuilds.
    out[3] = kSealedVersion / 100;
    out[4] = kSealedVersion % 100;
    out[kAlgorithmOffset] = kArgon2id;
    PutU32(out + kPassesOffset, key.Cost().Passes);
    PutU32(out + kMemoryOffset, key.Cost().MemoryKiB);
    std::memcpy(out + kSaltOffset, key.Salt(), kSealSaltSize);

    crypto_secretstream_xchacha20poly1305_state state;
    crypto_secretstream_xchacha20poly1305_init_push(&state, out + kStreamHeaderOffset, key.Bytes());
    std::size_t at = kSealedHeaderSize;
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t from = i * kSealChunkSize;
        const std::size_t size = std::min(kSealChunkSize, content.size() - from);
        const bool last = i + 1 == chunks;
        unsigned long long written = 0;
        // Only the first chunk carries the whole header as additional data, so a change to any
        // header byte, cost and salt included, makes the first pull fail.
        crypto_secretstream_xchacha20poly1305_push(
            &state, out + at, &written, reinterpret_cast<const std::uint8_t*>(content.data()) + from, size,
            i == 0 ? out : nullptr, i == 0 ? kSealedHeaderSize : 0,
            last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        at += written;
    }
    // Wipes the stream state, which holds key material.
    sodium_memzero(&state, sizeof state);
    return file;
}

// ---------------------------------------------------------------------------

struct TSealedSource::TPullState {
    crypto_secretstream_xchacha20poly1305_state State;
};

TSealedSource::TSealedSource(TStream& raw) : FRaw(raw) {}

// Wipes the stream state and any plaintext still held.
TSealedSource::~TSealedSource() {
    if (FPull)
        sodium_memzero(FPull.get(), sizeof *FPull);
    sodium_memzero(FPlain.data(), FPlain.size());
}

bool TSealedSource::ReadHeader() {
    // Only the bytes from the algorithm on are read; magic and version are filled in as
    // SealContent writes them, so the raw stream must stand just after those five bytes, and
    // FHeader can then serve as the first chunk's additional data.
    std::memcpy(FHeader, "TRS", 3);
    FHeader[3] = kSealedVersion / 100;
    FHeader[4] = kSealedVersion % 100;
    const std::size_t rest = kSealedHeaderSize - kAlgorithmOffset;
    if (FRaw.Read(FHeader + kAlgorithmOffset, rest) != rest || FHeader[kAlgorithmOffset] != kArgon2id) {
        FState = ssDamaged;
        return false;
    }
    FCost = {GetU32(FHeader + kPassesOffset), GetU32(FHeader + kMemoryOffset)};
    // Refuses an out-of-range cost before Open would run Argon2id with it.
    if (!SealCostAcceptable(FCost)) {
        FState = ssDamaged;
        return false;
    }
    return true;
}

bool TSealedSource::Open(std::string_view password) {
    // Needs a successful ReadHeader first, since the cost, the salt and the stream header all come
    // from FHeader.
    FKey = TSealKey::Derive(password, FCost, FHeader + kSaltOffset);
    FPull = std::make_unique<TPullState>();
    if (crypto_secretstream_xchacha20poly1305_init_pull(&FPull->State, FHeader + kStreamHeaderOffset,
                                                        FKey->Bytes()) != 0) {
        Fail();
        return false;
    }
    FState = ssOpen;
    // Sizes the buffers for one sealed and one plain chunk; FPlain is emptied, so Read finds
    // nothing until NextChunk fills it.
    FCipher.resize(kSealedChunk);
    FPlain.resize(kSealChunkSize);
    FPlain.clear();
    // The first chunk answers for the password at once, before the parser starts.
    return NextChunk();
}

// Every failure ends here: the state becomes refused, the key is dropped and the plaintext is
// wiped, so Read stops and Finish returns false.
void TSealedSource::Fail() {
    FState = ssRefused;
    FKey.reset();
    sodium_memzero(FPlain.data(), FPlain.size());
    FPlain.clear();
    FPlainPos = 0;
}

bool TSealedSource::NextChunk() {
    auto* cipher = reinterpret_cast<std::uint8_t*>(FCipher.data());
    const std::size_t got = FRaw.Read(cipher, kSealedChunk);
    // Fewer bytes than one chunk's overhead cannot hold a chunk, so the file ended too early.
    if (got < kChunkOverhead) { // cut off, at a chunk boundary or inside
        Fail();
        return false;
    }
    // Wipes the previous chunk's plaintext before the buffer is reused.
    sodium_memzero(FPlain.data(), FPlain.size());
    FPlain.resize(kSealChunkSize);
    unsigned long long size = 0;
    unsigned char tag = 0;
    const bool ok =
        crypto_secretstream_xchacha20poly1305_pull(&FPull->State, reinterpret_cast<std::uint8_t*>(FPlain.data()),
                                                   &size, &tag, cipher, got, FFirst ? FHeader : nullptr,
                                                   FFirst ? kSealedHeaderSize : 0) == 0;
    // The header is additional data of the first chunk only, as in SealContent; a wrong password
    // fails on that chunk.
    FFirst = false;
    FPlain.resize(static_cast<std::size_t>(size));
    FPlainPos = 0;
    if (!ok) {
        Fail();
        return false;
    }
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
        // Nothing may follow the final chunk.
        std::uint8_t extra = 0;
        if (FRaw.Read(&extra, 1) != 0) {
            Fail();
            return false;
        }
        FFinal = true;
        return true;
    }
    // Only the final chunk may be short: a short "message" chunk means the rest was cut off.
    if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE || got != kSealedChunk) {
        Fail();
        return false;
    }
    return true;
}

// Copies decrypted bytes across chunk boundaries until count is reached; a short result means the
// final chunk was used up (ssFinished) or the file was refused, and the state tells which.
std::size_t TSealedSource::Read(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count && FState == ssOpen) {
        if (FPlainPos == FPlain.size()) {
            if (FFinal) {
                FState = ssFinished;
                break;
            }
            if (!NextChunk())
                break;
            continue;
        }
        const std::size_t n = std::min(count - done, FPlain.size() - FPlainPos);
        std::memcpy(buffer + done, FPlain.data() + FPlainPos, n);
        FPlainPos += n;
        done += n;
    }
    return done;
}

// Pulls and checks every chunk the reader did not consume, so a file is accepted only when all
// chunks through the final one authenticate; the plaintext of those chunks is wiped, never
// returned. True only in ssFinished.
bool TSealedSource::Finish() {
    while (FState == ssOpen) {
        if (FFinal) {
            FState = ssFinished;
            break;
        }
        if (!NextChunk())
            break;
    }
    sodium_memzero(FPlain.data(), FPlain.size());
    FPlain.clear();
    FPlainPos = 0;
    return FState == ssFinished;
}
