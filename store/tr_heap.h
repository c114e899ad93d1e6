// The memory policy of a process that loads a whole key file right after its start.
#pragma once

#include <optional>
#include <string_view>

// Such a process touches tens of megabytes of new memory at once; with 4 KB pages
// that is one page fault per page, which costs a first load more than decrypting
// and parsing the file. The C library can ask the system for 2 MB pages for the
// heap, but reads that setting (GLIBC_TUNABLES) only when a program starts: unless
// it is already set, this sets it and starts the program again, with the same
// arguments (argv as main received it). Call first thing in main; returns only
// when the setting is in force or the restart failed (then with small pages).
//
// A secret the program took out of its arguments (and wiped there) is not put
// back into them: the restarted program gets it through a pipe whose descriptor
// TakeRestartSecret finds.
void UseLargeHeapPages(char** argv, std::optional<std::string_view> secret = std::nullopt);

// In the restarted program: appends the secret the first one handed over to
// out and returns true; false when there is none. Reads it once.
class TSecureText;
bool TakeRestartSecret(TSecureText& out);
