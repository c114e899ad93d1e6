#include "tr_heap.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

void UseLargeHeapPages(char** argv) {
    constexpr const char* kName = "GLIBC_TUNABLES";
    constexpr const char* kSetting = "glibc.malloc.hugetlb=1";
    const char* tunables = std::getenv(kName);
    // Already in force, or the user chose otherwise.
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr)
        return;
    const std::string value =
        tunables != nullptr && *tunables != '\0' ? std::string(tunables) + ":" + kSetting : std::string(kSetting);
    if (::setenv(kName, value.c_str(), 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
}
