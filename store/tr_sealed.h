// The sealed key file (version 3.00): the content of a 2.52 file, sealed with a
// key that only the master password gives.
//
// Layout (numbers little-endian):
//   0   3  "TRS"
//   3   1  3 (major), 4  1  0 (minor): older readers answer "newer version"
//   5   1  key derivation: 2 = Argon2id 1.3
//   6   4  passes (opslimit)
//   10  4  memory in KiB
//   14  16 salt
//   30  24 secret stream header
//   54  …  chunks: up to kSealChunkSize plain bytes each, sealed with
//          XChaCha20-Poly1305 (secret stream), 17 bytes added per chunk. Every
//          chunk but the last is full and tagged "message"; the last is tagged
//          "final". The first chunk authenticates the 54 header bytes as well.
//
// The plain content is byte for byte what a 2.52 file encrypts after its first
// five bytes, so the record parser is the same for both.
#pragma once

#include "tr_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t kSealedVersion = 300;
inline constexpr std::size_t kSealChunkSize = 65536;
inline constexpr std::size_t kSealSaltSize = 16;
inline constexpr std::size_t kSealedHeaderSize = 54; // the plain prefix included

struct TSealCost {
    std::uint32_t Passes = 0;
    std::uint32_t MemoryKiB = 0;
};
bool operator==(const TSealCost& a, const TSealCost& b);

// What new files get: about half a second and 128 MiB on a small machine.
TSealCost DefaultSealCost();
// A reader refuses more than this (and less than the derivation allows), so a
// hostile header cannot make a load take minutes or gigabytes.
bool SealCostAcceptable(const TSealCost& cost);
// The cost of keys derived for saving: the default unless changed (tests, the
// fuzz target and benchmarks of other parts set a cheap one).
TSealCost SealCostForNewKeys();
void SetSealCostForNewKeys(const TSealCost& cost);

// The key derived from one master password with one salt and cost. The key
// bytes live in locked memory (where the system allows) and are wiped when the
// object goes.
class TSealKey {
public:
    // A new random salt. ESealError when the derivation fails (out of memory).
    static std::unique_ptr<TSealKey> Derive(std::string_view password, const TSealCost& cost);
    static std::unique_ptr<TSealKey> Derive(std::string_view password, const TSealCost& cost,
                                            const std::uint8_t* salt);
    ~TSealKey();
    TSealKey(const TSealKey&) = delete;
    TSealKey& operator=(const TSealKey&) = delete;

    const TSealCost& Cost() const { return FCost; }
    const std::uint8_t* Salt() const { return FSalt; }
    const std::uint8_t* Bytes() const { return FKey; }

private:
    TSealKey() = default;
    TSealCost FCost;
    std::uint8_t FSalt[kSealSaltSize] = {};
    std::uint8_t* FKey = nullptr;
};

// The whole file for the given plain content.
std::string SealContent(std::string_view content, const TSealKey& key);

// Reads a sealed file's content from the bytes behind its first five, chunk by
// chunk, as the parser asks for it. Nothing it hands out is unauthenticated.
class TSealedSource {
public:
    enum TState { ssHeader, ssOpen, ssFinished, ssDamaged, ssRefused };

    // raw stands right behind the five plain bytes.
    explicit TSealedSource(TStream& raw);
    ~TSealedSource();
    TSealedSource(const TSealedSource&) = delete;
    TSealedSource& operator=(const TSealedSource&) = delete;

    // The header behind the five plain bytes: false (state ssDamaged) when it is
    // cut short or names a derivation or cost we do not accept.
    bool ReadHeader();
    // Derives the key and authenticates the first chunk: false (state ssRefused)
    // for a wrong password or damaged content, which cannot be told apart.
    bool Open(std::string_view password);
    // Plain content; fewer bytes than asked only at its end or after a failure.
    std::size_t Read(char* buffer, std::size_t count);
    // Reads and checks whatever the parser left: true when every chunk
    // authenticated, the last one was final and nothing follows it.
    bool Finish();
    TState State() const { return FState; }
    // The key of a successful read, for sealing the next save without deriving again.
    std::unique_ptr<TSealKey> TakeKey() { return std::move(FKey); }

private:
    bool NextChunk();
    void Fail();

    TStream& FRaw;
    TState FState = ssHeader;
    std::uint8_t FHeader[kSealedHeaderSize] = {};
    TSealCost FCost;
    std::unique_ptr<TSealKey> FKey;
    struct TPullState;
    std::unique_ptr<TPullState> FPull;
    std::string FCipher;
    std::string FPlain;
    std::size_t FPlainPos = 0;
    bool FFinal = false;
    bool FFirst = true;
};
