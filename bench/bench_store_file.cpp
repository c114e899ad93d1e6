// Loading and saving a key file of 65535 keys with remarks and histories, next to
// the plain libcrypto decryption of the same file, and the peak memory of a load.
//
// The peak memory is measured in a fresh process (this program started again with
// --peak-load FILE), so that nothing the benchmarks allocated before counts.
#include "tr_class.h"
#include "tr_config.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string FilePath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/tr-bench-file-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        return std::string(pattern) + "/big.trl";
    }();
    return path;
}

void BuildBigFile() {
    TSecretList list;
    list.SetMasterPassword("Benchmark-Passwort");
    for (int c = 0; c < 20; ++c)
        list.Categories().push_back("Kategorie " + std::to_string(c));
    for (int i = 0; i < 65535; ++i) {
        auto key = std::make_unique<TSecret>(&list);
        const std::string n = std::to_string(i);
        key->SetDescription("Zugang " + n);
        key->SetLogin("benutzer" + n + "@example.org");
        key->SetPassword("Pw!" + n + "x9Qz");
        key->SetReference("REF-" + n);
        key->SetURL("https://portal.example.org/konto/" + n);
        key->SetRemarks("Angelegt f\xfcr Konto " + n +
                        ".\r\nR\xfc"
                        "ckfrage unter 0123/" +
                        n);
        key->SetCategory(static_cast<unsigned char>(i % 21));
        key->SetCreationDate(EncodeDate(2008, 1 + i % 12, 1 + i % 28));
        key->SetExpirationDate(i % 3 ? 0 : EncodeDate(2030, 6, 30));
        key->History = {"01.02.2007 alt" + n};
        if (i % 4 == 0)
            key->History.push_back("03.04.2006 \xe4lter" + n);
        list.Add(std::move(key));
    }
    list.SaveToFile(FilePath());
}

// Reads the file into a buffer that is kept between calls, as plainly as it gets.
void ReadAll(const std::string& name, std::string& buffer) {
    buffer.resize(std::filesystem::file_size(name));
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        buffer.resize(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
    }
}

// The file's outer layer by libcrypto alone: AES with the SHA-1 digest of the
// passphrase padded to 24 bytes, CBC from IV = E(zero block), over the full blocks.
void RawDecrypt(const std::string& file, std::string& out) {
    std::array<unsigned char, 24> key{};
    SHA1(reinterpret_cast<const unsigned char*>(FilePassphrase().data()), FilePassphrase().size(),
         key.data());
    std::array<unsigned char, 16> iv{};
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_192_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::array<unsigned char, 16> zero{};
    EVP_EncryptUpdate(ctx, iv.data(), &n, zero.data(), 16);
    EVP_DecryptInit_ex(ctx, EVP_aes_192_cbc(), nullptr, key.data(), iv.data());
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    const std::size_t body = (file.size() - 5) / 16 * 16;
    out.resize(body + 16);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(file.data() + 5), static_cast<int>(body));
    EVP_CIPHER_CTX_free(ctx);
}

void BM_LoadKeyFile(benchmark::State& state) {
    for (auto _ : state) {
        TSecretList list;
        benchmark::DoNotOptimize(list.LoadFromFile(FilePath()));
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(FilePath())));
}

void BM_SaveKeyFile(benchmark::State& state) {
    TSecretList list;
    list.LoadFromFile(FilePath());
    const std::string target = FilePath() + ".saved";
    for (auto _ : state)
        list.SaveToFile(target);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(target)));
}

void BM_RawDecryptSameFile(benchmark::State& state) {
    std::string file;
    std::string out;
    for (auto _ : state) {
        ReadAll(FilePath(), file); // the load reads the file too
        RawDecrypt(file, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(FilePath())));
}

BENCHMARK(BM_LoadKeyFile)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_SaveKeyFile)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RawDecryptSameFile)->Unit(benchmark::kMillisecond)->MinTime(2);

long MaxRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The child's part: load once and print the peak resident memory before and after,
// and what stays resident once the load is done (the collection itself).
int PeakLoad(const char* file) {
    const long before = MaxRssKb();
    const long residentBefore = ResidentKb();
    TSecretList list;
    const int result = list.LoadFromFile(file);
    std::printf("%d %ld %ld %d %ld\n", result, before, MaxRssKb(), list.Count(),
                ResidentKb() - residentBefore);
    return 0;
}

void ReportPeakMemoryAndRatio(const char* self) {
    const std::string command = std::string(self) + " --peak-load " + FilePath();
    FILE* pipe = ::popen(command.c_str(), "r");
    int result = -1, count = 0;
    long before = 0, after = 0, kept = 0;
    if (pipe == nullptr ||
        std::fscanf(pipe, "%d %ld %ld %d %ld", &result, &before, &after, &count, &kept) != 5) {
        std::fprintf(stderr, "peak memory measurement failed\n");
        return;
    }
    ::pclose(pipe);

    auto median = [](auto work) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            const std::clock_t start = std::clock();
            work();
            times.push_back(1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
        }
        std::sort(times.begin(), times.end());
        return times[2];
    };
    const double load = median([] {
        TSecretList list;
        list.LoadFromFile(FilePath());
    });
    std::string file;
    std::string out;
    const double decrypt = median([&] {
        ReadAll(FilePath(), file);
        RawDecrypt(file, out);
    });
    const double fileMb = static_cast<double>(std::filesystem::file_size(FilePath())) / 1e6;
    const double peakMb = static_cast<double>(after - before) * 1024 / 1e6;
    std::printf("\nkey file: %.1f MB, %d keys (result %d)\n", fileMb, count, result);
    std::printf("load %.1f ms, raw decryption %.1f ms (processor time): load/decrypt = %.1f\n", load, decrypt,
                load / decrypt);
    std::printf(
        "peak memory of a load: %.1f MB above the process start (%.1f MB total) = %.2f x the file size\n",
        peakMb, static_cast<double>(after) * 1024 / 1e6, peakMb / fileMb);
    const double keptMb = static_cast<double>(kept) * 1024 / 1e6;
    std::printf("of which the loaded collection keeps %.1f MB = %.2f x the file size\n", keptMb,
                keptMb / fileMb);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--peak-load") == 0)
        return PeakLoad(argv[2]);
    BuildBigFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportPeakMemoryAndRatio(argv[0]);
    std::filesystem::remove_all(std::filesystem::path(FilePath()).parent_path());
    return 0;
}
