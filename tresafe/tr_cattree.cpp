/*
 * Shows the categories and TAN lists of a TSecretList as a tree, lets the user rename them in
 * place, turns selection into signals for the pages and takes keys dropped from the key list.
 * TCategoryModel owns a tree of TNode objects through unique_ptr, and each model index carries a
 * raw node pointer. A node holds a Kind and a Number: a category's number is its 1-based place in
 * Categories, with -1 for "Alle" and 0 for "Nicht abgelegt", and a TAN list's number is its
 * 0-based index. Build recreates every node from the store, while AddCategoryNode and
 * AddTanListNode add single nodes. TCategoryTree sets FBuilding around its own selection changes,
 * so SelectionChanged emits nothing for them.
 */
#include "tr_cattree.h"

#include "tl_msgbx.h"
#include "tl_utils.h"
#include "tr_class.h"
#include "tr_document.h"
#include "tr_host.h"
#include "tr_images.h"
#include "tr_text.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Pictures of the window's image list, by number.
constexpr int kPictureWelcome = 33;
constexpr int kPictureKeys = 17;
constexpr int kPictureTanLists = 18;
constexpr int kPictureCategory = 19;
constexpr int kPictureTanList = 20;

// Falls back to the style's standard icon when the image list has no picture under that number.
QIcon TreePicture(int image, QStyle::StandardPixmap fallback) {
    const QIcon icon = ImagesIcon(image);
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

// Kinds without a picture get a null icon, and the view draws none.
QIcon Picture(int kind) {
    switch (kind) {
    case nkWelcome:
        return TreePicture(kPictureWelcome, QStyle::SP_DirHomeIcon);
    case nkKeysRoot:
        return TreePicture(kPictureKeys, QStyle::SP_DirIcon);
    case nkCategory:
        return TreePicture(kPictureCategory, QStyle::SP_DirClosedIcon);
    case nkTanListsRoot:
        return TreePicture(kPictureTanLists, QStyle::SP_DirIcon);
    case nkTanList:
        return TreePicture(kPictureTanList, QStyle::SP_FileIcon);
    default:
        return {};
    }
}

// Names typed in place end up in the key file: Windows-1252 only, and no
// longer than the file's 40-character name fields.
class TNodeEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // The validator stops characters outside Windows-1252 as they are typed.
            edit->setMaxLength(kTextWidth);
            edit->setValidator(new TtvAnsiValidator(edit));
        }
        return editor;
    }
};

} // namespace

// ---- model ----

TCategoryModel::TCategoryModel(TSecretList& keys, QObject* parent)
    : QAbstractItemModel(parent), FKeys(keys), FRoot(std::make_unique<TNode>()) {}

TCategoryModel::~TCategoryModel() = default;

TCategoryModel::TNode* TCategoryModel::Node(const QModelIndex& index) const {
    // The invisible root stands for the invalid index; every valid index carries a TNode pointer.
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : FRoot.get();
}

QModelIndex TCategoryModel::IndexOf(TNode* node) const {
    // Finds the row by searching the siblings; the root and nodes without a parent map to the
    // invalid index.
    if (!node || node == FRoot.get() || !node->Parent)
        return {};
    const auto& siblings = node->Parent->Children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return createIndex(static_cast<int>(i), 0, node);
    return {};
}

QModelIndex TCategoryModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    // The invalid parent yields the root, so top-level rows come from its children.
    const TNode* node = Node(parent);
    if (row >= static_cast<int>(node->Children.size()))
        return {};
    return createIndex(row, 0, node->Children[row].get());
}

QModelIndex TCategoryModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    // For a top-level node the parent is the root, which IndexOf turns into the invalid index, as
    // Qt expects.
    return IndexOf(Node(child)->Parent);
}

int TCategoryModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(Node(parent)->Children.size());
}

int TCategoryModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Static, so DefaultWidth can measure the fixed captions without a model. Categories above 0 get
// an empty text here, because their names come from the store.
QString TCategoryModel::FixedText(int kind, int number) {
    switch (kind) {
    case nkWelcome:
        return "Willkommen";
    case nkKeysRoot:
        return "Schlüssel";
    case nkTanListsRoot:
        return "TAN-Listen";
    case nkCategory:
        return number == -1 ? "Alle" : number == 0 ? "Nicht abgelegt" : QString();
    default:
        return {};
    }
}

QString TCategoryModel::Text(const TNode& node) const {
    switch (node.Kind) {
    case nkWelcome:
    case nkKeysRoot:
    case nkTanListsRoot:
        return FixedText(node.Kind, node.Number);
    case nkCategory: {
        // "Alle" and "Nicht abgelegt" have fixed captions; category 3 reads names[2], and a number
        // past the list gives an empty text.
        if (node.Number <= 0)
            return FixedText(node.Kind, node.Number);
        const auto& names = FKeys.Categories();
        return node.Number <= static_cast<int>(names.size()) ? FromAnsi(names[node.Number - 1]) : QString();
    }
    case nkTanList: {
        // The caption adds the count of unused TANs, as in "Bank (12)"; an index outside the lists
        // gives an empty text.
        if (node.Number < 0 || node.Number >= FKeys.TanLists().Count())
            return {};
        const TTanList& list = *FKeys.TanLists().Items(node.Number);
        return QString("%1 (%2)").arg(FromAnsi(list.Name())).arg(list.UnusedCount());
    }
    default:
        return {};
    }
}

QVariant TCategoryModel::data(const QModelIndex& index, int role) const {
    // Stray or foreign indexes give no data.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TNode& node = *Node(index);
    switch (role) {
    case Qt::DisplayRole:
        return Text(node);
    case Qt::EditRole:
        // A TAN list's caption carries its unused count; the editor gets the name alone.
        if (node.Kind == nkTanList && node.Number >= 0 && node.Number < FKeys.TanLists().Count())
            return FromAnsi(FKeys.TanLists().Items(node.Number)->Name());
        return Text(node);
    case Qt::DecorationRole:
        return Picture(node.Kind);
    case KindRole:
        return node.Kind;
    case NumberRole:
        return node.Number;
    default:
        return {};
    }
}

Qt::ItemFlags TCategoryModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const TNode& node = *Node(index);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only named categories and TAN lists can be renamed.
    if ((node.Kind == nkCategory && node.Number > 0) || node.Kind == nkTanList)
        flags |= Qt::ItemIsEditable;
    // "Nicht abgelegt" (0) takes drops, "Alle" (-1) does not.
    if (node.Kind == nkCategory && node.Number >= 0)
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

bool TCategoryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Checking the flags limits edits to named categories and TAN lists.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // ToAnsi gives no value for a character outside the code page; the length is then checked in
    // bytes of the stored text.
    const std::optional<std::string> text = ToAnsi(value.toString());
    if (!text || text->size() > size_t(kTextWidth))
        return false;
    TNode& node = *Node(index);
    std::string before;
    if (node.Kind == nkCategory) {
        auto& names = FKeys.Categories();
        // A category number past the list is refused before names is indexed.
        if (node.Number > static_cast<int>(names.size()))
            return false;
        // The old name goes to OnRenamedFrom, which records the rename with it.
        before = names[node.Number - 1];
        names[node.Number - 1] = *text;
    } else {
        if (node.Number >= FKeys.TanLists().Count())
            return false;
        before = FKeys.TanLists().Items(node.Number)->HeldName();
        FKeys.TanLists().Items(node.Number)->SetName(*text);
    }
    // The caption as the tree shows it (a TAN list's with its count), taken
    // before sorting moves the node.
    const QString caption = Text(node);
    // Emitted before sorting, while the index still names the node's row.
    emit dataChanged(index, index);
    // Only categories are kept in order; a renamed TAN list stays where it is.
    if (node.Kind == nkCategory)
        SortCategories();
    FKeys.SetModified(true);
    if (OnRenamedFrom)
        OnRenamedFrom(node.Kind, node.Number, before);
    emit Renamed(caption);
    return true;
}

TCategoryModel::TNode* TCategoryModel::AddChild(TNode* parent, unsigned char kind, int number) {
    auto node = std::make_unique<TNode>();
    node->Kind = kind;
    node->Number = number;
    node->Parent = parent;
    parent->Children.push_back(std::move(node));
    return parent->Children.back().get();
}

bool TCategoryModel::Less(const TNode& a, const TNode& b) const {
    // Only categories are ordered; everything else keeps its insertion order.
    if (a.Kind != nkCategory || b.Kind != nkCategory)
        return false;
    // Rank puts "Alle" first (0), named categories in the middle (1) and "Nicht abgelegt" last
    // (2); with "Post" and "Bank" the order is Alle, Bank, Post, Nicht abgelegt.
    auto rank = [](const TNode& n) { return n.Number == -1 ? 0 : (n.Number == 0 ? 2 : 1); };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    // Each of ranks 0 and 2 holds a single node, so two such nodes are equal.
    if (rank(a) != 1)
        return false;
    const auto& names = FKeys.Categories();
    auto name = [&](const TNode& n) {
        // A number past the list compares as an empty name.
        return n.Number <= static_cast<int>(names.size()) ? names[n.Number - 1] : std::string();
    };
    return CompareText(name(a), name(b)) < 0;
}

void TCategoryModel::Build() {
    beginResetModel();
    // Replacing the root frees every old node, so all earlier indexes point nowhere; the reset
    // tells the views to drop them.
    FRoot = std::make_unique<TNode>();
    FWelcomeNode = AddChild(FRoot.get(), nkWelcome, 0);
    FKeysNode = AddChild(FRoot.get(), nkKeysRoot, 0);
    FAllNode = AddChild(FKeysNode, nkCategory, -1);
    const int categories = static_cast<int>(FKeys.Categories().size());
    for (int i = 1; i <= categories; ++i)
        AddChild(FKeysNode, nkCategory, i);
    FNotFiledNode = AddChild(FKeysNode, nkCategory, 0);
    // A stable sort keeps categories of equal name in number order.
    std::stable_sort(FKeysNode->Children.begin(), FKeysNode->Children.end(),
                     [this](const auto& a, const auto& b) { return Less(*a, *b); });
    FTanListsNode = AddChild(FRoot.get(), nkTanListsRoot, 0);
    for (int i = 0; i < FKeys.TanLists().Count(); ++i)
        AddChild(FTanListsNode, nkTanList, i);
    endResetModel();
}

void TCategoryModel::Clear() {
    beginResetModel();
    FRoot = std::make_unique<TNode>();
    FWelcomeNode = FKeysNode = FAllNode = FNotFiledNode = FTanListsNode = nullptr;
    endResetModel();
}

// Build always adds three top-level nodes, so the tree is empty only before the first Build and
// after Clear.
bool TCategoryModel::IsEmpty() const {
    return FRoot->Children.empty();
}

int TCategoryModel::Kind(const QModelIndex& index) const {
    return index.isValid() ? static_cast<int>(Node(index)->Kind) : static_cast<int>(nkNone);
}

int TCategoryModel::Number(const QModelIndex& index) const {
    // "Nicht abgelegt" also has number 0; Kind tells it apart from the invalid index.
    return index.isValid() ? Node(index)->Number : 0;
}

QModelIndex TCategoryModel::WelcomeNode() const {
    return IndexOf(FWelcomeNode);
}
QModelIndex TCategoryModel::KeysNode() const {
    return IndexOf(FKeysNode);
}
QModelIndex TCategoryModel::AllNode() const {
    return IndexOf(FAllNode);
}
QModelIndex TCategoryModel::NotFiledNode() const {
    return IndexOf(FNotFiledNode);
}
QModelIndex TCategoryModel::TanListsNode() const {
    return IndexOf(FTanListsNode);
}

// Searches by Number, not by row, since categories are sorted by name.
QModelIndex TCategoryModel::FindChild(const QModelIndex& root, int number) const {
    if (!root.isValid())
        return {};
    const TNode* parent = Node(root);
    for (std::size_t i = 0; i < parent->Children.size(); ++i)
        if (parent->Children[i]->Number == number)
            return createIndex(static_cast<int>(i), 0, parent->Children[i].get());
    return {};
}

QModelIndex TCategoryModel::AddCategoryNode(int number) {
    if (!FKeysNode)
        return {};
    auto node = std::make_unique<TNode>();
    node->Kind = nkCategory;
    node->Number = number;
    node->Parent = FKeysNode;
    // upper_bound needs the children already sorted by Less, which Build and SortCategories keep.
    auto& children = FKeysNode->Children;
    // Inserting before "Nicht abgelegt" and sorting stably places it after its equals.
    const auto at = std::upper_bound(children.begin(), children.end(), node,
                                     [this](const auto& a, const auto& b) { return Less(*a, *b); });
    // A new name ranks 1, so it lands before "Nicht abgelegt"; with Alle, Bank, Post and Nicht
    // abgelegt, a new "Kasse" goes to row 2.
    const int row = static_cast<int>(at - children.begin());
    // The rows are announced before the vector changes, as Qt requires.
    beginInsertRows(KeysNode(), row, row);
    TNode* added = node.get();
    children.insert(at, std::move(node));
    endInsertRows();
    return IndexOf(added);
}

QModelIndex TCategoryModel::AddTanListNode(int index) {
    if (!FTanListsNode)
        return {};
    // TAN lists keep insertion order, so a new one is appended.
    const int row = static_cast<int>(FTanListsNode->Children.size());
    beginInsertRows(TanListsNode(), row, row);
    TNode* added = AddChild(FTanListsNode, nkTanList, index);
    endInsertRows();
    return IndexOf(added);
}

void TCategoryModel::SortCategories() {
    if (!FKeysNode)
        return;
    const QModelIndex keysNode = KeysNode();
    // Only the keys node's children move.
    emit layoutAboutToBeChanged({QPersistentModelIndex(keysNode)}, QAbstractItemModel::VerticalSortHint);
    auto& children = FKeysNode->Children;
    std::stable_sort(children.begin(), children.end(),
                     [this](const auto& a, const auto& b) { return Less(*a, *b); });
    // Each persistent index still carries its node pointer, so IndexOf gives the node's new row
    // after the sort.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& index : from)
        to.append(IndexOf(Node(index)));
    changePersistentIndexList(from, to);
    emit layoutChanged({QPersistentModelIndex(keysNode)}, QAbstractItemModel::VerticalSortHint);
}

void TCategoryModel::RefreshTexts() {
    if (!FTanListsNode || FTanListsNode->Children.empty())
        return;
    const QModelIndex root = TanListsNode();
    // All TAN list captions are refreshed, since their unused counts may have changed.
    emit dataChanged(index(0, 0, root), index(static_cast<int>(FTanListsNode->Children.size()) - 1, 0, root),
                     {Qt::DisplayRole, Qt::EditRole});
}

// ---- view ----

TCategoryTree::TCategoryTree(TMainHost& host, QWidget* parent)
    : QTreeView(parent), FHost(host), FModel(new TCategoryModel(host.Keys(), this)) {
    setObjectName("stCategories");
    setModel(FModel);
    setHeaderHidden(true);
    // Editing starts only through EditSelectedNode, never by click or key.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TNodeEditDelegate(this));
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TCategoryTree::SelectionChanged);
    connect(this, &QTreeView::clicked, this, &TCategoryTree::Clicked);
    connect(FModel, &TCategoryModel::Renamed, this,
            [this](const QString& text) { FHost.SetHeaderCaption(text); });
    // Runs after every accepted rename, with the name the node had before it.
    FModel->OnRenamedFrom = [this](int kind, int number, const std::string& before) {
        // Accepting the editor unchanged is no step.
        TSecretList& keys = FHost.Keys();
        if (kind == nkCategory) {
            // Category numbers are 1-based, hence number - 1.
            if (keys.Categories().at(static_cast<size_t>(number - 1)) != before)
                FHost.Document().Record(new TCategoryRenameCommand(keys, number, before));
        } else if (keys.TanLists().Items(number)->HeldName() != before) {
            FHost.Document().Record(new TTanListRenameCommand(keys, number, before));
        }
    };
}

std::vector<int> TCategoryTree::DraggedKeys(const QMimeData* data) const {
    return FDragSource ? FDragSource(data) : std::vector<int>();
}

// Only the captions every document has are measured; named categories and TAN lists do not widen
// the tree.
int TCategoryTree::DefaultWidth() const {
    // The nodes every document has, by depth below the top level.
    struct TFixedNode {
        int Kind;
        int Number;
        int Depth;
    };
    static constexpr TFixedNode nodes[] = {
        {nkWelcome, 0, 0},  {nkKeysRoot, 0, 0},     {nkCategory, -1, 1},
        {nkCategory, 0, 1}, {nkTanListsRoot, 0, 0},
    };
    const QFontMetrics metrics(font());
    const int picture =
        iconSize().isValid() ? iconSize().width() : style()->pixelMetric(QStyle::PM_SmallIconSize);
    // The item's own margins around picture and text, as the item style draws them.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int decoration = rootIsDecorated() ? indentation() : 0;
    int widest = 0;
    // For "Nicht abgelegt" at depth 1: branch decoration, one indentation, picture, twice the
    // margins and the text width.
    for (const TFixedNode& node : nodes)
        widest = std::max(widest,
                          decoration + node.Depth * indentation() + picture + 2 * margins +
                              metrics.horizontalAdvance(TCategoryModel::FixedText(node.Kind, node.Number)));
    // Room for the vertical scroll bar, so many categories cut nothing either.
    return widest + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void TCategoryTree::BuildCategoryTree() {
    // The model reset moves the selection; FBuilding keeps SelectionChanged from acting on it.
    FBuilding = true;
    FModel->Build();
    expand(FModel->KeysNode());
    expand(FModel->TanListsNode());
    FBuilding = false;
}

void TCategoryTree::Clear() {
    FBuilding = true;
    FModel->Clear();
    FBuilding = false;
}

QModelIndex TCategoryTree::FocusedNode() {
    if (FModel->IsEmpty())
        return {};
    // With no current node, the welcome node becomes current without being selected, so later
    // calls see it too.
    QModelIndex current = currentIndex();
    if (!current.isValid()) {
        current = FModel->WelcomeNode();
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    return current;
}

TNodeKind TCategoryTree::FocusedNodeKind() const {
    if (FModel->IsEmpty())
        return nkNone;
    const QModelIndex current = currentIndex();
    // nkNone means the tree is empty, nkNoFocus that nodes exist but none is current.
    return current.isValid() ? TNodeKind(FModel->Kind(current)) : nkNoFocus;
}

TNodeKind TCategoryTree::SelectedNodeKind() {
    return TNodeKind(FModel->Kind(FocusedNode()));
}

int TCategoryTree::SelectedNodeNumber() {
    return FModel->Number(FocusedNode());
}

int TCategoryTree::SelectedTanListIndex() {
    const QModelIndex node = FocusedNode();
    return FModel->Kind(node) == nkTanList ? FModel->Number(node) : -1;
}

void TCategoryTree::SelectionChanged() {
    if (FBuilding)
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // Single selection, so the first selected index is the node.
    if (!selected.isEmpty()) {
        const QModelIndex node = selected.first();
        switch (FModel->Kind(node)) {
        case nkKeysRoot:
        case nkTanListsRoot:
        case nkWelcome:
            // The start page gets the node's display text as its title.
            emit StartPageChosen(node.data().toString());
            break;
        case nkCategory:
            emit CategoryChosen(FModel->Number(node), false);
            break;
        case nkTanList:
            emit TanListChosen(FModel->Number(node));
            break;
        default:
            break;
        }
    }
    // Runs even when the selection became empty.
    FHost.CloseCategoriesDropDown();
    FHost.UpdateActions();
    FHost.ResetInactivity();
}

void TCategoryTree::Clicked(const QModelIndex& index) {
    const char* target = nullptr;
    // Focus moves to the key list or TAN list widget, found by object name in this window.
    if (FModel->Kind(index) == nkCategory)
        target = "stKeys";
    else if (FModel->Kind(index) == nkTanList)
        target = "stTanList";
    if (target)
        if (QWidget* view = window()->findChild<QWidget*>(target))
            view->setFocus(Qt::MouseFocusReason);
}

void TCategoryTree::keyPressEvent(QKeyEvent* event) {
    // Only the keypad modifier is allowed, so Insert and Delete on the keypad work too; with Ctrl
    // or Shift the view handles the key itself.
    if ((event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        const TNodeKind kind = SelectedNodeKind();
        const bool insert = event->key() == Qt::Key_Insert;
        if (insert && (kind == nkKeysRoot || kind == nkCategory))
            FHost.RunCommand(QStringLiteral("acNewCategory"));
        else if (insert && (kind == nkTanListsRoot || kind == nkTanList))
            FHost.RunCommand(QStringLiteral("acNewTanList"));
        else if (!insert && kind == nkCategory)
            FHost.RunCommand(QStringLiteral("acDeleteCategory"));
        else if (!insert && kind == nkTanList)
            FHost.RunCommand(QStringLiteral("acDeleteTanList"));
        // Accepted even when no command fits the node, so the view never acts on Insert or Delete.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TCategoryTree::ShowCategory(int category) {
    const QModelIndex node = FModel->FindChild(FModel->KeysNode(), category);
    if (node.isValid() && FModel->Kind(node) == nkCategory) {
        // The commands go by the focused node: it must be the one whose keys
        // are shown. The page is filled below, not by the selection change.
        FBuilding = true;
        // FBuilding stops SelectionChanged; the signal below fills the page instead, with true as
        // its second argument.
        selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
        FBuilding = false;
    }
    emit CategoryChosen(category, true);
    FHost.CloseCategoriesDropDown();
    FHost.UpdateActions();
}

void TCategoryTree::ShowTanList(int index) {
    const QModelIndex node = FModel->FindChild(FModel->TanListsNode(), index);
    if (node.isValid())
        setCurrentIndex(node);
    emit TanListChosen(index);
}

void TCategoryTree::AddCategory() {
    TSecretList& keys = FHost.Keys();
    // A key's category number is one byte.
    if (static_cast<int>(keys.Categories().size()) >= kMaxCategories) {
        // kMaxCategories is the most categories the store may hold.
        ShowMessageText(QString("Es können höchstens %1 Kategorien angelegt werden.").arg(kMaxCategories),
                        mkWarning, mbOK);
        return;
    }
    QString name = "neue Kategorie";
    if (!InputTextBox("Neue Kategorie anlegen", "Geben Sie die Bezeichnung der neuen Kategorie an.",
                      "&Bezeichnung:", name, 0, kTextWidth))
        return;
    const std::optional<std::string> stored = ToAnsi(name);
    // The input box may let through characters outside the code page; such a name is refused with
    // a beep.
    if (!stored) {
        Beep();
        return;
    }
    keys.Categories().push_back(*stored);
    keys.SetModified(true);
    FHost.Document().Record(new TCategoryAddCommand(keys));
    // The new category is last in the store, so its number equals the new size: with 4 categories
    // it becomes 5.
    const QModelIndex node = FModel->AddCategoryNode(static_cast<int>(keys.Categories().size()));
    if (node.isValid()) {
        scrollTo(node);
        setCurrentIndex(node);
    }
    emit CategoriesChanged();
}

void TCategoryTree::DeleteSelectedCategory() {
    const QModelIndex node = FocusedNode();
    if (FModel->Kind(node) != nkCategory)
        return;
    const int number = FModel->Number(node);
    // The fixed categories "Alle" and "Nicht abgelegt" cannot be deleted.
    if (number == -1) {
        ShowMessageText("Die Kategorie \"alle\" kann nicht gelöscht werden.", mkWarning, mbOK);
        return;
    }
    if (number == 0) {
        ShowMessageText("Die Kategorie \"nicht abgelegt\" kann nicht gelöscht werden.", mkWarning, mbOK);
        return;
    }
    bool deleteKeys = false;
    if (!InputOptionBox(
            QString("Kategorie \"%1\" löschen.").arg(node.data().toString()),
            "Wollen Sie nur die Kategoriebezeichnung löschen und alle enthaltenen Schlüssel in die "
            "Kategorie \"nicht abgelegt\" verschieben oder sollen auch alle enthaltenen Schlüssel "
            "gelöscht werden?",
            "Alle enthaltenen Schlüssel &löschen", deleteKeys))
        return;
    FHost.Document().Record(new TCategoryDeleteCommand(FHost.Keys(), number, deleteKeys));
    // The whole tree is built again from the store rather than patched node by node.
    BuildCategoryTree();
    // The key list's rows may name keys that no longer exist or moved.
    emit KeysRefiled(-1);
    SelectKeysRoot();
}

void TCategoryTree::EditSelectedNode() {
    const QModelIndex node = FocusedNode();
    if (node.isValid() && (FModel->flags(node) & Qt::ItemIsEditable)) {
        scrollTo(node);
        edit(node);
    }
}

void TCategoryTree::SelectKeysRoot() {
    const QModelIndex node = FModel->KeysNode();
    if (node.isValid())
        setCurrentIndex(node);
}

void TCategoryTree::SelectTanListsRoot() {
    const QModelIndex node = FModel->TanListsNode();
    if (node.isValid())
        setCurrentIndex(node);
}

void TCategoryTree::AddTanListNode(int index) {
    const QModelIndex node = FModel->AddTanListNode(index);
    if (node.isValid()) {
        expand(FModel->TanListsNode());
        setCurrentIndex(node);
    }
}

void TCategoryTree::RefreshTexts() {
    FModel->RefreshTexts();
}

// ---- dropping keys ----

QModelIndex TCategoryTree::DropTarget(const QPoint& pos) const {
    const QModelIndex node = indexAt(pos);
    if (!node.isValid())
        return {};
    // On the node, not in the bands above or below it.
    const QRect rect = visualRect(node);
    // The bands are a fifth of the row height, clamped to 2 to 12 pixels: a 22-pixel row gets
    // 4-pixel bands where no node takes the drop.
    const int margin = std::clamp(static_cast<int>(rect.height() / 5.5), 2, 12);
    if (pos.y() - rect.top() < margin || rect.bottom() - pos.y() < margin)
        return {};
    // Only categories from 0 ("Nicht abgelegt") upward take keys, so "Alle" does not.
    if (FModel->Kind(node) != nkCategory || FModel->Number(node) < 0)
        return {};
    return node;
}

bool TCategoryTree::CanDropKeys(const QMimeData* data, const QPoint& pos) const {
    return DropTarget(pos).isValid() && !DraggedKeys(data).empty();
}

bool TCategoryTree::DropKeys(const QMimeData* data, const QPoint& pos) {
    const QModelIndex target = DropTarget(pos);
    if (!target.isValid())
        return false;
    const std::vector<int> dragged = DraggedKeys(data);
    if (dragged.empty())
        return false;
    TSecretList& keys = FHost.Keys();
    const int number = FModel->Number(target);
    std::vector<int> moved;
    // Key indexes outside the store are left out; when none remains, no command is recorded, but
    // the drop still counts as done.
    for (int key : dragged)
        if (key >= 0 && key < keys.Count())
            moved.push_back(key);
    if (!moved.empty())
        FHost.Document().Record(new TKeysMoveCommand(keys, std::move(moved), number));
    const QModelIndex focused = FocusedNode();
    // -2 means the focused node is not a category.
    emit KeysRefiled(FModel->Kind(focused) == nkCategory ? FModel->Number(focused) : -2);
    return true;
}

// Only the data is checked here; dragMoveEvent checks the position under the cursor.
void TCategoryTree::dragEnterEvent(QDragEnterEvent* event) {
    // Only keys dragged from this window's key list can be dropped here.
    if (!DraggedKeys(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCategoryTree::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (CanDropKeys(event->mimeData(), pos))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCategoryTree::dropEvent(QDropEvent* event) {
    if (DropKeys(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}
