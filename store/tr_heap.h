// The memory policy of a process that loads a whole key file right after its start.
#pragma once

// Such a process touches tens of megabytes of new memory at once; with 4 KB pages
// that is one page fault per page, which costs a first load more than decrypting
// and parsing the file. The C library can ask the system for 2 MB pages for the
// heap, but reads that setting (GLIBC_TUNABLES) only when a program starts: unless
// it is already set, this sets it and starts the program again, with the same
// arguments (argv as main received it). Call first thing in main; returns only
// when the setting is in force or the restart failed (then with small pages).
void UseLargeHeapPages(char** argv);
