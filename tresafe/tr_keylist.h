// The key list: page 1 of the main window's notebook. A flat, always sorted
// table of the keys of one category (stKeys) with the filter bar above it and
// the preview and remarks pane below it, plus the commands on the selected key.
#pragma once

#include "tr_clipboard.h"
#include "tr_inactivity.h"
#include "tr_rowview.h"
#include "tr_text.h"

#include <QAbstractTableModel>
#include <QTreeView>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QPrinter;
class QSplitter;
class QToolBar;
class QToolButton;
class TMainHost;
class TSecret;
class TSecretList;
class TFieldReader;
class TOtpView;

// The six sort commands and the column each selects (their check mark is set
// exactly when that column is the sort column).
struct TSortCommand {
    const char* Name;
    int Column;
};
inline constexpr TSortCommand kSortCommands[] = {
    {"acSortDescription", 0}, {"acSortLogin", 1},    {"acSortPassword", 2},
    {"acSortURL", 4},         {"acSortCreation", 5}, {"acSortExpiration", 6},
};

inline constexpr int kKeyColumnCount = 7;

// Field bits of the filter mask.
enum TFilterField : int {
    ffLogin = 1,
    ffPassword = 2,
    ffReference = 4,
    ffDescription = 8,
    ffRemarks = 16,
    ffURL = 32,
};

// The address a key's place opens. Anything without one of the two web
// prefixes (either case) is taken for a web address and gets "http://", so no
// other kind of address reaches the desktop's opener from a key file.
QString KeyWebAddress(QString place);

// MIME type of keys dragged from the key list onto a category.
inline constexpr char kKeyDragMimeType[] = "application/x-tresoria-key-indexes";

// Rows are key indexes of the collection, always in ascending order of the sort
// column. Each fill caches the sort column's values, since reading a field
// unscrambles it.
class TKeyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TKeyListModel(TSecretList& keys, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // The keys of category (-1 all) that match the filter: with a text and a
    // field mask, a key matches when one of the masked fields contains the text
    // (both upper-cased by the code page's rules).
    void Fill(int category, const QString& text, int fields);
    void Clear();

    int SortColumn() const { return FSortColumn; }
    // Below 0 means no sorting (-1), above 6 the last column.
    void SetSortColumn(int column);

    int KeyIndex(int row) const;
    // The first row showing that key, or -1.
    int RowOfKey(int keyIndex) const;
    // A new row for the key, sorted in (after rows that compare equal).
    int AddKey(int keyIndex);
    // Removes the row; the collection is not touched.
    void RemoveRow(int row);
    // The key was deleted from the collection: every later key index moves
    // down by one.
    void KeyDeleted(int keyIndex);
    // The row's key changed: its values are read again and the row sorted anew.
    void KeyChanged(int row);

    // The first row from start (wrapping) whose sort column starts with the text,
    // A-Z without regard to case; with no text column every row matches. -1 for none.
    int FindPrefix(const QString& text, int start) const;

    // Identifies drags that come from this list (see mimeData).
    void SetDragToken(quintptr token) { FDragToken = token; }

    // The password column shows a mask unless passwords are shown.
    bool PasswordsShown() const { return FPasswordsShown; }
    void SetPasswordsShown(bool shown);
    // The key indexes of a drag, or none when it does not come from the list
    // with that token in this process.
    static std::vector<int> DraggedKeys(const QMimeData* data, quintptr token);
    // The key indexes of a drag from this list, or none.
    std::vector<int> DraggedKeys(const QMimeData* data) const;

private:
    struct TRow {
        int Key;
        double Date = 0; // sort value of the date columns
        // Sort value of the text columns, upper-cased A-Z: TextSize bytes at
        // TextAt in FTexts (one block for all rows, not a string each).
        std::uint32_t TextAt = 0;
        std::uint32_t TextSize = 0;
        // Eight bytes of the text after the part all rows share (FShared), as a
        // big-endian number, zero-padded: most comparisons are decided by it
        // without reaching the text.
        std::uint64_t Prefix = 0;
    };
    std::string_view Text(const TRow& row) const {
        return std::string_view(FTexts).substr(row.TextAt, row.TextSize);
    }
    void LoadSortValue(TRow& row, TFieldReader& reader);
    // The sort values of all rows, with the shared part and the prefixes.
    void LoadSortValues(TFieldReader& reader);
    // The sort value of one row (added or changed); the shared part shrinks
    // to nothing when the row does not have it.
    void LoadSortValueOfRow(TRow& row, TFieldReader& reader);
    std::uint64_t PrefixOf(std::string_view text) const;
    bool Less(const TRow& a, const TRow& b) const;
    void SortRows();
    TSecret* Key(int row) const;

    TSecretList& FKeys;
    std::vector<TRow> FRows;
    std::string FTexts; // wiped when emptied: it holds passwords when the list is sorted by them
    std::string FShared; // the beginning all rows' sort texts share (URLs: "HTTPS://")
    int FSortColumn = 0;
    quintptr FDragToken = 0;
    bool FPasswordsShown = false;
};

// stKeys: the table itself.
class TKeyListView : public TRowListView {
    Q_OBJECT
public:
    explicit TKeyListView(QWidget* parent = nullptr);
    void keyboardSearch(const QString& search) override;
    // Replaces the clock that decides whether typed letters extend the search
    // (default: the current time), so tests need not wait.
    void SetClock(TInactivityTimer::TClock clock) { FClock = std::move(clock); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QString FSearch;
    qint64 FLastSearch = 0;
    TInactivityTimer::TClock FClock = [] { return QDateTime::currentDateTimeUtc(); };
};

class TKeyListPane : public QWidget {
    Q_OBJECT
public:
    // Copies go to clipboard, the one owner of every secret that leaves the
    // program (the document view's).
    TKeyListPane(TMainHost& host, TClipboardSecret& clipboard, QWidget* parent = nullptr);
    ~TKeyListPane() override;

    void ShowKeys(int category);
    // category < -1 keeps the current category.
    void FillKeyList(int category, const QString& text, int fields);
    void Clear();
    int CurrentCategory() const { return FCurrentCategory; }

    // Focused row's key index; focuses the first row when none is; -1 when empty.
    int SelectedKeyIndex();
    void SelectKey(int index);
    void EditSelectedKey();
    // The key dialog for a new key, its category preset to category.
    void AddKey(int category = 0);
    void DeleteSelectedKey();
    void RemoveSelectedKey(bool deleteKey);

    void CopyUser();
    void CopyPassword();
    void CopyReference();
    // The current one-time code of the selected key, copied like a password.
    void CopyOtpCode();
    // The selected key's remarks hold a one-time code line (valid or not).
    bool SelectedKeyHasOtp() const;
    // The selected key's one-time code valid now; empty without a usable secret.
    QString SelectedOtpCode();
    TOtpView& OtpView() const { return *FOtp; }
    void GotoURL();
    // Shows the print dialog, then asks for the key's page on the printer (PrintRequested).
    void PrintKey();
    // Replaces the print dialog (tests): returns true to print on the printer.
    void SetPrintDialogRunner(std::function<bool(QPrinter&)> runner) { FPrintDialog = std::move(runner); }

    int SortColumn() const;
    void SetSortColumn(int column);
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    int FilterMask() const;
    void SetFilterMask(int mask);
    QString FilterText() const;
    void ClearFilterText();
    QToolBar* FilterBar() const { return tbFilterKeys; }
    // The filter bar docks at the list's top or bottom edge; its place is kept here.
    QByteArray SaveBarState() const;
    bool RestoreBarState(const QByteArray& state);
    // acFilterKeyList and acFilterKeyClear.
    void FilterKeyList();
    void FilterKeyClear();

    // Passwords in the list and the preview are masked until shown
    // (btShowPasswords in the preview pane's header).
    void SetPasswordsShown(bool shown);
    bool PasswordsShown() const;

    void ShowRemarks(bool visible);
    bool RemarksVisible() const;
    int InfoHeight() const;
    // The preview pane's height when none is stored: three lines of remarks show.
    int DefaultInfoHeight() const;
    void SetInfoHeight(int height);

    TKeyListModel& Model() { return *FModel; }
    TKeyListView* View() const { return stKeys; }

signals:
    // The key's data page is to be printed on printer (the start pages lay it out).
    void PrintRequested(int keyIndex, QPrinter& printer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Copies one field of the selected key to the clipboard, leaving no copy behind.
    void CopyField(std::string (TSecret::*getter)() const);
    void BuildFilterBar();
    void BuildInfoPane();
    void SelectionChanged();
    void FillPreview(const TSecret* key);
    void FillPreviewPassword(const TSecret* key);
    void CommandKey(int key);
    void DoubleClicked();
    void SelectRow(int row);
    // The window's filter command; a pane without the window's command table
    // (on its own in a test) does the work itself.
    void RunFilterCommand();
    void RunFilterClearCommand();
    void ShowHeaderCaption();
    void UpdateSortIndicator();
    TSecret* SelectedKey();
    // The selected row's key without focusing a row; nullptr when none is selected.
    const TSecret* SelectionKey() const;

    TMainHost& FHost;
    TClipboardSecret& FClipboard;
    TKeyListModel* FModel;
    int FCurrentCategory = -1;
    std::function<bool(QPrinter&)> FPrintDialog;

    QMainWindow* FDocks;
    QSplitter* FSplitter;
    int FInfoHeight = 100;
    TKeyListView* stKeys;
    QToolBar* tbFilterKeys;
    QLineEdit* tiFilterText;
    QToolButton* tiFilterKeys;
    QToolButton* tiFilterKeyClear;
    QAction* FFilterItems[6];
    QWidget* spInfo;
    QLabel* txPreviewLogin;
    QLabel* txPreviewPassword;
    QLabel* txPreviewURL;
    QLineEdit* edPreviewLogin;
    QLineEdit* edPreviewPassword;
    QLineEdit* edPreviewURL;
    QPlainTextEdit* edInfo;
    QToolButton* btShowPasswords;
    QWidget* FPreview;
    TOtpView* FOtp;
};
