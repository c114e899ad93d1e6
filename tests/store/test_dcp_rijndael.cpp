/*
 * Compares TDCP_rijndael with libcrypto as an independent reference. It covers the key sizes and
 * the rounds each selects, the IV derived from the key, CBC with a partial final block, the CFB,
 * OFB and CTR modes, passphrase keying through SHA-1, Wipe, and the errors raised on misuse.
 * Pattern makes deterministic data, Reference and ReferenceCBC produce the expected ciphertext,
 * and FileKey builds the key file's 24-byte key. StreamThrough drives one cipher over memory
 * streams, a plain TStream, or two views of one buffer, and checks the stream positions. Each
 * message starts from a fresh key or after RestartChain.
 */
#include "dcp_rijndael.h"
#include "dcp_sha1.h"
#include "tr_errors.h"
#include "tr_stream.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// Deterministic bytes from a linear congruential step, each taken from bits 16 to 23 of the state.
// Different seeds give different data, so key, plaintext and IV never coincide by accident.
TBytes Pattern(std::size_t size, unsigned seed = 1) {
    TBytes bytes(size);
    std::uint32_t x = seed * 2654435761u + 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

// Straight through libcrypto, as an independent reference.
TBytes Reference(const EVP_CIPHER* cipher, const TBytes& key, const std::uint8_t* iv, const TBytes& data,
                 bool encrypt = true) {
    // Extra room for a final block; with padding off, the output length equals the input length.
    TBytes out(data.size() + 32);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int tail = 0;
    // iv may be nullptr, as it is for the ECB ciphers.
    EXPECT_EQ(EVP_CipherInit_ex(context, cipher, nullptr, key.data(), iv, encrypt ? 1 : 0), 1);
    // Padding is off because CBC and ECB inputs here are whole blocks, and the cipher under test
    // adds no padding to compare against.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EXPECT_EQ(EVP_CipherUpdate(context, out.data(), &length, data.data(), static_cast<int>(data.size())), 1);
    EXPECT_EQ(EVP_CipherFinal_ex(context, out.data() + length, &tail), 1);
    EVP_CIPHER_CTX_free(context);
    // Trimmed to the bytes libcrypto actually wrote.
    out.resize(static_cast<std::size_t>(length + tail));
    return out;
}

// The IV the cipher uses when none is given is the encryption of one zero block under the key.
TBytes EncryptedZeroBlock(const EVP_CIPHER* ecb, const TBytes& key) {
    return Reference(ecb, key, nullptr, TBytes(16, 0));
}

TBytes Sha1(const std::string& text) {
    TBytes digest(20);
    EVP_Digest(text.data(), text.size(), digest.data(), nullptr, EVP_sha1(), nullptr);
    return digest;
}

// The key file's convention: SHA-1 digest plus four zero bytes as an AES-192 key.
TBytes FileKey(const std::string& passphrase) {
    // For example, 20 digest bytes resized with zeros give the 24 bytes of a 192-bit key.
    TBytes key = Sha1(passphrase);
    key.resize(24, 0);
    return key;
}

// CBC over the whole blocks by libcrypto, then the tail XORed with E(last cipher block).
TBytes ReferenceCBC(const TBytes& key192, const TBytes& iv, const TBytes& plain) {
    // For 20 bytes, whole is 16: one CBC block, then the 4 tail bytes XORed with the encryption of
    // that ciphertext block. The output is as long as the input.
    const std::size_t whole = plain.size() / 16 * 16;
    TBytes out =
        Reference(EVP_aes_192_cbc(), key192, iv.data(), TBytes(plain.begin(), plain.begin() + whole));
    // With fewer than 16 bytes there is no ciphertext block, so the IV is encrypted for the tail
    // instead.
    const TBytes last = whole == 0 ? iv : TBytes(out.end() - 16, out.end());
    const TBytes pad = Reference(EVP_aes_192_ecb(), key192, nullptr, last);
    for (std::size_t i = whole; i < plain.size(); ++i)
        out.push_back(plain[i] ^ pad[i - whole]);
    return out;
}

// A stream the cipher knows nothing about, so every chunk goes through its buffer.
class TPlainStream : public TStream {
public:
    // Read stops at the end of the data. Write overwrites from the current position and grows the
    // string when it runs past the end.
    explicit TPlainStream(std::string data = {}) : FData(std::move(data)) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        const std::size_t n = std::min(count, Remaining());
        std::copy_n(FData.data() + FPosition, n, static_cast<char*>(buffer));
        FPosition += n;
        return n;
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        // Growing first lets a write start in the middle and extend beyond the current size.
        FData.resize(std::max(FData.size(), FPosition + count));
        std::copy_n(static_cast<const char*>(buffer), count, FData.data() + FPosition);
        FPosition += count;
        return count;
    }
    std::size_t Position() const override { return FPosition; }
    void SetPosition(std::size_t position) override { FPosition = position; }
    std::size_t Size() const override { return FData.size(); }
    const std::string& Data() const { return FData; }

private:
    std::string FData;
    std::size_t FPosition = 0;
};

// The cipher works chunks of streams in memory where they lie and copies
// other streams through its buffer; all must give the same bytes and positions.
enum class TStreams { Memory, Plain, InPlaceViews };
// Every stream test loops over all three kinds.
const TStreams kAllStreams[] = {TStreams::Memory, TStreams::Plain, TStreams::InPlaceViews};

// Labels failure messages with the stream kind.
const char* Name(TStreams kind) {
    return kind == TStreams::Memory  ? "memory streams"
           : kind == TStreams::Plain ? "plain streams"
                                     : "in-place views";
}

// Both positions are off the start, and the output already holds bytes.
template <class TKind>
std::string RunOffset(TDCP_cipher& cipher, const TBytes& data, bool encrypt, std::size_t count,
                      std::size_t& n) {
    // The input begins with three filler bytes and is positioned after them. The output already
    // holds "XY" and is positioned after it. Both positions must advance by exactly n, the output
    // must grow by n, and "XY" must stay untouched. Only the written bytes are returned.
    TKind input("abc" + std::string(data.begin(), data.end()));
    input.SetPosition(3);
    TKind output(std::string("XY"));
    output.SetPosition(2);
    n = encrypt ? cipher.EncryptFromStream(input, output, count)
                : cipher.DecryptFromStream(input, output, count);
    EXPECT_EQ(input.Position(), 3 + n);
    EXPECT_EQ(output.Position(), 2 + n);
    EXPECT_EQ(output.Size(), 2 + n);
    EXPECT_EQ(output.Data().substr(0, 2), "XY");
    return output.Data().substr(2);
}

TBytes StreamThrough(TDCP_cipher& cipher, TStreams kind, const TBytes& data, bool encrypt, std::size_t count,
                     std::size_t* read = nullptr) {
    std::size_t n = 0;
    std::string result;
    if (kind == TStreams::Memory) {
        result = RunOffset<TMemoryStream>(cipher, data, encrypt, count, n);
    } else if (kind == TStreams::Plain) {
        result = RunOffset<TPlainStream>(cipher, data, encrypt, count, n);
    } else {
        // As the key file code does it: two views over one buffer.
        std::string buffer(data.begin(), data.end());
        TBufferViewStream input(buffer.data(), buffer.size());
        TBufferViewStream output(buffer.data(), buffer.size());
        n = encrypt ? cipher.EncryptFromStream(input, output, count)
                    : cipher.DecryptFromStream(input, output, count);
        EXPECT_EQ(input.Position(), n);
        EXPECT_EQ(output.Position(), n);
        result = buffer.substr(0, n);
    }
    // read is optional; it reports how many bytes the cipher consumed.
    if (read)
        *read = n;
    return TBytes(result.begin(), result.end());
}

// Exposes what Wipe must leave behind.
class TProbe : public TDCP_rijndael {
public:
    // Reads the protected IV and chaining value so the Wipe test can see them.
    TBytes IV() const { return TBytes(FIV, FIV + 16); }
    TBytes CV() const { return TBytes(FCV, FCV + 16); }
};

// A digest class that never said how long its digest is.
class TSizelessHash : public TDCP_hash {
public:
    // Never sets a digest size, which SetKeyFromPassphrase must refuse.
    void Start() override { FInitialized = true; }
    void Finish(void*) override { Wipe(); }
    void Feed(const void*, std::size_t) override {}
};

// Fails when nothing is thrown. An exception of another type is not caught here and fails the test
// through gtest. The message and ClassName are both checked.
template <class TException>
void ExpectRaises(const std::function<void()>& action, const char* message, const char* className,
                  const std::string& what) {
    try {
        action();
        ADD_FAILURE() << what << ": nothing raised";
    } catch (const TException& e) {
        EXPECT_STREQ(e.what(), message) << what;
        EXPECT_STREQ(e.ClassName(), className) << what;
    }
}

const std::string kPassphrase = "Hp7rKe2Wy9Ln4Gz&c";

} // namespace

TEST(Rijndael, ClassValuesAndSelfTest) {
    // The base classes report placeholders: -1, an empty name, and a failing SelfTest.
    EXPECT_EQ(TDCP_cipher::GetId(), -1);
    EXPECT_EQ(TDCP_cipher::GetAlgorithm(), "");
    EXPECT_EQ(TDCP_cipher::GetMaxKeySize(), -1);
    EXPECT_FALSE(TDCP_cipher::SelfTest());
    EXPECT_EQ(TDCP_blockcipher::GetBlockSize(), -1);

    // Until it is keyed, the cipher is uninitialized and defaults to CBC.
    TDCP_rijndael rijndael;
    const TDCP_blockcipher& cipher = rijndael;
    EXPECT_EQ(cipher.Id(), 9);
    EXPECT_EQ(cipher.Algorithm(), "Rijndael");
    EXPECT_EQ(cipher.MaxKeySize(), 256);
    EXPECT_EQ(cipher.BlockSize(), 128);
    EXPECT_EQ(cipher.CipherMode(), cmCBC);
    EXPECT_FALSE(cipher.Initialized());
    EXPECT_TRUE(TDCP_rijndael::SelfTest());
}

// 4 to 132 bits select 10 rounds, 136 to 196 select 12, and 200 to 256 select 14. The key is
// zero-padded to the matching AES length. For example, 200 bits use 25 key bytes plus 7 zeros as
// an AES-256 key, and 132 bits use 16 bytes with 10 rounds.
TEST(Rijndael, KeySizesSelectRoundsAndPadWithZeros) {
    // Valid sizes: the block function must equal AES on the first size/8 key
    // bytes zero-padded to the AES key length the rounds imply.
    struct TCase {
        int Bits;
        int Rounds;
        const EVP_CIPHER* (*Ecb)();
        std::size_t AesKeyBytes;
    };
    const TCase cases[] = {
        {4, 10, EVP_aes_128_ecb, 16},   {128, 10, EVP_aes_128_ecb, 16},     {132, 10, EVP_aes_128_ecb, 16},
        {136, 12, EVP_aes_192_ecb, 24}, {160, 12, EVP_aes_192_ecb, 24},     {192, 12, EVP_aes_192_ecb, 24},
        {196, 12, EVP_aes_192_ecb, 24}, {200, 14, EVP_aes_256_ecb, 24 + 8}, {256, 14, EVP_aes_256_ecb, 32},
    };
    const TBytes key = Pattern(32, 7);
    const TBytes plain = Pattern(16, 8);
    for (const TCase& c : cases) {
        TDCP_rijndael cipher;
        cipher.SetKey(key.data(), c.Bits);
        EXPECT_TRUE(cipher.Initialized());
        EXPECT_EQ(cipher.Rounds(), c.Rounds) << c.Bits;
        TBytes aesKey(key.begin(), key.begin() + c.Bits / 8);
        aesKey.resize(c.AesKeyBytes, 0);
        TBytes block(16);
        cipher.EncryptBlock(plain.data(), block.data());
        EXPECT_EQ(block, Reference(c.Ecb(), aesKey, nullptr, plain)) << c.Bits;
        cipher.DecryptBlock(block.data(), block.data());
        EXPECT_EQ(block, plain) << c.Bits;
    }

    // The rejected sizes are zero, a negative size, sizes that are not a multiple of 4, and sizes
    // over 256. A failed SetKey also drops any key set before it, leaving the cipher uninitialized
    // with 0 rounds.
    for (int bits : {0, -4, 2, 130, 258, 260}) {
        for (bool keyedBefore : {false, true}) {
            TDCP_rijndael cipher;
            if (keyedBefore)
                cipher.SetKey(key.data(), 128);
            ExpectRaises<EDCP_cipher>([&] { cipher.SetKey(key.data(), bits); }, "Invalid key size",
                                      "EDCP_cipher", std::to_string(bits));
            EXPECT_FALSE(cipher.Initialized()) << bits;
            EXPECT_EQ(cipher.Rounds(), 0) << bits;
        }
    }
}

TEST(Rijndael, IvIsTheEncryptedZeroBlockUnlessGiven) {
    // 20 bytes, keyed as 160 bits, act as AES-192 on those bytes plus 4 zeros.
    const TBytes key = Pattern(20, 3);
    TBytes key192 = key;
    key192.resize(24, 0);
    TDCP_rijndael cipher;
    TBytes iv(16);

    cipher.SetKey(key.data(), 160);
    cipher.GetIV(iv.data());
    EXPECT_EQ(iv, EncryptedZeroBlock(EVP_aes_192_ecb(), key192));

    const TBytes given = Pattern(16, 4);
    // An IV passed to SetKey replaces the derived one.
    cipher.SetKey(key.data(), 160, given.data());
    cipher.GetIV(iv.data());
    EXPECT_EQ(iv, given);

    // SetIV and RestartChain both start the message afresh from the IV.
    const TBytes plain = Pattern(40, 5);
    TBytes first(40), second(40), third(40);
    // The three runs must match. The first starts right after SetKey, the second after
    // RestartChain, and the third after SetIV.
    cipher.EncryptData(plain.data(), first.data(), plain.size());
    cipher.RestartChain();
    cipher.EncryptData(plain.data(), second.data(), plain.size());
    cipher.SetIV(given.data());
    cipher.EncryptData(plain.data(), third.data(), plain.size());
    EXPECT_EQ(first, ReferenceCBC(key192, given, plain));
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
}

TEST(Rijndael, CbcMatchesLibcryptoWithPartialFinalBlockAndChunking) {
    const TBytes key192 = FileKey(kPassphrase);
    const TBytes iv = EncryptedZeroBlock(EVP_aes_192_ecb(), key192);
    // Sizes straddle the 16-byte block and multiples of 8192, and include 0 and several partial
    // final blocks.
    const std::size_t sizes[] = {0,
                                 1,
                                 15,
                                 16,
                                 20,
                                 31,
                                 32,
                                 33,
                                 8191,
                                 8192,
                                 8193,
                                 8192 + 10,
                                 16383,
                                 16384,
                                 16385,
                                 24575,
                                 24576,
                                 24577,
                                 3 * 8192 + 16 + 5};
    for (std::size_t size : sizes) {
        const TBytes plain = Pattern(size, static_cast<unsigned>(size));
        const TBytes expected = ReferenceCBC(key192, iv, plain);

        TDCP_rijndael cipher;
        cipher.SetKeyFromPassphrase<TDCP_sha1>(kPassphrase);
        TBytes separate(size), inPlace = plain;
        cipher.EncryptData(plain.data(), separate.data(), size);
        // RestartChain before each run makes every run start again from the IV.
        cipher.RestartChain();
        cipher.EncryptData(inPlace.data(), inPlace.data(), size);
        EXPECT_EQ(separate, expected) << size;
        EXPECT_EQ(inPlace, expected) << size;

        // Each stream kind must produce the same ciphertext as the direct calls.
        for (TStreams kind : kAllStreams) {
            cipher.RestartChain();
            EXPECT_EQ(StreamThrough(cipher, kind, plain, true, size), expected) << size << " " << Name(kind);
        }

        cipher.RestartChain();
        TBytes decrypted = expected;
        // Decrypting in place must also handle a partial final block.
        cipher.DecryptData(decrypted.data(), decrypted.data(), size);
        EXPECT_EQ(decrypted, plain) << size;

        // A fresh cipher for decryption, as the file reader does it.
        for (TStreams kind : kAllStreams) {
            TDCP_rijndael reader;
            reader.SetKeyFromPassphrase<TDCP_sha1>(kPassphrase);
            std::size_t read = 0;
            EXPECT_EQ(StreamThrough(reader, kind, expected, false, size, &read), plain)
                << size << " " << Name(kind);
            EXPECT_EQ(read, size);
        }
    }
}

// With fewer bytes available than counted, only those are encrypted. With more available, the rest
// is left unread. For example, 100 available against a count of 8192 reads 100 and yields CBC over
// 6 blocks plus a 4-byte tail. A count of 0 reads nothing.
TEST(Rijndael, StreamCountAndShortInput) {
    const TBytes plain = Pattern(9000, 11);
    const TBytes key192 = FileKey(kPassphrase);
    const TBytes iv = EncryptedZeroBlock(EVP_aes_192_ecb(), key192);
    struct TCase {
        std::size_t Available;
        std::size_t Count;
    };
    // Fewer bytes than counted only shorten the data; more are left unread.
    const TCase cases[] = {{9000, 8200}, {8200, 9000}, {100, 8192}, {0, 20}, {9000, 0}};
    for (TStreams kind : kAllStreams)
        for (const TCase& c : cases) {
            TDCP_rijndael cipher;
            cipher.SetKeyFromPassphrase<TDCP_sha1>(kPassphrase);
            const TBytes available(plain.begin(), plain.begin() + c.Available);
            std::size_t read = 0;
            const TBytes out = StreamThrough(cipher, kind, available, true, c.Count, &read);
            const std::size_t used = std::min(c.Available, c.Count);
            EXPECT_EQ(read, used) << c.Available << "/" << c.Count << " " << Name(kind);
            EXPECT_EQ(out, ReferenceCBC(key192, iv, TBytes(plain.begin(), plain.begin() + used)))
                << c.Available << "/" << c.Count << " " << Name(kind);
        }
}

// The passphrase is hashed with SHA-1, and the 160-bit digest is the key. This gives 12 rounds and
// the same IV as SetKey with that digest at 160 bits, for an empty passphrase and for bytes above
// 0x7F alike. A key set earlier must be replaced.
TEST(Rijndael, PassphraseKeysWithTheDigestCutToTheHashSize) {
    for (const std::string& passphrase : {kPassphrase, std::string(), std::string("\xe4\xf6\xfc\xdf", 4)}) {
        TDCP_rijndael fromPassphrase, fromDigest;
        fromPassphrase.SetKey(Pattern(32).data(), 256); // keyed before: must be replaced
        fromPassphrase.SetKeyFromPassphrase<TDCP_sha1>(passphrase);
        fromDigest.SetKey(Sha1(passphrase).data(), 160);
        EXPECT_EQ(fromPassphrase.Rounds(), 12);
        TBytes a(16), b(16);
        fromPassphrase.GetIV(a.data());
        fromDigest.GetIV(b.data());
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, EncryptedZeroBlock(EVP_aes_192_ecb(), FileKey(passphrase)));
    }

    TDCP_rijndael cipher;
    TSizelessHash hash;
    // A hash that reports no digest size makes keying throw and leaves the cipher unkeyed.
    ExpectRaises<EDCP_cipher>([&] { cipher.SetKeyFromPassphrase("x", hash); },
                              "Unable to allocate sufficient memory for hash digest", "EDCP_cipher",
                              "sizeless");
    EXPECT_FALSE(cipher.Initialized());
}

// Each listed operation, including SetIV, GetIV and RestartChain, raises "Cipher not initialized"
// both before any key and after Wipe.
TEST(Rijndael, UseBeforeKeyOrAfterWipeRaises) {
    std::uint8_t buffer[32] = {};
    const std::vector<std::pair<const char*, std::function<void(TDCP_rijndael&)>>> uses = {
        {"EncryptData", [&](TDCP_rijndael& c) { c.EncryptData(buffer, buffer, 20); }},
        {"DecryptData", [&](TDCP_rijndael& c) { c.DecryptData(buffer, buffer, 20); }},
        {"RestartChain", [](TDCP_rijndael& c) { c.RestartChain(); }},
        {"SetIV", [&](TDCP_rijndael& c) { c.SetIV(buffer); }},
        {"GetIV", [&](TDCP_rijndael& c) { c.GetIV(buffer); }},
        {"EncryptBlock", [&](TDCP_rijndael& c) { c.EncryptBlock(buffer, buffer); }},
        {"DecryptBlock", [&](TDCP_rijndael& c) { c.DecryptBlock(buffer, buffer); }},
        {"EncryptFromStream",
         [](TDCP_rijndael& c) {
             TMemoryStream in(std::string(20, 'x')), out;
             c.EncryptFromStream(in, out, 20);
         }},
    };
    for (bool wiped : {false, true})
        for (const auto& [name, use] : uses) {
            TDCP_rijndael cipher;
            if (wiped) {
                cipher.SetKeyFromPassphrase<TDCP_sha1>(kPassphrase);
                cipher.Wipe();
            }
            // A structured binding cannot be captured by a lambda before C++20, so it is bound to
            // a plain reference first.
            const auto& action = use;
            ExpectRaises<EDCP_blockcipher>([&] { action(cipher); }, "Cipher not initialized",
                                           "EDCP_blockcipher",
                                           std::string(name) + (wiped ? " after Wipe" : " before SetKey"));
        }
}

// Wipe clears the initialized flag, resets the rounds to 0, and fills the IV and chaining value
// with 0xFF. Keying again with the same passphrase must encrypt exactly as before.
TEST(Rijndael, WipeClearsKeyScheduleAndChainAndAllowsRekeying) {
    TProbe cipher;
    cipher.SetKeyFromPassphrase<TDCP_sha1>(kPassphrase);
    TBytes before(16), after(16);
    cipher.EncryptBlock(TBytes(16, 0).data(), before.data());

    cipher.Wipe();
    EXPECT_FALSE(cipher.Initialized());
    EXPECT_EQ(cipher.Rounds(), 0);
    EXPECT_EQ(cipher.IV(), TBytes(16, 0xFF));
    EXPECT_EQ(cipher.CV(), TBytes(16, 0xFF));

    cipher.SetKeyFromPassphrase<TDCP_sha1>(kPassphrase);
    cipher.EncryptBlock(TBytes(16, 0).data(), after.data());
    EXPECT_EQ(after, before);
}

TEST(Rijndael, OtherModesMatchLibcrypto) {
    struct TCase {
        TDCP_ciphermode Mode;
        const EVP_CIPHER* (*Reference)();
    };
    // Each mode is paired with its libcrypto counterpart, all under the 192-bit file key. Sizes 0,
    // 5, 48 and 53 include partial blocks.
    const TCase cases[] = {{cmCFB8bit, EVP_aes_192_cfb8},
                           {cmCFBblock, EVP_aes_192_cfb128},
                           {cmOFB, EVP_aes_192_ofb},
                           {cmCTR, EVP_aes_192_ctr}};
    const TBytes key192 = FileKey(kPassphrase);
    const TBytes iv = Pattern(16, 21);
    // The counter must carry across bytes, not just the lowest one.
    TBytes carryIV = iv;
    // With its last four bytes 0xFF, the counter's first increment wraps them and carries into
    // byte 11. A counter that bumps only its lowest byte would differ from libcrypto from the
    // second block on.
    std::fill(carryIV.begin() + 12, carryIV.end(), 0xFF);
    for (const TCase& c : cases)
        for (const TBytes& start : {iv, carryIV})
            for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{48}, std::size_t{53}}) {
                const TBytes plain = Pattern(size, 22);
                TDCP_rijndael cipher;
                cipher.SetKeyFromPassphrase<TDCP_sha1>(kPassphrase);
                cipher.SetCipherMode(c.Mode);
                cipher.SetIV(start.data());
                TBytes data = plain;
                cipher.EncryptData(data.data(), data.data(), size);
                EXPECT_EQ(data, Reference(c.Reference(), key192, start.data(), plain))
                    << c.Mode << " " << size;
                // RestartChain returns to the IV set by SetIV, so decryption starts where
                // encryption did.
                cipher.RestartChain();
                cipher.DecryptData(data.data(), data.data(), size);
                EXPECT_EQ(data, plain) << c.Mode << " " << size;
            }
}

TEST(Rijndael, TextVariantsUseBase64) {
    TDCP_rijndael cipher;
    cipher.SetKeyFromPassphrase<TDCP_sha1>(kPassphrase);
    const std::string plain = "Kennwort \xe4 123";
    const std::string encoded = cipher.EncryptString(plain);

    TBytes expected =
        ReferenceCBC(FileKey(kPassphrase), EncryptedZeroBlock(EVP_aes_192_ecb(), FileKey(kPassphrase)),
                     TBytes(plain.begin(), plain.end()));
    // Base64 takes 4 characters for each started group of 3 bytes.
    std::string base64(4 * ((expected.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), expected.data(),
                    static_cast<int>(expected.size()));
    EXPECT_EQ(encoded, base64);

    // Lengths 0 to 3 and 17 cover each Base64 padding case. For example, 17 bytes give 17
    // ciphertext bytes and 24 characters ending in one '='.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{17}}) {
        const std::string text = plain.substr(0, size);
        cipher.RestartChain();
        const std::string e = cipher.EncryptString(text);
        cipher.RestartChain();
        EXPECT_EQ(cipher.DecryptString(e), text) << size;
    }
    // Inputs of the wrong length, with a character outside the alphabet, or with '=' where data
    // belongs each raise "Invalid Base64 text".
    for (const char* bad : {"abc", "ab!d", "a===", "ab=d", "abc=\n!"}) {
        ExpectRaises<EDCP_cipher>([&] { cipher.DecryptString(bad); }, "Invalid Base64 text", "EDCP_cipher",
                                  bad);
    }
}
