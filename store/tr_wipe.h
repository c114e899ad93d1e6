// Overwriting what held a secret (a password, a decrypted key file, a code)
// before its memory is released or reused. Every part of the program wipes
// through these; the stores go through a volatile pointer, so the optimiser
// cannot drop them as writes to memory about to die.
#pragma once

#include "dcp_wipe.h"

#include <cstddef>
#include <string>

inline void WipeMemory(void* data, std::size_t size) {
    DCPFillSecure(data, size, 0);
}

// The characters become zeros; the length stays.
inline void Wipe(std::string& text) {
    WipeMemory(text.data(), text.size());
}

// Zeros, then empty.
inline void WipeText(std::string& text) {
    Wipe(text);
    text.clear();
}
