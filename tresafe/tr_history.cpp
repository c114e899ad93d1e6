/*
 * Undo and redo steps for the key collection: keys, categories, TAN lists and single TANs. Each
 * command derives from TDocumentCommand and implements Apply, which makes its change, and Revert,
 * which takes it back. Place(undone) names what should come into view after the step. Keys, lists
 * and TANs that a step takes out are held by the command in FKept or FRemoved until the opposite
 * step puts them back at their old index. Key and TAN contents are saved as snapshots from
 * CaptureKey and CaptureTan, and RestoreKey writes a key snapshot back.
 */
#include "tr_history.h"

#include "tr_text.h"

#include <algorithm>
#include <functional>

namespace {

// Held values go back as they were, so the collection reads (and saves) the
// same bytes as before the change.
void RestoreKey(TSecret& key, const TSecret& state) {
    // Goes by field number from 0 to kSecretFieldCount - 1, so every held field is written back,
    // not only those an edit touched.
    for (int field = 0; field < kSecretFieldCount; ++field)
        key.SetHeld(static_cast<TSecretField>(field), state.Held(static_cast<TSecretField>(field)));
    key.Icon = state.Icon;
    key.History = state.History;
    key.SetCategory(state.Category()); // marks modified
}

// Many keys change in one step: one change notice at the end, not one per key.
class TQuietChanges {
public:
    // Moves the list's change callback out and leaves it empty, so the Insert, Extract and
    // RestoreKey calls inside the scope run without it.
    explicit TQuietChanges(TSecretList& keys) : FKeys(keys), FOnChange(std::move(keys.OnChange)) {
        keys.OnChange = nullptr;
    }
    // Puts the callback back before the closing SetModified(true), so that one call runs with it
    // in place.
    ~TQuietChanges() {
        FKeys.OnChange = std::move(FOnChange);
        FKeys.SetModified(true);
    }
    // A copy would put the callback back and mark the list modified a second time.
    TQuietChanges(const TQuietChanges&) = delete;
    TQuietChanges& operator=(const TQuietChanges&) = delete;

private:
    TSecretList& FKeys;
    std::function<void(TSecretList&)> FOnChange;
};

// Wraps the name in double quotes for the deletion messages: Bank becomes "Bank".
QString Quoted(const AnsiString& text) {
    return u'"' + FromAnsi(text) + u'"';
}

} // namespace

// Builds a separate TSecret from key under the same owner; RestoreKey and KeyMatches use it as the
// state to write back or compare with.
TKeyState CaptureKey(const TSecret& key) {
    return std::make_unique<TSecret>(key.Owner(), key);
}

// Compares exactly what RestoreKey writes (held fields, icon, history, category), so true means
// restoring state would change nothing.
bool KeyMatches(const TSecret& key, const TSecret& state) {
    for (int field = 0; field < kSecretFieldCount; ++field)
        if (key.Held(static_cast<TSecretField>(field)) != state.Held(static_cast<TSecretField>(field)))
            return false;
    return key.Icon == state.Icon && key.History == state.History && key.Category() == state.Category();
}

// Fills the state by field index, one entry per element of TTanState; TTanEditCommand::Set writes
// it back in the same order.
TTanState CaptureTan(const TTan& tan) {
    TTanState state;
    for (size_t field = 0; field < state.size(); ++field)
        state[field] = tan.Held(static_cast<TTanField>(field));
    return state;
}

// applied true means the change is already in the document when the command is pushed;
// QUndoStack::push calls redo, and that first call is skipped. With false, the first redo makes
// the change.
TDocumentCommand::TDocumentCommand(TSecretList& keys, const QString& text, bool applied)
    : QUndoCommand(text), FKeys(keys), FPending(applied) {}

// Only the first redo after construction can be skipped; every later redo applies.
void TDocumentCommand::redo() {
    if (FPending) {
        FPending = false;
        return;
    }
    Apply();
}

void TDocumentCommand::undo() {
    Revert();
}

// ---- keys ----

TKeyAddCommand::TKeyAddCommand(TSecretList& keys, int index)
    : TDocumentCommand(keys, QStringLiteral("Schlüssel anlegen"), true), FIndex(index),
      FCategory(keys.Items(index)->Category()) {}

// FKept holds the key that Revert took out; inserting it at FIndex puts it back in its old place.
void TKeyAddCommand::Apply() {
    FKeys.Insert(FIndex, std::move(FKept));
}

void TKeyAddCommand::Revert() {
    FKept = FKeys.Extract(FIndex);
}

// Undone, the key no longer exists, so the category it was filed in, read at construction, is
// shown instead.
TUndoPlace TKeyAddCommand::Place(bool undone) const {
    return undone ? TUndoPlace{TUndoPlace::upCategory, FCategory} : TUndoPlace{TUndoPlace::upKey, FIndex};
}

// before is captured by the caller ahead of the edit; FAfter is taken here from the key as edited.
TKeyEditCommand::TKeyEditCommand(TSecretList& keys, int index, TKeyState before)
    : TDocumentCommand(keys, QStringLiteral("Schlüssel bearbeiten"), true), FIndex(index),
      FBefore(std::move(before)), FAfter(CaptureKey(*keys.Items(index))) {}

void TKeyEditCommand::Apply() {
    RestoreKey(*FKeys.Items(FIndex), *FAfter);
}

void TKeyEditCommand::Revert() {
    RestoreKey(*FKeys.Items(FIndex), *FBefore);
}

TUndoPlace TKeyEditCommand::Place(bool) const {
    return {TUndoPlace::upKey, FIndex};
}

// The message text and category are read here, while the key still exists; the first redo extracts
// it.
TKeyDeleteCommand::TKeyDeleteCommand(TSecretList& keys, int index)
    : TDocumentCommand(keys, QStringLiteral("Schlüssel löschen"), false), FIndex(index),
      FCategory(keys.Items(index)->Category()),
      FDeleted(QStringLiteral("Schlüssel %1 gelöscht.").arg(Quoted(keys.Items(index)->Description()))) {}

void TKeyDeleteCommand::Apply() {
    FKept = FKeys.Extract(FIndex);
}

void TKeyDeleteCommand::Revert() {
    FKeys.Insert(FIndex, std::move(FKept));
}

TUndoPlace TKeyDeleteCommand::Place(bool undone) const {
    return undone ? TUndoPlace{TUndoPlace::upKey, FIndex} : TUndoPlace{TUndoPlace::upCategory, FCategory};
}

// FBefore holds each key's old category in the same order as FIndexes; Revert pairs FIndexes[i]
// with FBefore[i].
TKeysMoveCommand::TKeysMoveCommand(TSecretList& keys, std::vector<int> indexes, int category)
    : TDocumentCommand(keys, QStringLiteral("Schlüssel verschieben"), false), FIndexes(std::move(indexes)),
      FCategory(category) {
    for (int index : FIndexes)
        FBefore.push_back(keys.Items(index)->Category());
}

void TKeysMoveCommand::Apply() {
    for (int index : FIndexes)
        FKeys.Items(index)->SetCategory(static_cast<unsigned char>(FCategory));
}

void TKeysMoveCommand::Revert() {
    for (size_t i = 0; i < FIndexes.size(); ++i)
        FKeys.Items(FIndexes[i])->SetCategory(FBefore[i]);
}

// Shows the first moved key, or -1 when no index was given.
TUndoPlace TKeysMoveCommand::Place(bool) const {
    return {TUndoPlace::upKey, FIndexes.empty() ? -1 : FIndexes.front()};
}

// keysBefore and categoriesBefore are the counts before the import; everything past them counts as
// added. replaced holds the earlier states of existing keys the import changed, and FAfter
// captures their states now.
TImportCommand::TImportCommand(TSecretList& keys, int keysBefore, int categoriesBefore,
                               std::vector<std::pair<int, TKeyState>> replaced)
    : TDocumentCommand(keys, QStringLiteral("Importieren"), true), FKeysBefore(keysBefore),
      FCategoriesBefore(categoriesBefore), FBefore(std::move(replaced)) {
    for (const auto& [index, state] : FBefore)
        FAfter.emplace_back(index, CaptureKey(*keys.Items(index)));
}

// Reverses Revert: the saved names and keys are appended to the end again, then the changed keys
// get their imported states back.
void TImportCommand::Apply() {
    TQuietChanges quiet(FKeys);
    for (AnsiString& name : FAddedCategories)
        FKeys.Categories().push_back(std::move(name));
    FAddedCategories.clear();
    for (auto& key : FAdded)
        FKeys.Insert(FKeys.Count(), std::move(key));
    FAdded.clear();
    for (const auto& [index, state] : FAfter)
        RestoreKey(*FKeys.Items(index), *state);
}

void TImportCommand::Revert() {
    TQuietChanges quiet(FKeys);
    FAdded.clear();
    // Extracts from the last index down, so the keys still to be taken keep their indexes. With
    // Count 12 and FKeysBefore 10, key 11 comes out, then key 10; reversed, FAdded is [10, 11], so
    // Apply's appends land at 10 and 11 again.
    for (int index = FKeys.Count() - 1; index >= FKeysBefore; --index)
        FAdded.push_back(FKeys.Extract(index));
    std::reverse(FAdded.begin(), FAdded.end());
    auto& names = FKeys.Categories();
    // Keeps the names past FCategoriesBefore for Apply, then cuts the list back to its length
    // before the import.
    FAddedCategories.assign(names.begin() + FCategoriesBefore, names.end());
    names.resize(static_cast<size_t>(FCategoriesBefore));
    for (const auto& [index, state] : FBefore)
        RestoreKey(*FKeys.Items(index), *state);
}

TUndoPlace TImportCommand::Place(bool) const {
    return {TUndoPlace::upCategory, -1};
}

// ---- categories ----

TCategoryAddCommand::TCategoryAddCommand(TSecretList& keys)
    : TDocumentCommand(keys, QStringLiteral("Kategorie anlegen"), true), FName(keys.Categories().back()) {}

void TCategoryAddCommand::Apply() {
    FKeys.Categories().push_back(FName);
    FKeys.SetModified(true);
}

void TCategoryAddCommand::Revert() {
    FKeys.Categories().pop_back();
    FKeys.SetModified(true);
}

TUndoPlace TCategoryAddCommand::Place(bool undone) const {
    if (undone)
        return {TUndoPlace::upKeysRoot};
    // Categories are numbered from 1, so the list's size is the number of the last one: with five
    // names, category 5.
    return {TUndoPlace::upCategory, static_cast<int>(FKeys.Categories().size())};
}

// number is 1-based; at() throws for a number outside the list. FAfter is the name now in place.
TCategoryRenameCommand::TCategoryRenameCommand(TSecretList& keys, int number, const AnsiString& before)
    : TDocumentCommand(keys, QStringLiteral("Kategorie umbenennen"), true), FNumber(number), FBefore(before),
      FAfter(keys.Categories().at(static_cast<size_t>(number - 1))) {}

void TCategoryRenameCommand::Apply() {
    FKeys.Categories().at(static_cast<size_t>(FNumber - 1)) = FAfter;
    FKeys.SetModified(true);
}

void TCategoryRenameCommand::Revert() {
    FKeys.Categories().at(static_cast<size_t>(FNumber - 1)) = FBefore;
    FKeys.SetModified(true);
}

TUndoPlace TCategoryRenameCommand::Place(bool) const {
    return {TUndoPlace::upCategory, FNumber};
}

TCategoryDeleteCommand::TCategoryDeleteCommand(TSecretList& keys, int number, bool deleteKeys)
    : TDocumentCommand(keys, QStringLiteral("Kategorie löschen"), false), FNumber(number),
      FDeleteKeys(deleteKeys),
      FDeleted(QStringLiteral("Kategorie %1 gelöscht.")
                   .arg(Quoted(keys.Categories().at(static_cast<size_t>(number - 1))))) {}

void TCategoryDeleteCommand::Apply() {
    // Saves the name and every key's category by key index before anything changes; Revert needs
    // both.
    FName = FKeys.Categories().at(static_cast<size_t>(FNumber - 1));
    FCategories.clear();
    for (int i = 0; i < FKeys.Count(); ++i)
        FCategories.push_back(FKeys.Items(i)->Category());
    FRemoved.clear();
    // The store would free the keys it deletes: take them out first, so the
    // store only files the rest anew and drops the name.
    if (FDeleteKeys) {
        // Walks down from the end and inserts each taken key at the front, so FRemoved ends up in
        // ascending index order. Keys at 2 and 5 come out as 5, then 2, and FRemoved holds (2, …),
        // (5, …).
        for (int i = FKeys.Count() - 1; i >= 0; --i)
            if (FKeys.Items(i)->Category() == FNumber)
                FRemoved.emplace(FRemoved.begin(), i, FKeys.Extract(i));
    }
    FKeys.DeleteCategory(FNumber, false);
}

void TCategoryDeleteCommand::Revert() {
    auto& names = FKeys.Categories();
    names.insert(names.begin() + (FNumber - 1), FName);
    // Reinserting in ascending order lets each key land at its old index, because every key before
    // it is already back.
    for (auto& [index, key] : FRemoved)
        FKeys.Insert(index, std::move(key));
    FRemoved.clear();
    // DeleteCategory files the remaining keys anew, so every key gets its saved category back.
    // FCategories has one entry per key as it stood before Apply.
    for (int i = 0; i < FKeys.Count(); ++i)
        FKeys.Items(i)->SetCategory(FCategories.at(static_cast<size_t>(i)));
    FKeys.SetModified(true);
}

TUndoPlace TCategoryDeleteCommand::Place(bool undone) const {
    return undone ? TUndoPlace{TUndoPlace::upCategory, FNumber} : TUndoPlace{TUndoPlace::upKeysRoot};
}

// ---- TAN lists ----

TTanListAddCommand::TTanListAddCommand(TSecretList& keys, int index)
    : TDocumentCommand(keys, QStringLiteral("TAN-Liste anlegen"), true), FIndex(index) {}

void TTanListAddCommand::Apply() {
    FKeys.TanLists().Insert(FIndex, std::move(FKept));
}

void TTanListAddCommand::Revert() {
    FKept = FKeys.TanLists().Extract(FIndex);
}

TUndoPlace TTanListAddCommand::Place(bool undone) const {
    return undone ? TUndoPlace{TUndoPlace::upTanListsRoot} : TUndoPlace{TUndoPlace::upTanList, FIndex};
}

// heldBefore is the held name from before the rename, captured by the caller; FAfter is read from
// the list now.
TTanListRenameCommand::TTanListRenameCommand(TSecretList& keys, int index, const AnsiString& heldBefore)
    : TDocumentCommand(keys, QStringLiteral("TAN-Liste umbenennen"), true), FIndex(index),
      FBefore(heldBefore), FAfter(keys.TanLists().Items(index)->HeldName()) {}

void TTanListRenameCommand::Apply() {
    FKeys.TanLists().Items(FIndex)->SetHeldName(FAfter);
    FKeys.SetModified(true);
}

void TTanListRenameCommand::Revert() {
    FKeys.TanLists().Items(FIndex)->SetHeldName(FBefore);
    FKeys.SetModified(true);
}

TUndoPlace TTanListRenameCommand::Place(bool) const {
    return {TUndoPlace::upTanList, FIndex};
}

TTanListDeleteCommand::TTanListDeleteCommand(TSecretList& keys, int index)
    : TDocumentCommand(keys, QStringLiteral("TAN-Liste löschen"), false), FIndex(index),
      FDeleted(QStringLiteral("TAN-Liste %1 gelöscht.").arg(Quoted(keys.TanLists().Items(index)->Name()))) {}

void TTanListDeleteCommand::Apply() {
    FKept = FKeys.TanLists().Extract(FIndex);
}

void TTanListDeleteCommand::Revert() {
    FKeys.TanLists().Insert(FIndex, std::move(FKept));
}

TUndoPlace TTanListDeleteCommand::Place(bool undone) const {
    return undone ? TUndoPlace{TUndoPlace::upTanList, FIndex} : TUndoPlace{TUndoPlace::upTanListsRoot};
}

// ---- TANs ----

TTanAddCommand::TTanAddCommand(TSecretList& keys, int list, int first, const QString& text)
    : TDocumentCommand(keys, text, true), FList(list), FFirst(first),
      FCount(keys.TanLists().Items(list)->Count() - first) {}

void TTanAddCommand::Apply() {
    TTanList* list = FKeys.TanLists().Items(FList);
    for (size_t i = 0; i < FKept.size(); ++i)
        list->Insert(FFirst + static_cast<int>(i), std::move(FKept[i]));
    FKept.clear();
}

void TTanAddCommand::Revert() {
    TTanList* list = FKeys.TanLists().Items(FList);
    FKept.clear();
    // Extracts at FFirst each time, because each extraction moves the next TAN down into that
    // position.
    for (int i = 0; i < FCount; ++i)
        FKept.push_back(list->Extract(FFirst));
}

TUndoPlace TTanAddCommand::Place(bool undone) const {
    return undone ? TUndoPlace{TUndoPlace::upTanList, FList} : TUndoPlace{TUndoPlace::upTan, FList, FFirst};
}

TTanEditCommand::TTanEditCommand(TSecretList& keys, int list, int position, const TTanState& before,
                                 const QString& text)
    : TDocumentCommand(keys, text, true), FList(list), FPosition(position), FBefore(before),
      FAfter(CaptureTan(*keys.TanLists().Items(list)->Items(position))) {}

// Writes every field of the state into the TAN, then marks the collection modified once.
void TTanEditCommand::Set(const TTanState& state) {
    TTan* tan = FKeys.TanLists().Items(FList)->Items(FPosition);
    for (size_t field = 0; field < state.size(); ++field)
        tan->SetHeld(static_cast<TTanField>(field), state[field]);
    FKeys.SetModified(true);
}

void TTanEditCommand::Apply() {
    Set(FAfter);
}

void TTanEditCommand::Revert() {
    Set(FBefore);
}

TUndoPlace TTanEditCommand::Place(bool) const {
    return {TUndoPlace::upTan, FList, FPosition};
}

// The TAN's number is read for the message here, while the TAN is still in the list.
TTanDeleteCommand::TTanDeleteCommand(TSecretList& keys, int list, int position)
    : TDocumentCommand(keys, QStringLiteral("TAN löschen"), false), FList(list), FPosition(position),
      FDeleted(QStringLiteral("TAN Nr. %1 gelöscht.")
                   .arg(keys.TanLists().Items(list)->Items(position)->Number())) {}

void TTanDeleteCommand::Apply() {
    FKept = FKeys.TanLists().Items(FList)->Extract(FPosition);
}

void TTanDeleteCommand::Revert() {
    FKeys.TanLists().Items(FList)->Insert(FPosition, std::move(FKept));
}

TUndoPlace TTanDeleteCommand::Place(bool undone) const {
    return undone ? TUndoPlace{TUndoPlace::upTan, FList, FPosition}
                  : TUndoPlace{TUndoPlace::upTanList, FList};
}
