// The TAN list page: page 2 of the main window's notebook. A flat, sortable
// table of the TANs of one TAN list (stTanList) whose check boxes are the used
// flags, the properties grid below it (sgTanList), and the TAN commands.
#pragma once

#include "tr_rowview.h"

#include <QAbstractTableModel>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <vector>

class QSplitter;
class QTableWidget;
class THeaderPanel;
class TClipboardSecret;
class TMainHost;
class TSecretList;
class TTan;
class TTanList;

inline constexpr int kTanColumnCount = 6;

// Background of the even rows, as in the key list.
inline constexpr unsigned kTanRowColour = 0xEEEEFF;

// One row per TAN, in view order. A row carries the TAN's position in its list
// and the list's number in the collection; rows stay in ascending order of the
// sort column (none: list order).
class TTanListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // mayEdit answers whether the check boxes may change (not in read-only mode).
    TTanListModel(TSecretList& keys, std::function<bool()> mayEdit, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // One row per TAN of list number list, in list order, then sorted.
    void Fill(int list);
    void Clear();
    int List() const { return FList; }

    int SortColumn() const { return FSortColumn; }
    // -1: list order; otherwise the column, always ascending.
    void SetSortColumn(int column);

    int Position(int row) const;
    int ListOfRow(int row) const;
    // The row showing that position, or -1.
    int RowOfPosition(int position) const;
    // A row for the TAN at position, sorted in; returns its row.
    int AddRow(int position);
    // Removes the row after its TAN was deleted: later positions move down by one.
    void RemoveRow(int row);
    // The row's TAN changed: its cells are read again and the row sorted anew.
    int RowChanged(int row);

    // The cell texts, also for tests and the benchmark.
    QString Text(int row, int column) const;

    // Sets a TAN's used flag for a ticked check box and marks the collection
    // modified; by default directly, the window records it in its history.
    using TSetUsed = std::function<void(int list, int position, bool used)>;
    void SetUsedSetter(TSetUsed setter) { FSetUsed = std::move(setter); }

signals:
    // The user ticked or cleared a row's check box; the store has the new flag.
    void UsedToggled(int row);

private:
    struct TRow {
        int Position;
        int List;
    };
    const TTan* Tan(const TRow& row) const;
    void SortRows();
    // Changes the rows to the new order keeping persistent indexes (focus,
    // selection) on their TANs.
    void Reorder(std::vector<TRow> rows);

    TSecretList& FKeys;
    std::function<bool()> FMayEdit;
    TSetUsed FSetUsed;
    std::vector<TRow> FRows;
    int FList = -1;
    int FSortColumn = -1;
};

// stTanList: the table itself.
class TTanListView : public TRowListView {
    Q_OBJECT
public:
    explicit TTanListView(QWidget* parent = nullptr);
};

class TTanListPane : public QWidget {
    Q_OBJECT
public:
    // The TAN dialogs copy to clipboard, the document view's.
    TTanListPane(TMainHost& host, TClipboardSecret& clipboard, QWidget* parent = nullptr);
    // Which TAN list the category tree has focused (-1: its focused node is
    // no TAN list); the document view sets it. Unset: the shown list.
    void SetFocusSource(std::function<int()> source) { FFocusSource = std::move(source); }

    // Fills the view with the TANs of list number index and makes it the shown
    // list; below -1 the shown list again.
    void FillTanList(int index);
    // Focuses the row of the TAN at position of the shown list.
    void SelectTan(int position);
    void Clear();
    int ShownList() const { return FShownList; }
    // The counts of the focused TAN list into sgTanList, and the category
    // tree's counts repainted.
    void UpdateTanListInfo();

    // The focused TAN list's number, -1 when the focused node is no TAN list.
    int FocusedTanList();
    // The focused row's position; focuses the first row when none is; -1 when empty.
    int FocusedTan();
    bool HasTans() const;

    // The commands.
    void NewTanList();
    void DeleteTanList();
    void NewTan();
    void EditTan();
    void DeleteTan();
    void AppendTans();
    // The next unused TAN (or, for an indexed list, the one asked for) of a
    // list the user chooses, the focused one preselected; a given list
    // (0 or more) is taken without asking.
    void GetNextTan(int listIndex = -1);

    // The properties panel (spTanInfo) and its height.
    void ShowInfo(bool visible);
    bool InfoVisible() const;
    int InfoHeight() const { return FInfoHeight; }
    void SetInfoHeight(int height);

    TTanListModel& Model() { return *FModel; }
    TTanListView* View() const { return stTanList; }
    QTableWidget* InfoGrid() const { return sgTanList; }

signals:
    // A new TAN list at index: the category tree gets its node (selected).
    void TanListAdded(int index);
    // A TAN list was deleted: the tree is built again, its TAN lists root selected.
    void TanListDeleted();
    // Unused counts changed: the tree's TAN list nodes repaint them.
    void CountsChanged();

private:
    void CommandKey(int key);
    void DoubleClicked();
    void UsedToggled();
    void FocusRow(int row);
    TTanList* FocusedList();

    TMainHost& FHost;
    TClipboardSecret& FClipboard;
    std::function<int()> FFocusSource;
    TTanListModel* FModel;
    int FShownList = -1;
    int FInfoHeight = 100;

    QSplitter* FSplitter;
    TTanListView* stTanList;
    QWidget* spTanInfo;
    THeaderPanel* hpTanList;
    QTableWidget* sgTanList;
};
