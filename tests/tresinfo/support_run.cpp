#include "support_run.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

std::string MakeTempDir(const std::string& tag) {
    std::string pattern = "/tmp/tresinfo_" + tag + "_XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    ::chmod(pattern.c_str(), 0755); // reachable when the child runs as nobody
    return pattern;
}

void WriteBytes(const std::string& fileName, const std::string& bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TRunResult RunTresinfo(const std::vector<std::string>& args, const TRunOptions& options) {
    std::string dir = MakeTempDir("run");
    std::string outName = dir + "/out", errName = dir + "/err";

    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=" + options.Locale,
                                    "LC_ALL=" + options.Locale};
    if (!options.LocPath.empty())
        env.push_back("LOCPATH=" + options.LocPath);
    // The files were written with this process's store settings; the tool must read them alike.
    for (const char* name : {"TRESORIA_FILE_PASSPHRASE", "TRESORIA_FIELD_KEY"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp, argv;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = TRESINFO_PATH;
    argv.push_back(program.data());
    std::vector<std::string> argCopy = args;
    for (auto& a : argCopy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = options.CloseStdout ? ::open("/dev/full", O_WRONLY)
                                      : ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!options.WorkDir.empty() && ::chdir(options.WorkDir.c_str()) != 0)
            ::_exit(126);
        if (options.AsNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    TRunResult result;
    result.Out = ReadFile(outName);
    result.Err = ReadFile(errName);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::remove(outName.c_str());
    std::remove(errName.c_str());
    ::rmdir(dir.c_str());
    return result;
}
