// Sealed key files and the early password check:
//  - the key derivation at the default cost;
//  - a 65535-key file loaded sealed (derivation apart: the file is sealed with the
//    cheapest cost) against the same file in 2.52;
//  - after the benchmarks, figures printed once: a wrong password on a 2 GB file
//    whose header is valid, the peak memory of reading devices without end, and a
//    large body's load time and peak memory against its size. Peaks are measured in
//    a fresh process (this program started again with --peak ...).
#include "bench_keys.h"
#include "tr_class.h"
#include "tr_class_file.h"
#include "tr_sealed.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr TSealCost kCheap{1, 8};
const AnsiString kPassword = "Benchmark-Passwort";

std::string Folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/tr-bench-sealed-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        return std::string(pattern);
    }();
    return path;
}

std::string ClassicPath() {
    return Folder() + "/keys.trl";
}
std::string SealedPath() {
    return Folder() + "/sealed.trl";
}

// The same collection as the 2.52 load benchmark: 65535 keys with remarks and histories.
void BuildFiles() {
    TSecretList list;
    FillBenchCollection(list, kPassword);
    list.SaveToFile(ClassicPath());
    SetSealCostForNewKeys(kCheap);
    list.SaveToFile(SealedPath(), TKeyFileFormat::Sealed);
    SetSealCostForNewKeys(DefaultSealCost());
}

void BM_DeriveKeyDefaultCost(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(TSealKey::Derive(kPassword, DefaultSealCost()));
}

void BM_Load65535Classic(benchmark::State& state) {
    for (auto _ : state) {
        TSecretList list;
        if (list.LoadFromFile(ClassicPath(), kPassword) != lrLoaded)
            state.SkipWithError("not loaded");
    }
}

void BM_Load65535SealedCheapDerivation(benchmark::State& state) {
    for (auto _ : state) {
        TSecretList list;
        if (list.LoadFromFile(SealedPath(), kPassword) != lrLoaded)
            state.SkipWithError("not loaded");
    }
}

BENCHMARK(BM_DeriveKeyDefaultCost)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Load65535Classic)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Load65535SealedCheapDerivation)->Unit(benchmark::kMillisecond)->MinTime(3);

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

long MaxRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 2 GB file whose first bytes are a valid header of many keys (the rest a hole):
// the wrong password must cost the header only.
void ReportWrongPasswordOnLargeFile() {
    TSecretList list;
    list.SetMasterPassword(kPassword);
    auto key = std::make_unique<TSecret>(&list);
    key->SetRemarks(std::string(1000, 'r'));
    list.Add(std::move(key));
    std::string classic = SaveKeyFileToBytes(list);
    classic.resize(5 + 4 * 16); // whole cipher blocks of the header
    const std::string name = Folder() + "/huge.trl";
    {
        std::ofstream out(name, std::ios::binary);
        out << classic;
    }
    std::filesystem::resize_file(name, 2ull << 30);
    TSecretList probe;
    const auto start = std::chrono::steady_clock::now();
    const TLoadResult result = probe.LoadFromFile(name, "falsch");
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    std::printf("wrong password, 2 GB file with a valid header: %.3f ms (result %d)\n", seconds * 1000,
                int(result));
    std::filesystem::remove(name);
}

// A large body: time and peak memory against the file size, in a fresh process.
std::string BuildLargeBody(int keys) {
    TSecretList list;
    list.SetMasterPassword(kPassword);
    for (int i = 0; i < keys; ++i) {
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription("Zugang " + std::to_string(i));
        key->SetRemarks(std::string(65535, char('a' + i % 26)));
        key->History = {std::string(65533, 'h')};
        list.Add(std::move(key));
    }
    const std::string name = Folder() + "/large-" + std::to_string(keys) + ".trl";
    list.SaveToFile(name);
    return name;
}

int PeakChild(const char* mode, const char* file) {
    const long before = MaxRssKb();
    TSecretList list;
    // Processor time: on a shared machine the wall clock says more about the neighbours.
    const std::clock_t start = std::clock();
    const TLoadResult result =
        std::strcmp(mode, "password") == 0 ? list.LoadFromFile(file, kPassword) : list.LoadFromFile(file);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf("%d %ld %ld %.3f\n", int(result), before, MaxRssKb(), seconds);
    return 0;
}

bool RunChild(const char* self, const std::string& mode, const std::string& file, int& result, double& peakMb,
              double& seconds) {
    const std::string command = std::string(self) + " --peak " + mode + " " + file;
    FILE* pipe = ::popen(command.c_str(), "r");
    long before = 0, after = 0;
    const bool ok = pipe && std::fscanf(pipe, "%d %ld %ld %lf", &result, &before, &after, &seconds) == 4;
    if (pipe)
        ::pclose(pipe);
    peakMb = double(after - before) * 1024 / 1e6;
    return ok;
}

void ReportDevicesAndLargeBodies(const char* self) {
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        int result = 0;
        double peak = 0, seconds = 0;
        if (RunChild(self, "none", device, result, peak, seconds))
            std::printf("%s: result %d after %.3f ms processor time, peak memory %.2f MB above the process start\n", device,
                        result, seconds * 1000, peak);
    }
    for (int keys : {1000, 4000, 8000}) {
        const std::string name = BuildLargeBody(keys);
        const double fileMb = double(std::filesystem::file_size(name)) / 1e6;
        int result = 0;
        double peak = 0, seconds = 0;
        if (RunChild(self, "password", name, result, peak, seconds))
            std::printf("large body %.0f MB (%d keys): load %.2f s processor time (%.0f MB/s), peak memory %.0f MB = %.2f x the "
                        "file (result %d)\n",
                        fileMb, keys, seconds, fileMb / seconds, peak, peak / fileMb, result);
        std::filesystem::remove(name);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
        return PeakChild(argv[2], argv[3]);
    BuildFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    ReportWrongPasswordOnLargeFile();
    ReportDevicesAndLargeBodies(argv[0]);
    std::filesystem::remove_all(Folder());
    return 0;
}
