// The real tresafe process as others see it: the master password given on its
// command line leaves the process table at once, no process of the same user
// can read its memory, it writes no core file, and a dump taken by root while
// a file is open holds the password nowhere.
// Test time limit: 90 s
#include "../common/process_check.h"
#include "tr_class.h"

#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string kPassword = "Kx7-Wortschatz-Qv9";

// In one read: a core file has hundreds of megabytes.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    const std::streamsize size = in ? static_cast<std::streamsize>(in.tellg()) : 0;
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    in.seekg(0);
    in.read(bytes.data(), size);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (size <= 0) { // /proc files tell no size
        std::ifstream again(name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>());
    }
    return bytes;
}

// CPU time the process has used, in clock ticks.
long CpuTicks(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// Started, the file opened and the window idle: its CPU time stands still.
bool WaitUntilIdle(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    long last = CpuTicks(pid);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const long now = CpuTicks(pid);
        if (now < 0)
            return false;
        if (now == last)
            return true;
        last = now;
    }
    return false;
}

std::string Utf16(const std::string& ascii) {
    std::string wide;
    for (char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

struct TRunning {
    pid_t Pid = -1;
    std::string Dir;
    ~TRunning() {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
};

} // namespace

class TestProcess : public QObject {
    Q_OBJECT
private slots:
    void passwordStaysOutOfTheProcessTableAndTheDump_data();
    void passwordStaysOutOfTheProcessTableAndTheDump();
};

void TestProcess::passwordStaysOutOfTheProcessTableAndTheDump_data() {
    QTest::addColumn<bool>("fromStandardInput");
    QTest::newRow("argument") << false;
    QTest::newRow("standard input") << true;
}

void TestProcess::passwordStaysOutOfTheProcessTableAndTheDump() {
    QFETCH(bool, fromStandardInput);
    const fs::path dir = fs::temp_directory_path() / ("tresafe-process-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "Bank.trl").string();
    {
        TSecretList list;
        list.SetMasterPassword(kPassword);
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription("Girokonto");
        key->SetPassword("kontopasswort");
        list.Add(std::move(key));
        list.SaveToFile(file);
    }
    int input[2];
    QCOMPARE(::pipe(input), 0);
    TRunning tresafe;
    tresafe.Dir = dir.string();
    tresafe.Pid = ::fork();
    QVERIFY(tresafe.Pid >= 0);
    if (tresafe.Pid == 0) {
        ::dup2(input[0], 0);
        ::close(input[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        processcheck::StartWithoutTraceRight();
        const char* password = fromStandardInput ? "-" : kPassword.c_str();
        ::execl(TRESAFE_PATH, TRESAFE_PATH, file.c_str(), password, nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    if (fromStandardInput) {
        const std::string line = kPassword + "\n";
        QCOMPARE(::write(input[1], line.data(), line.size()), ssize_t(line.size()));
    }
    ::close(input[1]);
    QVERIFY2(WaitUntilIdle(tresafe.Pid), "tresafe did not settle");

    const std::string cmdline = ReadFile("/proc/" + std::to_string(tresafe.Pid) + "/cmdline");
    QVERIFY(cmdline.find("Bank.trl") != std::string::npos);
    QVERIFY(cmdline.find(kPassword) == std::string::npos);
    QVERIFY2(!processcheck::SameUserMayReadMemory(tresafe.Pid), "tresafe is not dumpable");
    QCOMPARE(processcheck::CoreLimit(tresafe.Pid), std::string("0 0"));

    // Root can still take a dump; it must not reveal the password.
    const std::string core = (dir / "core").string();
    const std::string command =
        "gcore -o " + core + " " + std::to_string(tresafe.Pid) + " >/dev/null 2>&1";
    QVERIFY2(std::system(command.c_str()) == 0, "gcore (package gdb) failed");
    const std::string dump = ReadFile(core + "." + std::to_string(tresafe.Pid));
    QVERIFY(dump.size() > 1000000);
    // The dump is real: the file's name is in the window's strings.
    QVERIFY(dump.find(Utf16("Bank.trl")) != std::string::npos);
    QVERIFY2(dump.find(kPassword) == std::string::npos, "the password in one byte per character");
    QVERIFY2(dump.find(Utf16(kPassword)) == std::string::npos, "the password in a QString");
}

QTEST_GUILESS_MAIN(TestProcess)
#include "test_process.moc"
