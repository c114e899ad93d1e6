#include "tr_secure.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

TSecureText::~TSecureText() {
    if (FData)
        sodium_free(FData); // wipes before it unmaps
}

void TSecureText::Assign(std::string_view text) {
    if (text.empty() && !FData)
        return;
    if (text.size() > FCapacity) {
        // Each allocation costs whole pages: a master password and its relatives
        // fit in one, and a key that grows gets a little room to spare.
        const std::size_t capacity = std::max<std::size_t>(text.size(), 64);
        if (!SodiumReady())
            throw std::bad_alloc();
        auto* data = static_cast<char*>(sodium_malloc(capacity));
        if (!data)
            throw std::bad_alloc();
        if (FData)
            sodium_free(FData);
        FData = data;
        FCapacity = capacity;
    }
    if (!text.empty())
        std::memmove(FData, text.data(), text.size());
    if (text.size() < FSize)
        sodium_memzero(FData + text.size(), FSize - text.size());
    FSize = text.size();
}

void TSecureText::Clear() {
    if (FData)
        sodium_memzero(FData, FSize);
    FSize = 0;
}

void HardenProcess() {
    const struct rlimit none {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
