/*
 * Runs the tresinfo program at TRESINFO_PATH in a child process for the tests and collects what it
 * writes. RunTresinfo forks and points the child's standard streams at files in a fresh temporary
 * folder, or at /dev/null and /dev/full. It then waits, reads the files back and removes them.
 * RunTresinfoOnTerminal instead gives the child a pseudo-terminal and reads its master side until
 * the child closes it or goes silent. Both build a TChildCommand before forking, so the child only
 * changes folder, may switch to user 65534, and execs.
 */
#include "support_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, because
// inserting the buffer of an unopened stream adds nothing.
std::string ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

std::string MakeTempDir(const std::string& tag) {
    // mkdtemp replaces the six trailing X in place, so pattern holds the created folder's name
    // afterwards; the tag only keeps folders of different callers apart by name.
    std::string pattern = "/tmp/tresinfo_" + tag + "_XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    ::chmod(pattern.c_str(), 0755); // reachable when the child runs as nobody
    return pattern;
}

// Binary mode with trunc writes the bytes unchanged and replaces anything the file held before.
void WriteBytes(const std::string& fileName, const std::string& bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

// Environment and arguments of one run, kept alive until the exec.
struct TChildCommand {
    // The strings own the text and Envp and Argv point into them, so the object must stay where it
    // is and its strings unchanged until the exec, or the pointers dangle.
    std::vector<std::string> Env, Args;
    std::vector<char*> Envp, Argv;

    // Built before the fork, so the child only reads finished arrays and does no setup of its own
    // besides folder and user.
    TChildCommand(const std::vector<std::string>& args, const TRunOptions& options) : Args(args) {
        // The child gets only this fixed environment, not the parent's; with default options it
        // starts as PATH, LANG=de_DE.UTF-8 and LC_ALL=de_DE.UTF-8.
        Env = {"PATH=/usr/bin:/bin", "LANG=" + options.Locale, "LC_ALL=" + options.Locale};
        if (!options.LocPath.empty())
            Env.push_back("LOCPATH=" + options.LocPath);
        // The files were written with this process's store settings; the tool must read them alike.
        for (const char* name : {"TRESORIA_FILE_PASSPHRASE", "TRESORIA_FIELD_KEY"})
            if (const char* value = std::getenv(name))
                Env.push_back(std::string(name) + "=" + value);
        // The program path becomes argv[0] and the exec target, and the test's arguments follow
        // from argv[1].
        Args.insert(Args.begin(), TRESINFO_PATH);
        // The pointer arrays are filled only after Env and Args stop growing, since a later
        // push_back could move the strings and with them their characters.
        for (auto& e : Env)
            Envp.push_back(e.data());
        // execve needs both arrays to end in a null pointer.
        Envp.push_back(nullptr);
        for (auto& a : Args)
            Argv.push_back(a.data());
        Argv.push_back(nullptr);
    }

    // In the child: folder, user, then the program.
    [[noreturn]] void Exec(const TRunOptions& options) {
        // Exit code 126 marks a setup failure in the child, apart from 127, which means execve
        // itself failed; the test sees either as ExitCode.
        if (!options.WorkDir.empty() && ::chdir(options.WorkDir.c_str()) != 0)
            ::_exit(126);
        // The group is set first, because after setuid the process could no longer change it;
        // without root the request is ignored and the child keeps its user.
        if (options.AsNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        ::execve(Argv[0], Argv.data(), Envp.data());
        ::_exit(127);
    }
};

// Retries waitpid when a signal interrupts it. It returns the status of a normal exit, or 128 plus
// the signal number for a death by signal, so a SIGKILL (9) gives 137.
int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// Each run gets its own temporary folder. The parent reads out and err only after the child has
// ended, so all the child wrote is in the files.
TRunResult RunTresinfo(const std::vector<std::string>& args, const TRunOptions& options) {
    std::string dir = MakeTempDir("run");
    std::string outName = dir + "/out", errName = dir + "/err", inName = dir + "/in";
    if (!options.Input.empty())
        WriteBytes(inName, options.Input);
    TChildCommand command(args, options);

    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Writes to /dev/full fail with ENOSPC, which is how CloseStdout makes the tool's output
        // fail.
        int out = options.CloseStdout ? ::open("/dev/full", O_WRONLY)
                                      : ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // Empty Input means the child reads /dev/null and sees the end of input at once; the in
        // file was then never written.
        int in = ::open(options.Input.empty() ? "/dev/null" : inName.c_str(), O_RDONLY);
        // If any of the three files fails to open, the child ends with 126 before the exec.
        if (out < 0 || err < 0 || in < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Exec never returns, so the child never reaches the parent's code below.
        command.Exec(options);
    }
    TRunResult result;
    result.ExitCode = WaitFor(pid);
    result.Out = ReadFile(outName);
    result.Err = ReadFile(errName);
    // Removing the in file fails harmlessly when no input was written; rmdir then removes the
    // emptied folder.
    std::remove(outName.c_str());
    std::remove(errName.c_str());
    std::remove(inName.c_str());
    ::rmdir(dir.c_str());
    return result;
}

// Standard input, output and error of the child are all the slave side of the pseudo-terminal, so
// Out mixes every stream with the echo of typed input, and Err stays empty.
TRunResult RunTresinfoOnTerminal(const std::vector<std::string>& args, const std::string& typed,
                                 const TRunOptions& options) {
    TChildCommand command(args, options);
    struct termios mode {};
    ::cfmakeraw(&mode);
    // Input as a terminal handles it (lines, echo); output bytes unchanged, so
    // the test sees exactly what the tool wrote.
    mode.c_iflag |= ICRNL;
    // ICANON makes the tool get input as whole lines and ECHO starts with echo on, so a tool that
    // turns echo off for its prompt shows that in Out and in EchoAfter.
    mode.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    int master = -1;
    // forkpty opens the pair, forks and gives the child the slave side as its terminal and
    // standard streams; the parent keeps the master side in master.
    pid_t pid = ::forkpty(&master, nullptr, &mode, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0)
        command.Exec(options);

    TRunResult result;
    // Nothing to type counts as already typed, so the loop then only reads.
    bool typedYet = typed.empty();
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        // Twenty seconds without output count as a hang: the child is killed, and what was read so
        // far stays in Out.
        if (::poll(&p, 1, 20000) <= 0) {
            ::kill(pid, SIGKILL); // the tool hangs: stop it, the output tells
            break;
        }
        char buffer[4096];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EIO: the tool has ended and closed the terminal
        result.Out.append(buffer, n);
        // The prompt is searched in all output so far, so it is found even when it arrives split
        // across two reads; the text is typed at most once.
        if (!typedYet && result.Out.find("Masterpasswort: ") != std::string::npos) {
            typedYet = true;
            if (::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
                break;
        }
    }
    struct termios after {};
    // Read before the master is closed; false when tcgetattr fails.
    result.EchoAfter = ::tcgetattr(master, &after) == 0 && (after.c_lflag & ECHO) != 0;
    ::close(master);
    result.ExitCode = WaitFor(pid);
    return result;
}

// The switch to user 65534 is tried in a throwaway child, so the test process keeps its root
// rights; a failed fork counts as "cannot run".
bool OtherUsersCanRunTresinfo() {
    if (::geteuid() != 0)
        return true; // DropRoot changes nothing then
    pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // access checks execute rights along the whole path with the new ids, so any folder on the
        // way that others cannot enter makes it fail.
        bool can = ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::access(TRESINFO_PATH, X_OK) == 0;
        ::_exit(can ? 0 : 1);
    }
    return WaitFor(pid) == 0;
}
