// The windowed program as a user starts it: a new process, from its start until
// its window is mapped on the X server, with no file and with a key file of
// 65535 keys given on the command line (with its master password), and the
// resident memory of the process at that moment.
//
// Needs an X server with a window manager: run it through bench/start_under_xvfb.sh,
// or with DISPLAY set to one. Each run gets an empty settings folder, so every
// start is a first start with the default settings.
#include "bench_keys.h"
#include "tr_class.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const kPassword = "Start-Passwort";

std::string Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tr-bench-start-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        return std::string(pattern);
    }();
    return folder;
}

std::string KeyFile() {
    static const std::string path = [] {
        const std::string name = Folder() + "/start.trl";
        TSecretList list;
        FillBenchCollection(list, kPassword);
        list.SaveToFile(name);
        return name;
    }();
    return path;
}

long ResidentKb(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/statm";
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct TStart {
    double Milliseconds = 0;
    long ResidentKb = 0;
};

// Starts the program and waits for the first top-level window mapped after it.
TStart StartOnce(const std::vector<std::string>& arguments) {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        throw std::runtime_error("no X server (DISPLAY)");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const std::string config = Folder() + "/config-" + std::to_string(std::rand());
    std::filesystem::create_directories(config);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("XDG_CONFIG_HOME=" + config);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {TRESAFE_PATH};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start tresafe");
    TStart result;
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped) {
            result.Milliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            result.ResidentKb = ResidentKb(pid);
            break;
        }
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    xcb_disconnect(x);
    std::filesystem::remove_all(config);
    return result;
}

void Run(benchmark::State& state, const std::vector<std::string>& arguments, double fileBytes) {
    long resident = 0;
    for (auto _ : state) {
        const TStart start = StartOnce(arguments);
        state.SetIterationTime(start.Milliseconds / 1000.0);
        resident = std::max(resident, start.ResidentKb);
    }
    state.counters["resident_MB"] = static_cast<double>(resident) * 1024 / 1e6;
    if (fileBytes > 0)
        state.counters["resident_per_file"] = static_cast<double>(resident) * 1024 / fileBytes;
}

void BM_StartNoFile(benchmark::State& state) {
    Run(state, {}, 0);
}

void BM_StartWith65535Keys(benchmark::State& state) {
    const std::string file = KeyFile();
    Run(state, {file, kPassword}, static_cast<double>(std::filesystem::file_size(file)));
}

BENCHMARK(BM_StartNoFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_StartWith65535Keys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
