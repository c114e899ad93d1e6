// The step between reading a file and changing a collection: maps the neutral
// entries onto keys of one collection, finds everything the key file cannot
// take as it is (characters outside Windows-1252, fields wider than their
// columns, long category names, the category and key limits, duplicates of
// existing keys) and says so entry by entry, so the preview can show it before
// anything changes. Apply then makes exactly the planned changes.
#pragma once

#include "tr_class.h"
#include "tr_import_entry.h"

#include <QString>
#include <QStringList>
#include <vector>

// What happens to an entry with a character the key file cannot hold.
enum class TCharPolicy { Replace, Skip };
// What happens to an entry whose description and login an existing key has.
enum class TDuplicatePolicy { Skip, KeepBoth, Replace };

struct TImportFinding {
    enum Kind { Characters, Truncated, Category, CategoryLimit, KeyLimit, Duplicate, Date };
    Kind What;
    int Entry;     // index into the source's entries
    QString Title; // the entry's title as the file has it
    QString Field; // German field name
    QString Reason;
};

// A key name with characters Windows-1252 lacks brought into it: letters lose
// their accents, a few letters without a decomposition get their base letter,
// anything else becomes "?".
QString NearestAnsiText(const QString& text);

class TImportPlan {
public:
    TImportPlan(const TSecretList& target, TImportSource source, TCharPolicy chars = TCharPolicy::Replace,
                TDuplicatePolicy duplicates = TDuplicatePolicy::Skip);

    void SetPolicies(TCharPolicy chars, TDuplicatePolicy duplicates);
    TCharPolicy CharPolicy() const { return FChars; }
    TDuplicatePolicy DuplicatePolicy() const { return FDuplicates; }

    const TImportSource& Source() const { return FSource; }
    int KeysAdded() const { return FAdded; }
    int KeysReplaced() const { return FReplaced; }
    // Indexes of the existing keys that Apply overwrites (duplicates replaced).
    std::vector<int> ReplacedKeys() const;
    int KeysSkipped() const { return FSkipped; }
    int CategoriesAdded() const { return static_cast<int>(FNewCategories.size()); }
    int Duplicates() const { return FDuplicateCount; }
    int EntriesWithForeignCharacters() const { return FForeignCount; }
    const std::vector<TImportFinding>& Findings() const { return FFindings; }

    // Makes the planned changes to the collection the plan was made for, which
    // must not have changed since. ELimitError only if it did; then the keys
    // added so far stay (the caller planned on a collection it then changed).
    // Marks the collection modified once at the end.
    void Apply(TSecretList& target) const;

private:
    struct TPlannedKey {
        std::array<AnsiString, 6> Texts; // description, login, password, reference, URL, remarks
        std::vector<AnsiString> History;
        double Created = 0, Expires = 0;
        int Category = 0;      // 1-based into the final category list, 0 for none
        int Replaces = -1;     // index of the existing key it replaces
    };
    void Plan();

    const TSecretList& FTarget;
    TImportSource FSource;
    TCharPolicy FChars;
    TDuplicatePolicy FDuplicates;
    int FTargetCount = 0;
    int FTargetCategories = 0;
    std::vector<TPlannedKey> FKeys;
    std::vector<AnsiString> FNewCategories;
    std::vector<TImportFinding> FFindings;
    int FAdded = 0, FReplaced = 0, FSkipped = 0, FDuplicateCount = 0, FForeignCount = 0;
};
