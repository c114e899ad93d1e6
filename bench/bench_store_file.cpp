// Loading and saving a key file of 65535 keys with remarks and histories, next to
// the plain libcrypto decryption and encryption of the same file, and the peak
// memory of a load.
//
// The peak memory and the fresh-process times are measured in new processes (this
// program started again with --peak-load FILE or --fresh load|decrypt FILE), so
// that nothing the benchmarks allocated before counts: in a long-running process a
// load reuses memory that a first load must still fault in.
#include "bench_keys.h"
#include "tr_class.h"
#include "tr_config.h"
#include "tr_heap.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <malloc.h>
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
    FillBenchCollection(list, "Benchmark-Passwort");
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
// Returns a context set up for either direction.
EVP_CIPHER_CTX* FileCipher(bool encrypt) {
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
    EVP_CipherInit_ex(ctx, EVP_aes_192_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    return ctx;
}

void RawDecrypt(const std::string& file, std::string& out) {
    int n = 0;
    EVP_CIPHER_CTX* ctx = FileCipher(false);
    const std::size_t body = (file.size() - 5) / 16 * 16;
    out.resize(body + 16);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(file.data() + 5), static_cast<int>(body));
    EVP_CIPHER_CTX_free(ctx);
}

// The same bytes encrypted the same way, for the save.
void RawEncrypt(const std::string& plain, std::string& out) {
    int n = 0;
    EVP_CIPHER_CTX* ctx = FileCipher(true);
    const std::size_t body = plain.size() / 16 * 16;
    out.resize(body + 16);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(body));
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

// Encrypting the file's content and writing it to a file, as a save does at least.
void BM_RawEncryptSameBytes(benchmark::State& state) {
    std::string file;
    std::string plain;
    ReadAll(FilePath(), file);
    RawDecrypt(file, plain);
    std::string out;
    const std::string target = FilePath() + ".raw";
    for (auto _ : state) {
        RawEncrypt(plain, out);
        if (FILE* f = std::fopen(target.c_str(), "wb")) {
            std::fwrite(out.data(), 1, out.size(), f);
            std::fclose(f);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(plain.size()));
}

void BM_RekeyLoadedFile(benchmark::State& state) {
    TSecretList list;
    list.LoadFromFile(FilePath());
    bool flip = false;
    for (auto _ : state) {
        list.SetMasterPassword(flip ? "Benchmark-Passwort" : "Anderes Passwort");
        flip = !flip;
    }
}

BENCHMARK(BM_LoadKeyFile)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_SaveKeyFile)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RekeyLoadedFile)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RawDecryptSameFile)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RawEncryptSameBytes)->Unit(benchmark::kMillisecond)->MinTime(2);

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
// The collection's own size is what the allocator hands out for it (with the
// allocator's overhead per block); the resident figure adds the program's code
// and libraries the load touches for the first time.
int PeakLoad(const char* file) {
    const long before = MaxRssKb();
    const long residentBefore = ResidentKb();
    const std::size_t allocatedBefore = ::mallinfo2().uordblks;
    TSecretList list;
    const int result = list.LoadFromFile(file);
    std::printf("%d %ld %ld %d %ld %zu\n", result, before, MaxRssKb(), list.Count(), ResidentKb() - residentBefore,
                ::mallinfo2().uordblks - allocatedBefore);
    return 0;
}

// Processor time of this process so far, in milliseconds: on a busy machine the
// wall time says more about the neighbours than about the work.
double CpuMilliseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The child's part of a fresh-process time: the work once, in a process that has
// allocated nothing yet. Prints wall and processor milliseconds.
int FreshRun(const char* what, const char* file) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMilliseconds();
    auto report = [&] {
        std::printf("%.3f %.3f\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                    CpuMilliseconds() - cpuStart);
        std::fflush(stdout);
    };
    if (std::strcmp(what, "load") == 0) {
        TSecretList list;
        list.LoadFromFile(file);
        report();
        std::_Exit(0); // the collection's teardown is not part of a load
    }
    std::string bytes;
    std::string out;
    ReadAll(file, bytes);
    RawDecrypt(bytes, out);
    benchmark::DoNotOptimize(out.data());
    report();
    return 0;
}

struct TFreshTimes {
    double Wall = 0;
    double Cpu = 0;
};

// Medians of runs of the work in a new process each.
TFreshTimes FreshMedian(const char* self, const char* what) {
    std::vector<double> walls, cpus;
    for (int i = 0; i < 9; ++i) {
        const std::string command = std::string(self) + " --fresh " + what + " " + FilePath();
        FILE* pipe = ::popen(command.c_str(), "r");
        double wall = 0, cpu = 0;
        if (pipe != nullptr && std::fscanf(pipe, "%lf %lf", &wall, &cpu) == 2) {
            walls.push_back(wall);
            cpus.push_back(cpu);
        }
        if (pipe != nullptr)
            ::pclose(pipe);
    }
    if (walls.empty())
        return {};
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

void ReportFreshProcessTimes(const char* self) {
    const TFreshTimes load = FreshMedian(self, "load");
    const TFreshTimes decrypt = FreshMedian(self, "decrypt");
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("fresh process, median of 9: load %.1f ms wall / %.1f ms processor, read + raw decryption "
                "%.1f ms wall / %.1f ms processor: load/decrypt = %.1f wall, %.1f processor (goal at most 5)\n",
                load.Wall, load.Cpu, decrypt.Wall, decrypt.Cpu, ratio(load.Wall, decrypt.Wall),
                ratio(load.Cpu, decrypt.Cpu));
}

void ReportPeakMemoryAndRatio(const char* self) {
    const std::string command = std::string(self) + " --peak-load " + FilePath();
    FILE* pipe = ::popen(command.c_str(), "r");
    int result = -1, count = 0;
    long before = 0, after = 0, kept = 0;
    std::size_t allocated = 0;
    if (pipe == nullptr ||
        std::fscanf(pipe, "%d %ld %ld %d %ld %zu", &result, &before, &after, &count, &kept, &allocated) != 6) {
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
    std::printf("resident after the load: %.1f MB = %.2f x the file size\n", keptMb, keptMb / fileMb);
    const double collectionMb = static_cast<double>(allocated) / 1e6;
    std::printf("the loaded collection (allocated): %.1f MB = %.2f x the file size (goal at most 1.3)\n",
                collectionMb, collectionMb / fileMb);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--peak-load") == 0)
        return PeakLoad(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--fresh") == 0) {
        UseLargeHeapPages(argv); // as tresinfo does
        return FreshRun(argv[2], argv[3]);
    }
    BuildBigFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportPeakMemoryAndRatio(argv[0]);
    ReportFreshProcessTimes(argv[0]);
    std::filesystem::remove_all(std::filesystem::path(FilePath()).parent_path());
    return 0;
}
