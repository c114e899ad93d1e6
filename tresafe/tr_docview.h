// The document's view: everything the window shows of the open document, in
// one place. It builds and wires the category tree, the info notebook with
// the start pages, the key list and the TAN list; the panes talk to each other
// through it (their signals), never through the window. It follows the
// document's opening and closing and owns the one clipboard owner through
// which every secret leaves the program (key list, TAN dialogs, task bar
// strip, global shortcuts). The window around it keeps the frame: commands,
// bars, status, settings, the document lifecycle's questions.
#pragma once

#include "tr_clipboard.h"
#include "tr_kinds.h"

#include <QWidget>

#include <vector>

class QPrinter;
class QSplitter;
class QStackedWidget;
class TCategoryTree;
class THeaderPanel;
class THtmlView;
class TKeyListPane;
class TMainHost;
class TStartPages;
class TTanListPane;
class TwTaskbar;
struct TUndoPlace;

class TDocumentView : public QWidget {
    Q_OBJECT
public:
    explicit TDocumentView(TMainHost& host, QWidget* parent = nullptr);
    ~TDocumentView() override;

    // --- The panes, for the window's commands, menus and settings ------------
    TCategoryTree* CategoryTree() const { return stCategories; }
    TKeyListPane* KeyList() const { return FKeyList; }
    TTanListPane* TanList() const { return FTanList; }
    TStartPages* StartPages() const { return FStartPages; }
    // The splitter between the categories pane and the info notebook, the
    // categories pane and its header panel (docked or dropped down by the window).
    QSplitter* Splitter() const { return spMain; }
    QWidget* CategoriesPane() const { return spCategories; }
    THeaderPanel* CategoriesPanel() const { return hpCategories; }

    // --- Navigation ----------------------------------------------------------
    // The start page that fits the document state and the tree's node.
    void ShowStartPage();
    // A page of the info notebook; the one shown.
    void ShowInfoPage(TInfoPage page);
    int InfoPage() const;
    // Shows a category's keys or a TAN list, focusing its node in the tree.
    void ShowCategory(int category);
    void ShowTanList(int index);
    // Selects the key in the key list, showing its category first (the
    // category node is focused, so the key commands apply to it); a filter
    // left in the list does not hide it.
    void SelectKey(int keyIndex);
    // After an undo or redo step: brings the place into view through the
    // routes the user's navigation takes.
    void ShowUndoPlace(const TUndoPlace& place);
    // Builds the tree again and shows every key (after a merge of another file).
    void Rebuild();

    // --- What the commands go by ---------------------------------------------
    // Kind of the tree's focused node (focusing the first node of an unfocused
    // tree), nkNone when the tree is empty.
    TNodeKind SelectedNodeKind();
    // Key index of the key list's selected key, -1 when there is none.
    int SelectedKeyIndex();
    bool SelectedKeyHasOtp() const;
    // The shown TAN list has TANs.
    bool HasTans() const;
    // The category the key list shows.
    int CurrentCategory() const;
    // acNewKey: the key dialog, its category preset to the focused category node's.
    void AddKey();

    // --- The clipboard -------------------------------------------------------
    TClipboardSecret& Clipboard() { return FClipboard; }
    // Puts a secret on the clipboard, marked for clipboard managers and
    // removed again in time.
    void CopySecret(const QString& text) { FClipboard.Copy(text); }
    // Puts the clipboard back to the placeholder if it still holds the last copy.
    void ClearClipboardSecret() { FClipboard.ClearClipboardSecret(); }

    // The task bar strip's choices shown here too, its keys in the key list's order.
    void FollowTaskbar(TwTaskbar& strip);
    // Key indexes of a category (-1 all, 0 filed nowhere) in the key list's sort order.
    std::vector<int> KeyOrder(int category) const;

private:
    void BuildPanes();
    void WirePanes();
    void DocumentOpened();
    void DocumentClosed();
    // The header caption for the start page shown: the tree node's name.
    QString StartPageCaption() const;
    // The key's data page on the printer (the start pages lay it out).
    void PrintKeyPage(int keyIndex, QPrinter& printer);

    TMainHost& FHost;
    TClipboardSecret FClipboard;
    QSplitter* spMain = nullptr;
    QWidget* spCategories = nullptr;
    THeaderPanel* hpCategories = nullptr;
    TCategoryTree* stCategories = nullptr;
    QWidget* spInfoArea = nullptr;
    QStackedWidget* nbInfoArea = nullptr;
    THtmlView* hvKeys = nullptr;
    TStartPages* FStartPages = nullptr;
    TKeyListPane* FKeyList = nullptr;
    TTanListPane* FTanList = nullptr;
};
