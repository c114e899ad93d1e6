// Wall time of tresinfo on a key file with the most keys the format allows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tr_class.h"

namespace {

const char* const kPassword = "Bench-Passwort";

// Writes kMaxListCount keys with every text field, both dates, a category and one history entry,
// so the tool has the largest file the format takes.
void WriteKeyFile(const std::string& name) {
        TSecretList list;
        list.SetMasterPassword(kPassword);
        for (int c = 0; c < 20; ++c)
            list.Categories().push_back("Kategorie " + std::to_string(c));
        for (int i = 0; i < kMaxListCount; ++i) {
            auto key = std::make_unique<TSecret>(&list);
            std::string n = std::to_string(i);
            key->SetDescription("Schl\xFCssel Nummer " + n);
            key->SetLogin("benutzer" + n + "@example.org");
            key->SetPassword("g3h31m-" + n);
            key->SetReference("REF-" + n);
            key->SetURL("https://dienst" + n + ".example.org/anmelden");
            key->SetRemarks("Erste Zeile der Anmerkung\r\nZweite Zeile " + n);
            // Months cycle 1 to 12 and days 1 to 28, so each date exists in every month: i = 13
            // gives month 2, day 14.
            key->SetCreationDate(EncodeDate(2020, 1 + i % 12, 1 + i % 28));
            key->SetExpirationDate(EncodeDate(2030, 1 + i % 12, 1 + i % 28));
            // i % 21 spans 0 to 20, one value more than the 20 categories added above.
            key->SetCategory(static_cast<unsigned char>(i % 21));
            key->History = {"01.01.2019 alt-" + n};
            list.Add(std::move(key));
        }
        list.SaveToFile(name);
}

const std::string& KeyFile() {
    static const std::string fileName = [] {
        // The process id in the name keeps runs started at the same time apart.
        std::string name = "/tmp/bench_tresinfo_" + std::to_string(::getpid()) + ".trl";
        WriteKeyFile(name);
        // Registered inside the initializer, so the file is removed at normal exit only once it
        // was written; by then KeyFile() returns the finished static without rebuilding it.
        std::atexit([] { std::remove(KeyFile().c_str()); });
        return name;
    }();
    return fileName;
}

void RunTool(const char* action) {
    std::vector<std::string> args = {TRESINFO_PATH, KeyFile(), kPassword, action, "*"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child sees only LANG and the two variables below when the parent has them set; the rest
    // of the parent's environment is left out.
    std::vector<std::string> env = {"LANG=de_DE.UTF-8"};
    for (const char* name : {"TRESORIA_FILE_PASSPHRASE", "TRESORIA_FIELD_KEY"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's output goes to /dev/null, so it neither mixes with the benchmark table nor costs
    // terminal time.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start tresinfo");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal or a non-zero exit throws and ends the benchmark run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("tresinfo failed");
}

double ChildCpuSeconds() {
    rusage usage{};
    // RUSAGE_CHILDREN counts only children already waited for, which RunTool does before
    // returning.
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall time depends on how busy the machine is; the tool's own CPU time is
// reported beside it.
void RunBenchmark(benchmark::State& state, const char* action) {
    // Writing the file happens here, before the baseline and the timed loop, so neither figure
    // includes it.
    KeyFile();
    double before = ChildCpuSeconds();
    for (auto _ : state)
        RunTool(action);
    // The children's CPU time since the baseline, averaged per run: three runs using 1.5 s in all
    // give 500 ms.
    state.counters["tool_cpu_ms"] =
        benchmark::Counter((ChildCpuSeconds() - before) * 1000 / static_cast<double>(state.iterations()));
}

void BM_ListAllKeys(benchmark::State& state) {
    RunBenchmark(state, "S");
}
// The work runs in a child, so this process's own CPU time says little; wall time is reported
// instead.
BENCHMARK(BM_ListAllKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllDataOfAllKeys(benchmark::State& state) {
    RunBenchmark(state, "A");
}
BENCHMARK(BM_AllDataOfAllKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // --write-file PATH: only writes the key file, for bench/peer_side_by_side.sh.
    if (argc == 3 && std::string(argv[1]) == "--write-file") {
        // Writes the same file to the given path and exits before the benchmark library sees the
        // arguments.
        WriteKeyFile(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
