// Merging two versions of one key file: the file changed on another machine
// (a synced folder) while this one had it open, or a sync tool's conflict copy
// of it. Unlike TSecretList::Merge, which lets the other collection win
// (importing a file), this merge loses nothing: a value changed on one side
// only is taken from that side, and where both sides changed a key's password
// both passwords stay (the older one goes into the key's history). A TAN used
// on either side stays used.
//
// With a base (the collection as the file held it when it was read or last
// saved here), a change is told from the value it replaced: a key deleted on
// one side and unchanged on the other goes, and a key deleted here does not
// come back unless the other side changed it. Without a base (a conflict
// copy, whose common ancestor nobody knows) every difference counts as a
// change on both sides: this side's value stays, an empty one is filled, and
// the key is reported as conflicting.
#pragma once

#include "tr_class.h"

#include <functional>
#include <memory>
#include <vector>

// What a merge did, for the person to look at before saving.
struct TMergeSummary {
    std::vector<AnsiString> Added;       // keys taken over from the other side
    std::vector<AnsiString> Updated;     // keys changed on the other side only
    std::vector<AnsiString> Conflicting; // keys changed on both sides
    std::vector<AnsiString> Removed;     // keys the other side deleted
    int TanListsAdded = 0;
    int TansAdded = 0;           // TANs appended to lists of both sides
    int TansUsed = 0;            // TANs used on the other side, now used here
    int TanListsConflicting = 0; // lists whose TANs differ in value: kept as here
    bool Empty() const {
        return Added.empty() && Updated.empty() && Conflicting.empty() && Removed.empty() &&
               TanListsAdded == 0 && TansAdded == 0 && TansUsed == 0 && TanListsConflicting == 0;
    }
};

struct TMergeOptions {
    // The history line that keeps a password replaced by the merge: the old
    // password, the day it was set (0: unknown) and the day it was replaced.
    // The window builds the same line as the key dialog; unset, a plain
    // "password (d.m.yyyy - d.m.yyyy)" form.
    std::function<AnsiString(const AnsiString& password, TDateTime set, TDateTime replaced)> HistoryLine;
    // The moment of the merge (a clock the tests replace).
    TDateTime Now = 0;
};

// Makes into a copy of from: master password, keys, categories, TAN lists and
// the file format (the sealing key is derived again on the next sealed save).
// Not marked modified. Reading a changed file without losing the open one
// reads it aside first, then takes it over this way.
void CopySecretList(const TSecretList& from, TSecretList& into);

// A copy of a collection with its own master password, keys, categories and
// TAN lists: the base of a later merge. Not marked modified.
std::unique_ptr<TSecretList> CloneSecretList(const TSecretList& list);

// Merges other into into (see the top of this file); base may be null. The
// collections may have different master passwords. ELimitError, before
// anything changes, when the result would not fit the key file.
TMergeSummary MergeChanges(TSecretList& into, const TSecretList& other, const TSecretList* base,
                           const TMergeOptions& options = {});
