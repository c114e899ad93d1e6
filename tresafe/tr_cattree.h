// The category tree (stCategories): the navigator of the open document. Its
// nodes carry a kind and a number; selecting one decides what the right side
// of the window shows. Categories are created, renamed and deleted here, TAN
// lists renamed, and keys dragged from the key list are filed by dropping them
// on a category. What a chosen node shows is the document view's business:
// the tree only says which node was chosen (signals).
#pragma once

#include "tr_kinds.h"

#include <QAbstractItemModel>
#include <QTreeView>

class QMimeData;

#include <functional>
#include <memory>
#include <vector>

class TMainHost;
class TSecretList;

class TCategoryModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int NumberRole = Qt::UserRole + 2;

    explicit TCategoryModel(TSecretList& keys, QObject* parent = nullptr);
    ~TCategoryModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Welcome, the keys root with "Alle", the categories and "Nicht abgelegt",
    // the TAN lists root with one node per list.
    void Build();
    void Clear();
    bool IsEmpty() const;
    // The caption of a node every document has (welcome, roots, "Alle",
    // "Nicht abgelegt"); empty for the others.
    static QString FixedText(int kind, int number);

    int Kind(const QModelIndex& index) const;
    int Number(const QModelIndex& index) const;

    QModelIndex WelcomeNode() const;
    QModelIndex KeysNode() const;
    QModelIndex AllNode() const;
    QModelIndex NotFiledNode() const;
    QModelIndex TanListsNode() const;
    // The child of a root with that number, or an invalid index.
    QModelIndex FindChild(const QModelIndex& root, int number) const;

    // A node for category number, sorted in among the categories.
    QModelIndex AddCategoryNode(int number);
    QModelIndex AddTanListNode(int index);
    // The unused TAN counts in the TAN list nodes' texts changed.
    void RefreshTexts();

    // Told after a rename in place, with the old name (of a TAN list: its
    // held form), so the change can go into the undo history.
    std::function<void(int kind, int number, const std::string& before)> OnRenamedFrom;

signals:
    // A category or TAN list was renamed in place; text is its new caption.
    void Renamed(const QString& text);

private:
    struct TNode {
        unsigned char Kind = 0;
        int Number = 0;
        TNode* Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
    };
    TNode* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(TNode* node) const;
    bool Less(const TNode& a, const TNode& b) const;
    void SortCategories();
    QString Text(const TNode& node) const;
    static TNode* AddChild(TNode* parent, unsigned char kind, int number);

    TSecretList& FKeys;
    std::unique_ptr<TNode> FRoot;
    TNode* FWelcomeNode = nullptr;
    TNode* FKeysNode = nullptr;
    TNode* FAllNode = nullptr;
    TNode* FNotFiledNode = nullptr;
    TNode* FTanListsNode = nullptr;
};

class TCategoryTree : public QTreeView {
    Q_OBJECT
public:
    TCategoryTree(TMainHost& host, QWidget* parent = nullptr);

    void BuildCategoryTree();
    // A width at which the captions of the nodes every document has fit in
    // the current font, with room for a vertical scroll bar.
    int DefaultWidth() const;
    void Clear();
    // Kind and number of the focused node; a tree with nodes but no focused
    // node focuses the first node first. nkNone / 0 for an empty tree.
    TNodeKind SelectedNodeKind();
    // The focused node's kind without focusing one: nkNoFocus for none, nkNone for an empty tree.
    TNodeKind FocusedNodeKind() const;
    int SelectedNodeNumber();
    int SelectedTanListIndex();
    void ShowCategory(int category);
    void ShowTanList(int index);
    void AddCategory();
    void DeleteSelectedCategory();
    // acEditCategory / acEditTanList: in-place editing of the focused node.
    void EditSelectedNode();
    void SelectKeysRoot();
    void SelectTanListsRoot();
    void AddTanListNode(int index);
    void RefreshTexts();

    TCategoryModel& Model() { return *FModel; }

    // Whether keys dragged with that data may be dropped at pos (viewport
    // coordinates), and the drop itself.
    bool CanDropKeys(const QMimeData* data, const QPoint& pos) const;
    bool DropKeys(const QMimeData* data, const QPoint& pos);
    // The key indexes a drag carries (the key list's own drags only; none for
    // data from anywhere else). Unset: nothing can be dropped.
    using TDragSource = std::function<std::vector<int>(const QMimeData*)>;
    void SetDragSource(TDragSource source) { FDragSource = std::move(source); }

signals:
    // The user chose the welcome node or a root: its start page, with the
    // node's caption for the header strip.
    void StartPageChosen(const QString& caption);
    // A category's keys are to be shown; keepFilter when the key list's
    // filter text stays (navigation from elsewhere), else it is emptied.
    void CategoryChosen(int category, bool keepFilter);
    // A TAN list's TANs are to be shown.
    void TanListChosen(int index);
    // Keys changed category (deleted category, drop): the key list shows
    // category again (below -1: the category it shows).
    void KeysRefiled(int category);
    // The categories changed: the overview page lists them.
    void CategoriesChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SelectionChanged();
    void Clicked(const QModelIndex& index);
    QModelIndex FocusedNode();
    QModelIndex DropTarget(const QPoint& pos) const;
    std::vector<int> DraggedKeys(const QMimeData* data) const;

    TMainHost& FHost;
    TCategoryModel* FModel;
    TDragSource FDragSource;
    bool FBuilding = false;
};
