// Marks an open key file as in use for other instances on this or other
// stations, and asks whether another instance has marked it.
//
// Both sides use open file description locks: they belong to one open
// descriptor, not to the process, so two instances (or two windows of one
// process) see each other, and closing the descriptor releases the lock.
#pragma once

#include <QString>

// True when the file could not be had exclusively right now: another
// descriptor holds a lock on it, or it cannot even be opened for reading.
// Never blocks.
bool IsFileInUse(const QString& fileName);

// Takes the lock in one step: holds an exclusive lock on the file (a shared
// one when it may only be read and nobody else holds any); returns the
// descriptor, or -1 when another descriptor holds a lock or the file cannot
// be opened.
int TakeFileLock(const QString& fileName);

// The descriptor of a lock still stands for the file of that name (nobody
// replaced the file behind the lock's back).
bool HoldsFileLock(int handle, const QString& fileName);

// Closes a descriptor returned by TakeFileLock and sets it to -1.
void ReleaseFileLock(int& handle);

// The owner may not write the file (its owner write bit is clear). Missing
// files are not read-only.
bool IsReadOnlyFile(const QString& fileName);
