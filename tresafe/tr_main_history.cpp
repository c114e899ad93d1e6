// The window's side of the document's undo history: the two commands with
// captions that name the step, the notice after a deletion, and bringing
// the panes up to date after a step, through the same routes the tree and
// the lists use when the user navigates.
#include "tr_main.h"

#include "tr_cattree.h"
#include "tr_document.h"
#include "tr_keylist.h"
#include "tr_tanlist.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextEdit>

namespace {

// How long the notice after a deletion stays in the status bar.
constexpr int kDeletedNoticeMs = 6000;

// Ctrl+Z in a text field undoes typing, not the document: a field that can
// take the keys itself gets them. True when the field did.
bool StepTextField(bool redo) {
    QWidget* focus = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focus); edit && !edit->isReadOnly()) {
        redo ? edit->redo() : edit->undo();
        return true;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus); edit && !edit->isReadOnly()) {
        redo ? edit->redo() : edit->undo();
        return true;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(focus); edit && !edit->isReadOnly()) {
        redo ? edit->redo() : edit->undo();
        return true;
    }
    return false;
}

} // namespace

void TwMain::BuildHistory() {
    connect(FDocument.get(), &TwDocument::historyStepped, this, &TwMain::HistoryStepped);
    connect(FDocument.get(), &TwDocument::recorded, this, [this](const TDocumentCommand& command) {
        const QString deleted = command.DeletedText();
        if (!deleted.isEmpty())
            statusBar()->showMessage(deleted + QStringLiteral(" Rückgängig mit Strg+Z"), kDeletedNoticeMs);
    });
    connect(&FDocument->History(), &QUndoStack::indexChanged, this, &TwMain::UpdateHistoryActions);
}

void TwMain::StepHistory(bool redo) {
    if (StepTextField(redo))
        return;
    if (!IsFileOpen() || IsReadOnly())
        return;
    redo ? FDocument->Redo() : FDocument->Undo();
    ResetInactivity();
}

void TwMain::UpdateHistoryActions() {
    const QUndoStack& history = FDocument->History();
    const bool mayEdit = IsFileOpen() && !IsReadOnly();
    QAction* undo = Action(QStringLiteral("acUndo"));
    QAction* redo = Action(QStringLiteral("acRedo"));
    const QString undoText = history.canUndo() ? history.undoText() : QString();
    const QString redoText = history.canRedo() ? history.redoText() : QString();
    undo->setText(undoText.isEmpty() ? QStringLiteral("&Rückgängig")
                                     : QStringLiteral("&Rückgängig: ") + undoText);
    redo->setText(redoText.isEmpty() ? QStringLiteral("&Wiederholen")
                                     : QStringLiteral("&Wiederholen: ") + redoText);
    undo->setEnabled(mayEdit && history.canUndo());
    redo->setEnabled(mayEdit && history.canRedo());
}

void TwMain::HistoryStepped(const TUndoPlace& place) {
    TSecretList& keys = Keys();
    const int categories = static_cast<int>(keys.Categories().size());
    const auto validCategory = [categories](int category) {
        return category >= -1 && category <= categories;
    };
    const bool keysShown = InfoPage() == ipKeyList;
    int shown = FKeyList->CurrentCategory();
    if (!validCategory(shown))
        shown = -1;

    // Category names, TAN list names and counts may all have changed.
    BuildCategoryTree();
    // No list may keep rows of what changed, also while its page is hidden:
    // asking for the selected key reads the key list's rows.
    ShowKeys(shown);
    if (place.Kind != TUndoPlace::upTanList && place.Kind != TUndoPlace::upTan)
        FTanList->Clear();

    switch (place.Kind) {
    case TUndoPlace::upKey:
        if (place.Index < 0 || place.Index >= keys.Count()) {
            ShowCategory(shown);
        } else if (keysShown && (shown == -1 || shown == keys.Items(place.Index)->Category())) {
            // The key belongs in the list as it was shown: stay there.
            ClearKeyFilterText();
            ShowCategory(shown);
            FKeyList->SelectKey(place.Index);
        } else {
            SelectKey(place.Index);
        }
        break;
    case TUndoPlace::upCategory:
        ClearKeyFilterText();
        ShowCategory(keysShown && shown == -1 ? -1 : validCategory(place.Index) ? place.Index : -1);
        break;
    case TUndoPlace::upKeysRoot:
        stCategories->SelectKeysRoot();
        break;
    case TUndoPlace::upTanList:
    case TUndoPlace::upTan:
        if (place.Index >= 0 && place.Index < keys.TanLists().Count()) {
            ShowTanList(place.Index);
            if (place.Kind == TUndoPlace::upTan)
                FTanList->SelectTan(place.Position);
        } else {
            stCategories->SelectTanListsRoot();
        }
        break;
    case TUndoPlace::upTanListsRoot:
        stCategories->SelectTanListsRoot();
        break;
    }
    UpdateStatus();
    UpdateActions();
}
