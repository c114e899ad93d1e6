// What another process can see of a running program: whether a process of the
// same user without the right to trace others may read its memory (what a
// non-dumpable program refuses), and its core file limit.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <linux/capability.h>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/prctl.h>

namespace processcheck {

// Whether a process of the same user that may not trace others can open the
// program's /proc/PID/mem: what a program that made itself non-dumpable
// refuses. The kernel lets a caller without CAP_SYS_PTRACE near a program only
// when the caller's capabilities cover the program's, so the program must be
// started through StartWithoutTraceRight.
inline bool SameUserMayReadMemory(pid_t pid) {
    const pid_t child = ::fork();
    if (child < 0)
        return true;
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            ::_exit(2);
        data[0].effective &= ~(1u << CAP_SYS_PTRACE);
        if (::syscall(SYS_capset, &header, data) != 0)
            ::_exit(2);
        const std::string name = "/proc/" + std::to_string(pid) + "/mem";
        ::_exit(::open(name.c_str(), O_RDONLY) >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Call in the forked child right before exec: the program then runs without
// CAP_SYS_PTRACE, as an ordinary user's program does.
inline void StartWithoutTraceRight() {
    ::prctl(PR_CAPBSET_DROP, CAP_SYS_PTRACE, 0, 0, 0);
}

// The soft and hard limit of core files from /proc/PID/limits, as "soft hard".
inline std::string CoreLimit(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Max core file size", 0) != 0)
            continue;
        std::istringstream words(line.substr(18));
        std::string soft, hard;
        words >> soft >> hard;
        return soft + " " + hard;
    }
    return std::string();
}

} // namespace processcheck
