// Stream encryption of 16 MiB against libcrypto's own AES-192-CBC over the
// same buffer: the engine should keep at least 0.8 of libcrypto's speed.
// Compare memory streams with libcrypto into a second buffer, and the in-place
// views (as the key file code uses them) with libcrypto in place.
#include "dcp_rijndael.h"
#include "dcp_sha1.h"
#include "tr_stream.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kSize = 16 * 1024 * 1024;
const std::string kPassphrase = "Hp7rKe2Wy9Ln4Gz&c";

std::string& Data() {
    static std::string data = [] {
        std::string bytes(kSize, '\0');
        std::uint32_t x = 1;
        for (char& c : bytes) {
            x = x * 1103515245u + 12345;
            c = static_cast<char>(x >> 16);
        }
        return bytes;
    }();
    return data;
}

// Argument 0: from one memory stream into another (the output stream is
// reused, so its growth is not measured); 1: in place through two views over
// one buffer, each chunk copied through the cipher's buffer.
void CipherStream(benchmark::State& state, bool encrypt) {
    const bool views = state.range(0) == 1;
    std::string buffer = Data();
    TMemoryStream input(Data());
    TMemoryStream output;
    TDCP_rijndael cipher;
    for (auto _ : state) {
        cipher.SetKeyFromPassphrase<TDCP_sha1>(kPassphrase);
        std::size_t n;
        if (views) {
            TBufferViewStream in(buffer.data(), buffer.size());
            TBufferViewStream out(buffer.data(), buffer.size());
            n = encrypt ? cipher.EncryptFromStream(in, out, kSize) : cipher.DecryptFromStream(in, out, kSize);
        } else {
            input.SetPosition(0);
            output.SetPosition(0);
            n = encrypt ? cipher.EncryptFromStream(input, output, kSize)
                        : cipher.DecryptFromStream(input, output, kSize);
        }
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetLabel(views ? "in-place views" : "memory streams");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

// The reference, alike: argument 0 into a second buffer, 1 in place.
void LibcryptoCBC(benchmark::State& state, bool encrypt) {
    const bool inPlace = state.range(0) == 1;
    std::string buffer = Data();
    std::string output(kSize, '\0');
    unsigned char key[24] = {1, 2, 3};
    unsigned char iv[16] = {4, 5, 6};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int length = 0;
        EVP_CipherInit_ex(context, EVP_aes_192_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(context, 0);
        auto* in = reinterpret_cast<unsigned char*>(buffer.data());
        auto* out = inPlace ? in : reinterpret_cast<unsigned char*>(output.data());
        EVP_CipherUpdate(context, out, &length, in, static_cast<int>(kSize));
        benchmark::DoNotOptimize(length);
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(context);
    state.SetLabel(inPlace ? "in place" : "into a second buffer");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

void BM_EncryptFromStream(benchmark::State& state) {
    CipherStream(state, true);
}
void BM_DecryptFromStream(benchmark::State& state) {
    CipherStream(state, false);
}
void BM_LibcryptoEncryptCBC(benchmark::State& state) {
    LibcryptoCBC(state, true);
}
void BM_LibcryptoDecryptCBC(benchmark::State& state) {
    LibcryptoCBC(state, false);
}

} // namespace

BENCHMARK(BM_EncryptFromStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibcryptoEncryptCBC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptFromStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibcryptoDecryptCBC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
