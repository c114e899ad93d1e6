// Memory for secrets that must not outlive their use: the master password and
// the keys made from it. And the process settings that keep such memory out of
// core files and away from debuggers.
#pragma once

#include <cstddef>
#include <string_view>

// Bytes in memory that the system does not swap out or write into core dumps,
// surrounded by guard pages and wiped when replaced or freed. Nothing of it is
// scrambled with a constant of the program: a copy of the program would undo that.
class TSecureText {
public:
    TSecureText() = default;
    explicit TSecureText(std::string_view text) { Assign(text); }
    ~TSecureText();
    TSecureText(const TSecureText&) = delete;
    TSecureText& operator=(const TSecureText&) = delete;

    // Throws std::bad_alloc when no guarded memory can be had.
    void Assign(std::string_view text);
    void Clear();
    std::string_view View() const { return {FData, FSize}; }
    std::size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }
    // The bytes, to be changed in place (same length).
    char* Data() { return FData; }

private:
    char* FData = nullptr;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
};

// Called first thing in main by both programs: no core file is ever written,
// and no process of the same user may attach a debugger or read the memory
// through /proc. Root still can; nothing a process does can stop that.
void HardenProcess();
