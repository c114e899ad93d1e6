// The master password from standard input, for callers who keep it off the
// command line (where every user of the machine can read it in the process
// table for as long as the tool has not wiped it).
#pragma once

#include <cstdio>
#include <string>

// Longest line taken; a key file's master password is far shorter, and input
// without a line end (a device like /dev/zero) must not grow without limit.
inline constexpr std::size_t kMaxPasswordLine = 4096;

// Reads one line from the descriptor, without its line end (LF or CR LF), at
// most kMaxPasswordLine bytes. When the descriptor is a terminal the prompt is
// written to promptOut and the typed characters are not echoed; the terminal
// gets its settings back also when the user interrupts the prompt.
std::string ReadSecretLine(int fd, std::FILE* promptOut, const char* prompt);
