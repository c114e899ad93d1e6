/*
 * Sets up a tree view as a flat list of whole rows: one selected row at a time and no editing in
 * place. Its delegate hides the focus frame of each cell. Plain command keys and double clicks on
 * a row are turned into signals for the owning pane.
 */
#include "tr_rowview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

void TNoFocusDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The base fills the option first and State_HasFocus is cleared afterwards. This removes the
    // cell's focus frame but keeps the selection colours.
    option->state &= ~QStyle::State_HasFocus;
}

TRowListView::TRowListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TNoFocusDelegate(this));
    // The user may reorder and click the column headers. The last column keeps its own width
    // instead of stretching.
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
}

void TRowListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        // Any modifier other than the keypad flag sends the key on to the tree view. So keypad
        // Enter emits CommandKey, but Shift+Delete does not.
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        emit CommandKey(event->key());
        event->accept();
        return;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
}

void TRowListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler runs first, so the clicked row is current before the signal. A click below
    // the last row gives an invalid index and no signal.
    QTreeView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        emit DoubleClicked();
}
