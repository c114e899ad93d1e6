// Replacing a file so that readers and crashes see either the old or the new
// content, never a mix: the bytes go to a temporary file beside the target,
// reach the disk, and the temporary file is renamed over the target.
#pragma once

#include <string>
#include <string_view>

// A file this creates gets mode 0600 (it holds secrets); an existing file keeps
// its permission bits, as overwriting it in place would. A symbolic link is
// followed, so the file it points to is replaced and the link stays.
//
// On failure the old file is left exactly as it was and no temporary file stays
// behind: EFCreateError when the file cannot be created or replaced (no such
// folder, a folder in the way, no permission, an existing file whose owner may
// not write it), EFileError when writing the bytes fails (disk full).
void WriteFileAtomically(const std::string& fileName, std::string_view bytes);

// What a replacement does besides writing.
struct TAtomicWrite {
    // Not empty: the file as it stood before gets this second name (a hard
    // link; a copy where the file system has none), made under a temporary
    // name and renamed over the previous backup, so some backup is there at
    // every moment. Made only after the new content is written: a write that
    // fails (disk full) leaves the previous backup as it was. A backup that
    // cannot be made does not stop the save; the previous one then stays.
    std::string BackupName;
    // Keep the new file locked: the lock (an open file description write lock
    // on the whole file) is taken on the temporary file before it gets the
    // name, so the name never stands for an unlocked file.
    bool KeepLock = false;
};

// The same with a backup and the lock as asked. Returns the descriptor that
// holds the lock (the caller closes it), -1 when none was asked for or the
// file system refused the lock (the file is written all the same).
int WriteFileAtomically(const std::string& fileName, std::string_view bytes, const TAtomicWrite& how);

// Steps of a replacement at which tests make a failure or stop the process.
enum class TAtomicStep {
    Write,        // the new content is about to be written
    BackupLink,   // the file is about to get the backup's temporary name
    BackupRename, // that name is about to replace the previous backup
    Rename,       // the new content is about to replace the file
};
// Called before each step; an errno value other than 0 makes the step fail
// with it. For tests only; nullptr (the default) lets every step run.
using TAtomicFaultHook = int (*)(TAtomicStep step);
void SetAtomicFaultHook(TAtomicFaultHook hook);
