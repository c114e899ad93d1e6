// The lists of whole rows (the key list, the TAN list): flat tree views whose
// rows are selected one at a time and never edited in place. Their command
// keys and double clicks on a row go to the pane that owns them.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

// The focus rectangle of a cell stays hidden: the row is the selection.
class TNoFocusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class TRowListView : public QTreeView {
    Q_OBJECT
public:
    explicit TRowListView(QWidget* parent = nullptr);

signals:
    // Return, Enter, Insert or Delete pressed without modifiers.
    void CommandKey(int key);
    // A double click on a row (not on the empty area below the rows).
    void DoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
