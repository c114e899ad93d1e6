// The steps of the document's undo history: one small command per kind of
// change to keys, categories, TAN lists and TANs. A command works on the
// collection alone and keeps what it needs to go back: the key, TAN or TAN
// list object itself when it takes one out, the held (scrambled) values when
// it changes one in place, never a value in the clear. Which pane shows the
// change afterwards is the window's business; a command only names the place
// (Place) that should come into view.
#pragma once

#include "tr_class.h"

#include <QString>
#include <QUndoCommand>

#include <array>
#include <memory>
#include <vector>

// What should be in view after a step of the history.
struct TUndoPlace {
    enum TKind {
        upKey,          // the key with index Index
        upCategory,     // the keys of category Index (-1 all, 0 not filed)
        upKeysRoot,     // the keys start page
        upTanList,      // TAN list Index
        upTan,          // TAN Position of TAN list Index
        upTanListsRoot, // the TAN lists start page
    };
    TKind Kind = upKeysRoot;
    int Index = -1;
    int Position = -1;
};

class TDocumentCommand : public QUndoCommand {
public:
    // applied: the caller (a dialog, an in-place editor) has made the change
    // already, so the first redo that pushing runs changes nothing.
    TDocumentCommand(TSecretList& keys, const QString& text, bool applied);

    void redo() final;
    void undo() final;

    // Where to look after the last redo (undone false) or undo (undone true).
    virtual TUndoPlace Place(bool undone) const = 0;
    // For deletions: what was deleted, for the notice in the status bar.
    virtual QString DeletedText() const { return {}; }

protected:
    virtual void Apply() = 0;
    virtual void Revert() = 0;
    TSecretList& FKeys;

private:
    bool FPending;
};

// A key's held values, symbol, history and category.
using TKeyState = std::unique_ptr<TSecret>;
TKeyState CaptureKey(const TSecret& key);
// Whether the key still holds exactly that state (a dialog left with OK but
// nothing changed is no step).
bool KeyMatches(const TSecret& key, const TSecret& state);
// The held values of a TAN, in TTanField order.
using TTanState = std::array<AnsiString, 7>;
TTanState CaptureTan(const TTan& tan);

// ---- keys ----

// The key at index was appended by the key dialog.
class TKeyAddCommand : public TDocumentCommand {
public:
    TKeyAddCommand(TSecretList& keys, int index);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    int FIndex;
    int FCategory;
    std::unique_ptr<TSecret> FKept;
};

// The key dialog changed the key at index; before is how it was.
class TKeyEditCommand : public TDocumentCommand {
public:
    TKeyEditCommand(TSecretList& keys, int index, TKeyState before);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    int FIndex;
    TKeyState FBefore;
    TKeyState FAfter;
};

// Deletes the key at index.
class TKeyDeleteCommand : public TDocumentCommand {
public:
    TKeyDeleteCommand(TSecretList& keys, int index);
    TUndoPlace Place(bool undone) const override;
    QString DeletedText() const override { return FDeleted; }

protected:
    void Apply() override;
    void Revert() override;

private:
    int FIndex;
    int FCategory;
    QString FDeleted;
    std::unique_ptr<TSecret> FKept;
};

// Files the keys in category (dropped on a category node).
class TKeysMoveCommand : public TDocumentCommand {
public:
    TKeysMoveCommand(TSecretList& keys, std::vector<int> indexes, int category);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    std::vector<int> FIndexes;
    std::vector<unsigned char> FBefore;
    int FCategory;
};

// An import from another password manager appended keys and category names
// and may have overwritten existing keys (duplicates replaced): one step for
// all of it. Built after the import with what was there before it.
class TImportCommand : public TDocumentCommand {
public:
    // keysBefore, categoriesBefore: the counts before the import; replaced:
    // the overwritten keys as they were.
    TImportCommand(TSecretList& keys, int keysBefore, int categoriesBefore,
                   std::vector<std::pair<int, TKeyState>> replaced);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    int FKeysBefore;
    int FCategoriesBefore;
    std::vector<std::pair<int, TKeyState>> FBefore, FAfter; // replaced keys
    std::vector<std::unique_ptr<TSecret>> FAdded;           // while undone
    std::vector<AnsiString> FAddedCategories;               // while undone
};

// ---- categories ----

// The last category name was appended.
class TCategoryAddCommand : public TDocumentCommand {
public:
    explicit TCategoryAddCommand(TSecretList& keys);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    AnsiString FName;
};

// Category number was renamed in place; before is the old name.
class TCategoryRenameCommand : public TDocumentCommand {
public:
    TCategoryRenameCommand(TSecretList& keys, int number, const AnsiString& before);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    int FNumber;
    AnsiString FBefore, FAfter;
};

// Deletes category number (its keys too, or files them in none) the way the
// store does, keeping the deleted keys and every key's old number.
class TCategoryDeleteCommand : public TDocumentCommand {
public:
    TCategoryDeleteCommand(TSecretList& keys, int number, bool deleteKeys);
    TUndoPlace Place(bool undone) const override;
    QString DeletedText() const override { return FDeleted; }

protected:
    void Apply() override;
    void Revert() override;

private:
    int FNumber;
    bool FDeleteKeys;
    QString FDeleted;
    AnsiString FName;
    std::vector<unsigned char> FCategories;                         // of every key before
    std::vector<std::pair<int, std::unique_ptr<TSecret>>> FRemoved; // ascending index
};

// ---- TAN lists ----

// The TAN list at index was appended.
class TTanListAddCommand : public TDocumentCommand {
public:
    TTanListAddCommand(TSecretList& keys, int index);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    int FIndex;
    std::unique_ptr<TTanList> FKept;
};

// TAN list index was renamed; before is its old held name.
class TTanListRenameCommand : public TDocumentCommand {
public:
    TTanListRenameCommand(TSecretList& keys, int index, const AnsiString& heldBefore);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    int FIndex;
    AnsiString FBefore, FAfter;
};

// Deletes TAN list index with its TANs.
class TTanListDeleteCommand : public TDocumentCommand {
public:
    TTanListDeleteCommand(TSecretList& keys, int index);
    TUndoPlace Place(bool undone) const override;
    QString DeletedText() const override { return FDeleted; }

protected:
    void Apply() override;
    void Revert() override;

private:
    int FIndex;
    QString FDeleted;
    std::unique_ptr<TTanList> FKept;
};

// ---- TANs ----

// TANs first ... end - 1 of TAN list were appended (one by the TAN dialog,
// a block by the block entry).
class TTanAddCommand : public TDocumentCommand {
public:
    TTanAddCommand(TSecretList& keys, int list, int first, const QString& text);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    int FList;
    int FFirst;
    std::vector<std::unique_ptr<TTan>> FKept;
    int FCount;
};

// A TAN changed in place (its dialog, next TAN, the used tick); before is how
// it was.
class TTanEditCommand : public TDocumentCommand {
public:
    TTanEditCommand(TSecretList& keys, int list, int position, const TTanState& before, const QString& text);
    TUndoPlace Place(bool undone) const override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void Set(const TTanState& state);
    int FList;
    int FPosition;
    TTanState FBefore, FAfter;
};

// Deletes TAN position of TAN list list.
class TTanDeleteCommand : public TDocumentCommand {
public:
    TTanDeleteCommand(TSecretList& keys, int list, int position);
    TUndoPlace Place(bool undone) const override;
    QString DeletedText() const override { return FDeleted; }

protected:
    void Apply() override;
    void Revert() override;

private:
    int FList;
    int FPosition;
    QString FDeleted;
    std::unique_ptr<TTan> FKept;
};
