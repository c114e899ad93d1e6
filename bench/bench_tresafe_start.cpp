// The windowed program as a user starts it: a new process, from its start until
// its window is mapped on the X server, with no file and with a key file of
// 65535 keys given on the command line (with its master password), and the
// memory of the process at that moment and once it has settled (the start
// page's background work done).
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
#include <cstring>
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

// Memory the process allocated itself (anonymous pages: heap, stacks, copies
// of written library data). Library code and data read from files are left
// out: they count as private or shared depending on which other programs run.
long PrivateKb(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    long total = 0;
    if (FILE* smaps = std::fopen(path.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, smaps)) {
            long kb = 0;
            if (std::sscanf(line, "Anonymous: %ld kB", &kb) == 1)
                total += kb;
        }
        std::fclose(smaps);
    }
    return total;
}

// Processor time the process has used so far, in clock ticks.
long long CpuTicks(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    long long user = 0, system = 0;
    if (FILE* stat = std::fopen(path.c_str(), "r")) {
        // Fields 14 and 15 follow the command name, which ends with the last ')'.
        char line[1024];
        if (std::fgets(line, sizeof line, stat))
            if (const char* end = std::strrchr(line, ')'))
                if (std::sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &user,
                                &system) != 2)
                    user = system = 0;
        std::fclose(stat);
    }
    return user + system;
}

// Waits until the process has used no processor time for half a second (the
// start page's background work is done), at most 20 seconds.
void WaitUntilSettled(pid_t pid) {
    long long last = CpuTicks(pid);
    int quiet = 0;
    for (int i = 0; i < 200 && quiet < 5; ++i) {
        ::usleep(100000);
        const long long now = CpuTicks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

struct TStart {
    double Milliseconds = 0;
    long ResidentKb = 0;
    long PrivateKb = 0;
    // The same once the program has settled: what it holds while in use.
    long SettledResidentKb = 0;
    long SettledPrivateKb = 0;
};

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// True when the window manager lists a client window whose title starts with the text.
bool ClientTitled(xcb_connection_t* x, xcb_window_t root, const std::string& title) {
    static const xcb_atom_t clientList = Atom(x, "_NET_CLIENT_LIST");
    static const xcb_atom_t wmName = Atom(x, "_NET_WM_NAME");
    static const xcb_atom_t utf8 = Atom(x, "UTF8_STRING");
    xcb_get_property_reply_t* list =
        xcb_get_property_reply(x, xcb_get_property(x, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr);
    bool found = false;
    if (list) {
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        const int count = xcb_get_property_value_length(list) / 4;
        for (int i = 0; i < count && !found; ++i) {
            xcb_get_property_reply_t* name =
                xcb_get_property_reply(x, xcb_get_property(x, 0, windows[i], wmName, utf8, 0, 256), nullptr);
            if (name) {
                const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                                       static_cast<size_t>(xcb_get_property_value_length(name)));
                found = text.rfind(title, 0) == 0;
                std::free(name);
            }
        }
        std::free(list);
    }
    return found;
}

// Starts the program and waits until its main window is mapped and carries the
// title it gets when it is ready (with a file: once the file is open).
TStart StartOnce(const std::vector<std::string>& arguments, const std::string& title) {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        throw std::runtime_error("no X server (DISPLAY)");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;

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
    // TRESAFE_START_PROGRAM measures another program the same way (a bare Qt
    // window, to see the toolkit's own share of the start).
    const char* program = std::getenv("TRESAFE_START_PROGRAM");
    std::vector<std::string> args = {program && *program ? program : TRESAFE_PATH};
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
    // A map alone is not enough: the window is shown before the file given on
    // the command line is opened. Poll the title every millisecond.
    const auto deadline = start + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x))
            std::free(event);
        if (ClientTitled(x, screen->root, title)) {
            result.Milliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            result.ResidentKb = ResidentKb(pid);
            result.PrivateKb = PrivateKb(pid);
            break;
        }
        ::usleep(1000);
    }
    if (result.Milliseconds == 0)
        throw std::runtime_error("tresafe showed no window titled " + title);
    WaitUntilSettled(pid);
    result.SettledResidentKb = ResidentKb(pid);
    result.SettledPrivateKb = PrivateKb(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    xcb_disconnect(x);
    std::filesystem::remove_all(config);
    return result;
}

void Run(benchmark::State& state, const std::vector<std::string>& arguments, const std::string& title,
         double fileBytes) {
    long resident = 0, own = 0, settled = 0;
    for (auto _ : state) {
        const TStart start = StartOnce(arguments, title);
        state.SetIterationTime(start.Milliseconds / 1000.0);
        resident = std::max(resident, start.ResidentKb);
        own = std::max(own, start.PrivateKb);
        settled = std::max(settled, start.SettledPrivateKb);
    }
    state.counters["resident_MB"] = static_cast<double>(resident) * 1024 / 1e6;
    state.counters["anonymous_MB"] = static_cast<double>(own) * 1024 / 1e6;
    state.counters["settled_anonymous_MB"] = static_cast<double>(settled) * 1024 / 1e6;
    if (fileBytes > 0) {
        state.counters["resident_per_file"] = static_cast<double>(resident) * 1024 / fileBytes;
        state.counters["anonymous_per_file"] = static_cast<double>(own) * 1024 / fileBytes;
        state.counters["settled_anonymous_per_file"] = static_cast<double>(settled) * 1024 / fileBytes;
    }
}

void BM_StartNoFile(benchmark::State& state) {
    Run(state, {}, "Tresoria", 0);
}

void BM_StartWith65535Keys(benchmark::State& state) {
    const std::string file = KeyFile();
    Run(state, {file, kPassword}, "Tresoria - start.trl", static_cast<double>(std::filesystem::file_size(file)));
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
