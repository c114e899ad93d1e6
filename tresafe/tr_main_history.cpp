// The window's side of the document's undo history: the two commands with
// captions that name the step, the notice after a deletion, and bringing
// the panes up to date after a step, through the same routes the tree and
// the lists use when the user navigates.
#include "tr_main.h"

#include "tr_document.h"
#include "tr_docview.h"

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
    FView->ShowUndoPlace(place);
    UpdateStatus();
    UpdateActions();
}
