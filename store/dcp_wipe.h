// Overwriting key material in a way the optimiser may not drop because the
// memory is about to be released.
#pragma once

#include <cstddef>
#include <cstdint>

inline void DCPFillSecure(void* data, std::size_t size, std::uint8_t value) {
    volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = value;
}
