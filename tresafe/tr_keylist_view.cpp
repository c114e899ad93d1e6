// The key list's table (stKeys): typing jumps to the next description that
// starts with what was typed, focusing it selects a row, and a drag carries
// the selected keys to the category tree.
#include "tr_keylist.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

TKeyListView::TKeyListView(QWidget* parent) : TRowListView(parent) {
    setObjectName("stKeys");
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    header()->setSortIndicatorShown(true);
}

void TKeyListView::keyboardSearch(const QString& search) {
    auto* list = qobject_cast<TKeyListModel*>(model());
    if (!list || search.isEmpty())
        return;
    const qint64 now = FClock().toMSecsSinceEpoch();
    const bool extend = now - FLastSearch <= QApplication::keyboardInputInterval() && !FSearch.isEmpty();
    FLastSearch = now;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    int start;
    if (extend) {
        FSearch += search;
        start = current < 0 ? 0 : current;
    } else {
        FSearch = search;
        start = current < 0 ? 0 : (current + 1) % std::max(1, list->rowCount());
    }
    const int row = list->FindPrefix(FSearch, start);
    if (row < 0)
        return;
    const QModelIndex target = list->index(row, 0);
    setCurrentIndex(target);
    scrollTo(target);
}

void TKeyListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    // Asking for the selected key marks the first row as current without
    // selecting it; taking the focus selects that row (or the first one), so
    // the preview and the commands follow what the frame shows. Focus that
    // merely comes back (after a dialog or a menu) changes nothing.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!model() || model()->rowCount() == 0 || selectionModel()->hasSelection())
        return;
    setCurrentIndex(currentIndex().isValid() ? currentIndex() : model()->index(0, 0));
}

void TKeyListView::startDrag(Qt::DropActions) {
    // Our own drag: the view's default would remove the rows after a move.
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(rows));
    drag->exec(Qt::MoveAction);
}
