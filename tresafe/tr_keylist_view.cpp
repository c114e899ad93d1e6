#include "tr_keylist.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyledItemDelegate>

namespace {

// Rows are selected as a whole; the focus rectangle stays hidden.
class TNoFocusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

TKeyListView::TKeyListView(QWidget* parent) : QTreeView(parent) {
    setObjectName("stKeys");
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setItemDelegate(new TNoFocusDelegate(this));
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
}

void TKeyListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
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

void TKeyListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        emit DoubleClicked();
}

void TKeyListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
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
