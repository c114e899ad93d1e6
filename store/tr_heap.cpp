#include "tr_heap.h"

#include "tr_secure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kSecretFdName = "TRESORIA_RESTART_SECRET_FD";
// A master password and its line are far shorter; a pipe holds this much
// without a reader, so the write never blocks.
constexpr std::size_t kMaxSecret = 4096;

} // namespace

void UseLargeHeapPages(char** argv, std::optional<std::string_view> secret) {
    constexpr const char* kName = "GLIBC_TUNABLES";
    constexpr const char* kSetting = "glibc.malloc.hugetlb=1";
    const char* tunables = std::getenv(kName);
    // Already in force, or the user chose otherwise.
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr)
        return;
    if (secret && secret->size() > kMaxSecret)
        return;
    int fds[2] = {-1, -1};
    if (secret) {
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        const ssize_t written = secret->empty() ? 0 : ::write(fds[1], secret->data(), secret->size());
        ::close(fds[1]);
        // Only the reading end goes over to the new program.
        if (written != static_cast<ssize_t>(secret->size()) || ::fcntl(fds[0], F_SETFD, 0) != 0) {
            ::close(fds[0]);
            return;
        }
        if (::setenv(kSecretFdName, std::to_string(fds[0]).c_str(), 1) != 0) {
            ::close(fds[0]);
            return;
        }
    }
    const std::string value =
        tunables != nullptr && *tunables != '\0' ? std::string(tunables) + ":" + kSetting : std::string(kSetting);
    if (::setenv(kName, value.c_str(), 1) == 0)
        ::execv("/proc/self/exe", argv);
    // Still here: the program goes on with small pages and its own secret.
    if (fds[0] >= 0) {
        ::close(fds[0]);
        ::unsetenv(kSecretFdName);
    }
}

bool TakeRestartSecret(TSecureText& out) {
    const char* name = std::getenv(kSecretFdName);
    if (name == nullptr)
        return false;
    char* end = nullptr;
    const long fd = std::strtol(name, &end, 10);
    ::unsetenv(kSecretFdName);
    if (end == nullptr || *end != '\0' || fd < 3 || fd > 1 << 20)
        return false;
    TSecureText buffer;
    buffer.Assign(std::string(kMaxSecret, '\0'));
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(fd), buffer.Data() + got, kMaxSecret - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == kMaxSecret)
            break;
    }
    ::close(static_cast<int>(fd));
    out.Assign(buffer.View().substr(0, got));
    return true;
}
