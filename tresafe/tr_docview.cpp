/*
 * Builds the document area and keeps it in step with the document reached through the host. On the
 * left is the category tree; on the right is a stacked notebook with three pages: the start pages,
 * the key list and the TAN list. The tree's signals decide which page is shown and what it holds.
 * The document's opened and closed signals rebuild or empty every pane. After undo or redo,
 * ShowUndoPlace brings the changed place into view, and KeyOrder lends the key list's sorting to
 * the taskbar strip. All panes read the collection through the host rather than keeping their own
 * copy.
 */
#include "tr_docview.h"

#include "tr_cattree.h"
#include "tr_class.h"
#include "tr_document.h"
#include "tr_history.h"
#include "tr_host.h"
#include "tr_htmlview.h"
#include "tr_keylist.h"
#include "tr_pages.h"
#include "tr_panels.h"
#include "tr_tanlist.h"
#include "tr_taskbar.h"

#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

// The panes must exist before WirePanes connects to them, and the document's signals are connected
// last, so an opened or closed signal never meets a half-built view.
TDocumentView::TDocumentView(TMainHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName(QStringLiteral("pnDocument"));
    BuildPanes();
    WirePanes();
    TwDocument& document = FHost.Document();
    connect(&document, &TwDocument::opened, this, &TDocumentView::DocumentOpened);
    connect(&document, &TwDocument::closed, this, &TDocumentView::DocumentClosed);
}

TDocumentView::~TDocumentView() {
    // The panes look at the collection while they go; no signal of the
    // document reaches them any more.
    FHost.Document().disconnect(this);
}

// The order of the addWidget calls on nbInfoArea sets the indices that ShowInfoPage and InfoPage
// use: start pages first, then the key list, then the TAN list.
void TDocumentView::BuildPanes() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    spMain = new QSplitter(Qt::Horizontal, this);
    spMain->setObjectName(QStringLiteral("spMain"));
    spMain->setHandleWidth(3);
    spMain->setOpaqueResize(true);
    // With collapsing off and a minimum width of 30 on both sides, neither the tree nor the
    // notebook can be dragged shut.
    spMain->setChildrenCollapsible(false);
    layout->addWidget(spMain);

    spCategories = new QWidget(spMain);
    spCategories->setObjectName(QStringLiteral("spCategories"));
    spCategories->setMinimumWidth(30);
    auto* catLayout = new QVBoxLayout(spCategories);
    catLayout->setContentsMargins(0, 0, 0, 0);
    hpCategories = new THeaderPanel(QStringLiteral("Kategorien"), spCategories);
    hpCategories->setObjectName(QStringLiteral("hpCategories"));
    catLayout->addWidget(hpCategories);
    stCategories = new TCategoryTree(FHost, hpCategories);
    stCategories->setObjectName(QStringLiteral("stCategories"));
    hpCategories->SetContent(stCategories);

    spInfoArea = new QWidget(spMain);
    spInfoArea->setObjectName(QStringLiteral("spInfoArea"));
    spInfoArea->setMinimumWidth(30);
    auto* infoLayout = new QVBoxLayout(spInfoArea);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    nbInfoArea = new QStackedWidget(spInfoArea);
    nbInfoArea->setObjectName(QStringLiteral("nbInfoArea"));
    infoLayout->addWidget(nbInfoArea);
    // On a resize only the info area grows or shrinks, so the tree keeps the width the user gave
    // it.
    spMain->setStretchFactor(0, 0);
    spMain->setStretchFactor(1, 1);

    // Page 0 "Schlüssel": the start pages.
    hvKeys = new THtmlView(nbInfoArea);
    hvKeys->setObjectName(QStringLiteral("hvKeys"));
    hvKeys->setAccessibleName(QStringLiteral("Schlüssel"));
    nbInfoArea->addWidget(hvKeys);
    // The start pages have no widget of their own; they render into hvKeys, which is page 0.
    FStartPages = new TStartPages(FHost, *hvKeys, this);

    // Page 1 "Schlüsselliste": the key list with its filter bar and preview.
    FKeyList = new TKeyListPane(FHost, FClipboard, nbInfoArea);
    FKeyList->setAccessibleName(QStringLiteral("Schlüsselliste"));
    nbInfoArea->addWidget(FKeyList);

    // Page 2 "TANListe": the TAN list and its properties.
    FTanList = new TTanListPane(FHost, FClipboard, nbInfoArea);
    nbInfoArea->addWidget(FTanList);
}

void TDocumentView::WirePanes() {
    // The tree decides what the notebook shows.
    connect(stCategories, &TCategoryTree::StartPageChosen, this, [this](const QString& caption) {
        ShowStartPage();
        ShowInfoPage(ipStartPage);
        FHost.SetHeaderCaption(caption);
    });
    connect(stCategories, &TCategoryTree::CategoryChosen, this, [this](int category, bool keepFilter) {
        ShowInfoPage(ipKeyList);
        if (!keepFilter)
            FKeyList->ClearFilterText();
        FKeyList->ShowKeys(category);
    });
    connect(stCategories, &TCategoryTree::TanListChosen, this, [this](int index) {
        ShowInfoPage(ipTanList);
        FTanList->FillTanList(index);
    });
    // Refiled keys go straight to ShowKeys with the tree's category, without changing the notebook
    // page.
    connect(stCategories, &TCategoryTree::KeysRefiled, FKeyList, &TKeyListPane::ShowKeys);
    connect(stCategories, &TCategoryTree::CategoriesChanged, this, &TDocumentView::ShowStartPage);
    // A drag over the tree is decoded by the key list's model, so dropping keys onto a category
    // works on the same key indices the list shows.
    stCategories->SetDragSource(
        [this](const QMimeData* data) { return FKeyList->Model().DraggedKeys(data); });

    connect(FKeyList, &TKeyListPane::PrintRequested, this, &TDocumentView::PrintKeyPage);

    connect(FTanList, &TTanListPane::TanListAdded, stCategories, &TCategoryTree::AddTanListNode);
    // After a deletion the whole tree is rebuilt rather than one node removed, and the selection
    // moves to the TAN lists root.
    connect(FTanList, &TTanListPane::TanListDeleted, this, [this] {
        stCategories->BuildCategoryTree();
        stCategories->SelectTanListsRoot();
    });
    connect(FTanList, &TTanListPane::CountsChanged, stCategories, &TCategoryTree::RefreshTexts);
    FTanList->SetFocusSource([this] { return stCategories->SelectedTanListIndex(); });

    connect(FStartPages, &TStartPages::CategoryLinkClicked, this, &TDocumentView::ShowCategory);
    connect(FStartPages, &TStartPages::TanListLinkClicked, this, &TDocumentView::ShowTanList);
    FStartPages->SetFocusedNodeSource([this] { return stCategories->FocusedNodeKind(); });
    FStartPages->SetSelectedKeySource([this] { return FKeyList->SelectedKeyIndex(); });
}

// Can be called for each strip; every call adds its own connections.
void TDocumentView::FollowTaskbar(TwTaskbar& strip) {
    connect(&strip, &TwTaskbar::KeySelected, this, &TDocumentView::SelectKey);
    connect(&strip, &TwTaskbar::CategorySelected, this, &TDocumentView::ShowCategory);
    connect(&strip, &TwTaskbar::TanListSelected, this, &TDocumentView::ShowTanList);
    connect(&strip, &TwTaskbar::NextTanRequested, FTanList,
            [this](int index) { FTanList->GetNextTan(index); });
    strip.SetKeyOrder([this](int category) { return KeyOrder(category); });
}

// The result holds key indices for one category in the order the list would show them, with an
// empty filter. The column follows the visible list's current sort column.
std::vector<int> TDocumentView::KeyOrder(int category) const {
    // The key list's own sorting on a model of its own: the list shown stays as it is.
    TKeyListModel sorted(FHost.Keys());
    sorted.SetSortColumn(FKeyList->SortColumn());
    sorted.Fill(category, QString(), 0);
    std::vector<int> order;
    order.reserve(static_cast<size_t>(sorted.rowCount()));
    for (int row = 0; row < sorted.rowCount(); ++row)
        order.push_back(sorted.KeyIndex(row));
    // Sorting held field texts (a password column): they go now.
    sorted.Clear();
    return order;
}

// ---- the document's life ----

void TDocumentView::DocumentOpened() {
    // Each pane is refilled from the freshly read collection. The key list goes back to category
    // -1, the same value ShowUndoPlace falls back to.
    stCategories->BuildCategoryTree();
    FKeyList->ShowKeys(-1);
    ShowStartPage();
    // The key list named itself if it is the page shown (read again after
    // leaving read-only mode); else the header names the start page.
    if (InfoPage() == ipStartPage)
        FHost.SetHeaderCaption(StartPageCaption());
    FHost.UpdateActions();
}

QString TDocumentView::StartPageCaption() const {
    // The start page follows the tree's focused node; none focused (just
    // opened) shows the keys overview.
    const TNodeKind kind = stCategories->FocusedNodeKind();
    // Only the welcome node and the TAN lists root name their own page. Any other kind maps to the
    // keys root text, for example a focused category or none at all.
    return TCategoryModel::FixedText(kind == nkWelcome || kind == nkTanListsRoot ? kind : nkKeysRoot, 0);
}

// Emptying the panes comes before the start page is shown, so no page still holds keys of the
// closed file. The clipboard secret is cleared too.
void TDocumentView::DocumentClosed() {
    FKeyList->Clear();
    FTanList->Clear();
    stCategories->Clear();
    FHost.SetHeaderCaption(QStringLiteral("Tresoria"));
    ShowStartPage();
    ShowInfoPage(ipStartPage);
    ClearClipboardSecret();
    FHost.UpdateActions();
}

// Unlike DocumentOpened, this leaves the start page, the notebook page and the header caption as
// they are.
void TDocumentView::Rebuild() {
    stCategories->BuildCategoryTree();
    FKeyList->ShowKeys(-1);
}

// ---- navigation ----

void TDocumentView::ShowStartPage() {
    FStartPages->ShowStartPage();
}

// An index past the last page is ignored and the current page stays.
void TDocumentView::ShowInfoPage(TInfoPage page) {
    if (page < nbInfoArea->count())
        nbInfoArea->setCurrentIndex(page);
}

int TDocumentView::InfoPage() const {
    return nbInfoArea->currentIndex();
}

void TDocumentView::ShowCategory(int category) {
    stCategories->ShowCategory(category);
}

void TDocumentView::ShowTanList(int index) {
    stCategories->ShowTanList(index);
}

// Indices outside the collection are ignored. The tree is moved to the key's own category first,
// so the list is filled with that category before the key is selected in it.
void TDocumentView::SelectKey(int keyIndex) {
    TSecretList& keys = FHost.Keys();
    if (keyIndex < 0 || keyIndex >= keys.Count())
        return;
    const int category = keys.Items(keyIndex)->Category();
    ShowCategory(category);
    if (FKeyList->Model().RowOfKey(keyIndex) < 0) {
        // A filter left over in the list must not hide the key.
        FKeyList->ClearFilterText();
        FKeyList->ShowKeys(category);
    }
    FKeyList->SelectKey(keyIndex);
    FKeyList->View()->setFocus();
}

// Every pane is refilled from the collection as it stands after the step; only after that is a
// target chosen. Indices that the step made invalid fall back to an overview rather than a missing
// item.
void TDocumentView::ShowUndoPlace(const TUndoPlace& place) {
    TSecretList& keys = FHost.Keys();
    const int categories = static_cast<int>(keys.Categories().size());
    // Accepts -1 up to the category count inclusive; with 3 categories, -1 through 3 pass.
    const auto validCategory = [categories](int category) {
        return category >= -1 && category <= categories;
    };
    const bool keysShown = InfoPage() == ipKeyList;
    int shown = FKeyList->CurrentCategory();
    if (!validCategory(shown))
        shown = -1;

    // Category names, TAN list names and counts may all have changed.
    stCategories->BuildCategoryTree();
    // No list may keep rows of what changed, also while its page is hidden:
    // asking for the selected key reads the key list's rows.
    FKeyList->ShowKeys(shown);
    // The TAN list pane keeps its rows only when the step lands in a TAN list.
    if (place.Kind != TUndoPlace::upTanList && place.Kind != TUndoPlace::upTan)
        FTanList->Clear();

    switch (place.Kind) {
    case TUndoPlace::upKey:
        // A key index the step made invalid leaves the view on the category that was shown.
        if (place.Index < 0 || place.Index >= keys.Count()) {
            ShowCategory(shown);
        } else if (keysShown && (shown == -1 || shown == keys.Items(place.Index)->Category())) {
            // The key belongs in the list as it was shown: stay there.
            FKeyList->ClearFilterText();
            ShowCategory(shown);
            FKeyList->SelectKey(place.Index);
        } else {
            SelectKey(place.Index);
        }
        break;
    case TUndoPlace::upCategory:
        FKeyList->ClearFilterText();
        // If the key list was showing category -1, it stays there. Otherwise the step's category
        // is shown when valid: with 4 categories an index of 2 shows 2, and an index of 7 gives
        // -1.
        ShowCategory(keysShown && shown == -1 ? -1 : validCategory(place.Index) ? place.Index : -1);
        break;
    case TUndoPlace::upKeysRoot:
        stCategories->SelectKeysRoot();
        break;
    case TUndoPlace::upTanList:
    case TUndoPlace::upTan:
        // A TAN list that no longer exists leaves the selection on the TAN lists root.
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
}

// ---- what the commands go by ----

TNodeKind TDocumentView::SelectedNodeKind() {
    return stCategories->SelectedNodeKind();
}

int TDocumentView::SelectedKeyIndex() {
    return FKeyList->SelectedKeyIndex();
}

bool TDocumentView::SelectedKeyHasOtp() const {
    return FKeyList->SelectedKeyHasOtp();
}

bool TDocumentView::HasTans() const {
    return FTanList->HasTans();
}

int TDocumentView::CurrentCategory() const {
    return FKeyList->CurrentCategory();
}

// A new key starts in the selected category node's number, raised to 0 if negative. With any other
// node selected it starts in category 0.
void TDocumentView::AddKey() {
    int preset = 0;
    if (stCategories->SelectedNodeKind() == nkCategory)
        preset = std::max(0, stCategories->SelectedNodeNumber());
    FKeyList->AddKey(preset);
}

// Indices outside the collection print nothing. The start pages do the layout of the printed key.
void TDocumentView::PrintKeyPage(int keyIndex, QPrinter& printer) {
    TSecretList& keys = FHost.Keys();
    if (keyIndex < 0 || keyIndex >= keys.Count())
        return;
    FStartPages->PrintKey(*keys.Items(keyIndex), printer);
}
