/*
 * Builds and runs the key list pane: a tree view over a TKeyListModel, in a vertical splitter
 * above a preview and remarks pane, all inside an inner QMainWindow whose only dock holds the
 * filter toolbar. Selection changes in the view's selection model reach FillPreview, which fills
 * the login, password, URL, one-time code and remarks of the selected key, and then ask the host
 * to refresh its command states. Filtering and sorting refill the model, and FCurrentCategory
 * holds the category of each fill so later filter runs reuse the page shown. Edits, additions and
 * deletions are recorded on the host's document as undo commands alongside the matching change to
 * the model's rows. Field copies go to the shared clipboard object, and the local copies are
 * wiped.
 */
#include "tr_keylist.h"
#include "tr_wipe_qt.h"

#include "tl_utils.h"
#include "tr_class.h"
#include "tr_document.h"
#include "tr_host.h"
#include "tr_key.h"
#include "tr_otp.h"
#include "tr_otpview.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every column gets this width in the constructor; stored widths later replace it through
// SetColumnWidth.
constexpr int kDefaultColumnWidth = 100;
// Heights of the preview pane's caption strip and its three rows, and of the
// one-time code row that keys with a secret add.
constexpr int kInfoCaptionHeight = 18;
// Three rows of 16 plus the grid's top and bottom margins of 2 with no vertical spacing: 3 * 16 +
// 2 + 2 = 52.
constexpr int kPreviewHeight = 52;
// FillPreview adds this when the one-time code view has a code, so the preview becomes 52 + 16 =
// 68 high.
constexpr int kPreviewRowHeight = 16;

// Ties a filter menu action's object name and caption to its ffXxx bit; FilterMask and
// SetFilterMask translate between checked actions and the mask through this table.
struct TFilterItem {
    const char* Name;
    const char* Caption;
    int Bit;
};
// In the order of the drop-down.
constexpr TFilterItem kFilterItems[6] = {
    {"tiFilterDescription", "Bezeichnung", ffDescription},
    {"tiFilterLogin", "Login/User-ID", ffLogin},
    {"tiFilterPassword", "Passwort", ffPassword},
    {"tiFilterReference", "Referenz", ffReference},
    {"tiFilterURL", "Ort", ffURL},
    {"tiFilterRemarks", "Anmerkungen", ffRemarks},
};

// A one-time code's secret never shows: its line reads "Einmalcode eingerichtet".
QString RemarksForDisplay(const std::string& remarks) {
    // OtpRemarksForDisplay prepares the remarks text, which is then converted from the code page
    // into a QString.
    QString text = FromAnsi(OtpRemarksForDisplay(remarks));
    // Each CRLF pair becomes a single line feed, so every remarks line shows as one line in the
    // memo.
    text.replace("\r\n", "\n");
    return text;
}

} // namespace

// The model is created in the init list with the pane as its parent, so it lives as long as the
// pane. The body must build FSplitter before BuildInfoPane, which parents spInfo to it, and FDocks
// before BuildFilterBar, which docks into it.
TKeyListPane::TKeyListPane(TMainHost& host, TClipboardSecret& clipboard, QWidget* parent)
    : QWidget(parent), FHost(host), FClipboard(clipboard), FModel(new TKeyListModel(host.Keys(), this)) {
    setObjectName("pnKeyList");
    stKeys = new TKeyListView(this);
    stKeys->setModel(FModel);
    // The view's own address serves as the drag token, so DraggedKeys accepts only drags that
    // started in this view.
    FModel->SetDragToken(reinterpret_cast<quintptr>(stKeys));
    for (int column = 0; column < kKeyColumnCount; ++column)
        stKeys->header()->resizeSection(column, kDefaultColumnWidth);
    // The last column fills the row, so a wide window gives no empty stripe
    // while a description is cut; a double click on a divider fits the
    // column to its content (the tree view's own reaction). Stored widths
    // still apply to every column the row does not stretch.
    stKeys->header()->setStretchLastSection(true);
    // The header shows the model's starting sort column at once, before any header click.
    UpdateSortIndicator();

    // The filter bar docks only at the list's top or bottom edge: an inner
    // window whose docks are the two edges.
    FDocks = new QMainWindow(this);
    FDocks->setObjectName("doFilterKeys");
    // Without Qt::Widget the QMainWindow would be a top-level window; with it, it embeds in the
    // pane as a child.
    FDocks->setWindowFlags(Qt::Widget);
    FSplitter = new QSplitter(Qt::Vertical, FDocks);
    FSplitter->setObjectName("spKeyList");
    FSplitter->setHandleWidth(3);
    // Neither the list nor the info pane can be dragged down to zero height.
    FSplitter->setChildrenCollapsible(false);
    FSplitter->addWidget(stKeys);
    BuildInfoPane();
    FSplitter->addWidget(spInfo);
    // When the pane is resized, the extra height goes to the list, and the info pane keeps its
    // height.
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    // The splitter reports sizes only once it has been laid out, so the pane
    // height is remembered here: a page never shown keeps the stored height.
    connect(FSplitter, &QSplitter::splitterMoved, this,
            [this] { FInfoHeight = FSplitter->sizes().value(1); });
    FDocks->setCentralWidget(FSplitter);
    BuildFilterBar();
    // The splitter is not laid out yet at this point, so SetInfoHeight falls back to height + 30
    // as the total.
    SetInfoHeight(DefaultInfoHeight());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FDocks);

    connect(stKeys->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TKeyListPane::SelectionChanged);
    // A refill leaves no key selected: the preview empties at once, while the
    // command states are the caller's to refresh. Asking the window here would
    // focus a tree node before a freshly opened document chose its start page.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { FillPreview(nullptr); });
    connect(stKeys, &TKeyListView::CommandKey, this, &TKeyListPane::CommandKey);
    connect(stKeys, &TKeyListView::DoubleClicked, this, &TKeyListPane::DoubleClicked);
    // A click on a column header sorts by that column; SetSortColumn also updates the sort menu's
    // check marks.
    connect(stKeys->header(), &QHeaderView::sectionClicked, this, &TKeyListPane::SetSortColumn);
}

TKeyListPane::~TKeyListPane() = default;

void TKeyListPane::BuildFilterBar() {
    tbFilterKeys = new QToolBar("Einschränken", FDocks);
    tbFilterKeys->setObjectName("tbFilterKeys");
    // The bar may dock only at the top or bottom, and it cannot float, so it never leaves the
    // pane.
    tbFilterKeys->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    tbFilterKeys->setFloatable(false);

    auto* label = new QLabel("Einschränken:", tbFilterKeys);
    label->setObjectName("tiFilterLabel");
    tbFilterKeys->addWidget(label);
    tiFilterText = new QLineEdit(tbFilterKeys);
    tiFilterText->setObjectName("tiFilterText");
    tiFilterText->setFixedWidth(128);
    tbFilterKeys->addWidget(tiFilterText);

    tiFilterKeys = new QToolButton(tbFilterKeys);
    tiFilterKeys->setObjectName("tiFilterKeys");
    // With MenuButtonPopup, the button face runs the filter and the arrow opens the menu of fields
    // to search.
    tiFilterKeys->setPopupMode(QToolButton::MenuButtonPopup);
    tiFilterKeys->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* filterAction = new QAction("Einschränken", tiFilterKeys);
    filterAction->setToolTip("Schränkt die Liste der Schlüssel anhand des Suchkriteriums ein");
    // The icon is taken from the host's command when one exists; a pane without the command gets a
    // button without an icon.
    if (QAction* command = FHost.Action("acFilterKeyList"))
        filterAction->setIcon(command->icon());
    connect(filterAction, &QAction::triggered, this, &TKeyListPane::RunFilterCommand);
    tiFilterKeys->setDefaultAction(filterAction);
    auto* menu = new QMenu(tiFilterKeys);
    for (int i = 0; i < 6; ++i) {
        // FFilterItems[i] always matches kFilterItems[i], and FilterMask and SetFilterMask rely on
        // that index pairing.
        FFilterItems[i] = menu->addAction(kFilterItems[i].Caption);
        FFilterItems[i]->setObjectName(kFilterItems[i].Name);
        FFilterItems[i]->setCheckable(true);
    }
    tiFilterKeys->setMenu(menu);
    tbFilterKeys->addWidget(tiFilterKeys);
    tbFilterKeys->addSeparator();

    tiFilterKeyClear = new QToolButton(tbFilterKeys);
    tiFilterKeyClear->setObjectName("tiFilterKeyClear");
    auto* clearAction = new QAction("Einschränkung aufheben", tiFilterKeyClear);
    clearAction->setToolTip("Entfernt das Suchkriterium und zeigt wieder alle Schlüssel an");
    if (QAction* command = FHost.Action("acFilterKeyClear"))
        clearAction->setIcon(command->icon());
    connect(clearAction, &QAction::triggered, this, &TKeyListPane::RunFilterClearCommand);
    tiFilterKeyClear->setDefaultAction(clearAction);
    tbFilterKeys->addWidget(tiFilterKeyClear);

    // At the start only the description is searched.
    SetFilterMask(ffDescription);
    FDocks->addToolBar(Qt::TopToolBarArea, tbFilterKeys);

    // Every edit of the text reruns the filter, so the list narrows as the user types.
    connect(tiFilterText, &QLineEdit::textChanged, this, &TKeyListPane::RunFilterCommand);
}

void TKeyListPane::BuildInfoPane() {
    spInfo = new QWidget(FSplitter);
    spInfo->setObjectName("spInfo");
    auto* hpInfo = new QWidget(spInfo);
    hpInfo->setObjectName("hpInfo");

    auto* caption = new QWidget(hpInfo);
    caption->setObjectName("hpInfoCaption");
    auto* captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(4, 0, 1, 0);
    caption->setFixedHeight(kInfoCaptionHeight);
    auto* captionText = new QLabel("Anmerkungen", caption);
    QFont bold = captionText->font();
    bold.setBold(true);
    captionText->setFont(bold);
    auto* close = new QToolButton(caption);
    close->setObjectName("btInfoClose");
    close->setAutoRaise(true);
    close->setFixedSize(16, 16);
    // Unicode 0x00D7, the multiplication sign, serves as the close glyph.
    close->setText(QString(QChar(0x00D7)));
    close->setToolTip("Anmerkungen verbergen");
    btShowPasswords = new QToolButton(caption);
    btShowPasswords->setObjectName("btShowPasswords");
    btShowPasswords->setAutoRaise(true);
    btShowPasswords->setCheckable(true);
    btShowPasswords->setFixedHeight(16);
    btShowPasswords->setText("Passwörter anzeigen");
    btShowPasswords->setToolTip("Passwörter in der Liste und der Vorschau im Klartext anzeigen");
    captionLayout->addWidget(captionText, 1);
    captionLayout->addWidget(btShowPasswords);
    captionLayout->addWidget(close);
    // This goes through ShowRemarks, so the acViewRemarks check mark follows the close button.
    connect(close, &QToolButton::clicked, this, [this] { ShowRemarks(false); });

    auto* preview = new QWidget(hpInfo);
    preview->setFixedHeight(kPreviewHeight);
    auto* grid = new QGridLayout(preview);
    grid->setContentsMargins(0, 2, 30, 2);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(6);
    auto addRow = [&](int row, const char* text, const char* labelName, const char* editName, QLabel*& label,
                      QLineEdit*& edit) {
        label = new QLabel(text, preview);
        label->setObjectName(labelName);
        // The fixed label width keeps the three values aligned in one column.
        label->setFixedSize(102, 16);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit = new QLineEdit(preview);
        edit->setObjectName(editName);
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setFont(bold);
        // With ClickFocus, tabbing skips these read-only fields while a click can still focus
        // them.
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setFixedHeight(16);
        edit->setTextMargins(0, 0, 0, 0);
        edit->setContentsMargins(0, 0, 0, 0);
        // Both the label and the field are watched, so a click or double click on either one
        // reaches eventFilter.
        label->installEventFilter(this);
        edit->installEventFilter(this);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    addRow(0, "Login/User.-ID:", "txPreviewLogin", "edPreviewLogin", txPreviewLogin, edPreviewLogin);
    addRow(1, "Passwort:", "txPreviewPassword", "edPreviewPassword", txPreviewPassword, edPreviewPassword);
    addRow(2, "Ort:", "txPreviewURL", "edPreviewURL", txPreviewURL, edPreviewURL);
    FOtp = new TOtpView(preview);
    // The one-time code view spans both grid columns in row 3, below the three field rows.
    grid->addWidget(FOtp, 3, 0, 1, 2);
    FPreview = preview;
    connect(btShowPasswords, &QToolButton::toggled, this, &TKeyListPane::SetPasswordsShown);

    edInfo = new QPlainTextEdit(hpInfo);
    edInfo->setObjectName("edInfo");
    edInfo->setReadOnly(true);
    edInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    edInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The pane's designed height (100) holds caption, preview rows and a few memo lines.
    edInfo->setMinimumHeight(24);

    auto* hpLayout = new QVBoxLayout(hpInfo);
    hpLayout->setContentsMargins(0, 0, 0, 0);
    hpLayout->setSpacing(0);
    hpLayout->addWidget(caption);
    hpLayout->addWidget(preview);
    hpLayout->addWidget(edInfo, 1);
    auto* layout = new QVBoxLayout(spInfo);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(hpInfo);
    // This matches the 30-pixel floor that SetInfoHeight enforces.
    spInfo->setMinimumHeight(30);
}

// Maps the watched label or field to its preview field and host command; events on any other
// object pass on unchanged.
bool TKeyListPane::eventFilter(QObject* watched, QEvent* event) {
    QLineEdit* edit = nullptr;
    const char* command = nullptr;
    if (watched == txPreviewLogin || watched == edPreviewLogin) {
        edit = edPreviewLogin;
        command = "acCopyUser";
    } else if (watched == txPreviewPassword || watched == edPreviewPassword) {
        edit = edPreviewPassword;
        command = "acCopyPassword";
    } else if (watched == txPreviewURL || watched == edPreviewURL) {
        edit = edPreviewURL;
        command = "acGoto";
    }
    if (edit) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The field is focused first so that its select-all selection is visible.
            if (!edit->hasFocus() && edit->focusPolicy() != Qt::NoFocus)
                edit->setFocus(Qt::MouseFocusReason);
            edit->selectAll();
            // A press on the field itself is consumed, so the line edit's own press handling
            // cannot move the cursor and drop the selection; a press on the label passes on.
            return watched == edit ? true : QWidget::eventFilter(watched, event);
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click on the login copies the user, on the password copies the password,
            // and on the place runs acGoto.
            FHost.RunCommand(QLatin1String(command));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TKeyListPane::RunFilterCommand() {
    if (FHost.Action(QStringLiteral("acFilterKeyList")))
        FHost.RunCommand(QStringLiteral("acFilterKeyList"));
    else
        FilterKeyList();
}

void TKeyListPane::RunFilterClearCommand() {
    if (FHost.Action(QStringLiteral("acFilterKeyClear")))
        FHost.RunCommand(QStringLiteral("acFilterKeyClear"));
    else
        FilterKeyClear();
}

// ---- filling ----

void TKeyListPane::ShowKeys(int category) {
    // The fill uses no text and an empty mask, so the filter has no effect while the text stays in
    // the filter bar.
    FillKeyList(category, QString(), 0);
}

void TKeyListPane::FillKeyList(int category, const QString& text, int fields) {
    // For example, FillKeyList(-2, text, mask) refills the category already shown.
    if (category < -1)
        category = FCurrentCategory;
    FCurrentCategory = category;
    FModel->Fill(category, text, fields);
    ShowHeaderCaption();
}

void TKeyListPane::ShowHeaderCaption() {
    // The header names the page shown: a list filled behind another page
    // (after opening, an import or an undo step) leaves it alone.
    if (isHidden())
        return;
    // -1 shows all keys and 0 shows keys without a category; higher values are 1-based, so
    // category 3 reads names[2], and a number past the list's end gives an empty caption.
    if (FCurrentCategory == -1) {
        FHost.SetHeaderCaption("Alle");
    } else if (FCurrentCategory == 0) {
        FHost.SetHeaderCaption("Nicht abgelegt");
    } else {
        const auto& names = FHost.Keys().Categories();
        FHost.SetHeaderCaption(FCurrentCategory <= static_cast<int>(names.size())
                                   ? FromAnsi(names[FCurrentCategory - 1])
                                   : QString());
    }
}

void TKeyListPane::Clear() {
    FModel->Clear();
    // Emptying the model does not go through the selection signal, so the preview is emptied
    // explicitly.
    FillPreview(nullptr);
    // Whoever opens the next document sees its passwords masked.
    SetPasswordsShown(false);
}

void TKeyListPane::FilterKeyList() {
    // The text and field mask are read from the bar; the actions are refreshed because the refill
    // removes the selection.
    FillKeyList(FCurrentCategory, tiFilterText->text(), FilterMask());
    FHost.UpdateActions();
}

void TKeyListPane::FilterKeyClear() {
    // Emptying the text runs the filter through the text change already.
    if (tiFilterText->text().isEmpty())
        RunFilterCommand();
    else
        tiFilterText->clear();
}

void TKeyListPane::ClearFilterText() {
    // Blocking textChanged keeps the clearing from rerunning the filter; the caller refills the
    // list itself.
    const QSignalBlocker block(tiFilterText);
    tiFilterText->clear();
}

QString TKeyListPane::FilterText() const {
    return tiFilterText->text();
}

int TKeyListPane::FilterMask() const {
    // For example, with Login and Ort checked the mask is ffLogin | ffURL = 1 | 32 = 33.
    int mask = 0;
    for (int i = 0; i < 6; ++i)
        if (FFilterItems[i]->isChecked())
            mask |= kFilterItems[i].Bit;
    return mask;
}

void TKeyListPane::SetFilterMask(int mask) {
    for (int i = 0; i < 6; ++i)
        FFilterItems[i]->setChecked((mask & kFilterItems[i].Bit) != 0);
}

QByteArray TKeyListPane::SaveBarState() const {
    // The inner window's state records which edge the filter bar is docked at.
    return FDocks->saveState();
}

bool TKeyListPane::RestoreBarState(const QByteArray& state) {
    return FDocks->restoreState(state);
}

// ---- sorting and columns ----

int TKeyListPane::SortColumn() const {
    return FModel->SortColumn();
}

// The model may adjust the column, so the indicator and check marks read it back afterwards.
// Sorting by column 3 leaves all six sort commands unchecked, because no command selects that
// column.
void TKeyListPane::SetSortColumn(int column) {
    FModel->SetSortColumn(column);
    UpdateSortIndicator();
    for (const TSortCommand& command : kSortCommands)
        if (QAction* action = FHost.Action(command.Name)) {
            action->setCheckable(true);
            action->setChecked(command.Column == FModel->SortColumn());
        }
}

void TKeyListPane::UpdateSortIndicator() {
    // Always ascending, because the model keeps its rows in ascending order of the sort column.
    stKeys->header()->setSortIndicator(FModel->SortColumn(), Qt::AscendingOrder);
}

int TKeyListPane::ColumnWidth(int column) const {
    return stKeys->header()->sectionSize(column);
}

void TKeyListPane::SetColumnWidth(int column, int width) {
    // Columns outside 0..6 are ignored, so an out-of-range stored width has no effect.
    if (column >= 0 && column < kKeyColumnCount)
        stKeys->header()->resizeSection(column, width);
}

// ---- panes ----

void TKeyListPane::SetPasswordsShown(bool shown) {
    // The blocker stops the toggled signal from calling this method again; only the password field
    // of the preview is refilled.
    FModel->SetPasswordsShown(shown);
    const QSignalBlocker block(btShowPasswords);
    btShowPasswords->setChecked(shown);
    FillPreviewPassword(SelectionKey());
}

bool TKeyListPane::PasswordsShown() const {
    return FModel->PasswordsShown();
}

void TKeyListPane::ShowRemarks(bool visible) {
    spInfo->setVisible(visible);
    // The acViewRemarks check mark is kept in step with the pane, whichever way the pane was shown
    // or hidden.
    if (QAction* action = FHost.Action("acViewRemarks")) {
        action->setCheckable(true);
        action->setChecked(visible);
    }
}

bool TKeyListPane::RemarksVisible() const {
    // isHidden answers from the pane's own visibility flag, even while the window is not shown
    // yet.
    return !spInfo->isHidden();
}

// For example, with a line spacing of 16, a frame width of 1, a document margin of 4 and a scroll
// bar 16 wide, the remarks part is 48 + 2 + 8 + 16 = 74, giving 18 + 52 + 74 = 144.
int TKeyListPane::DefaultInfoHeight() const {
    // Caption and preview rows, then three lines of remarks above the
    // horizontal scroll bar, in the memo's font.
    const QFontMetrics metrics(edInfo->font());
    const int frame = 2 * edInfo->frameWidth();
    const int document = 2 * static_cast<int>(edInfo->document()->documentMargin());
    const int scrollBar = edInfo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, edInfo);
    const int remarks = 3 * metrics.lineSpacing() + frame + document + scrollBar;
    return std::max(100, kInfoCaptionHeight + kPreviewHeight + remarks);
}

int TKeyListPane::InfoHeight() const {
    return FInfoHeight;
}

// Heights below 30 are raised to 30. For a height of 100, an unlaid-out splitter gets sizes {30,
// 100}, and a splitter 500 high gets {400, 100}.
void TKeyListPane::SetInfoHeight(int height) {
    height = std::max(height, 30);
    FInfoHeight = height;
    const int total = std::max(FSplitter->height(), height + 30);
    FSplitter->setSizes({total - height, height});
    spInfo->resize(spInfo->width(), height);
}

// ---- selection ----

TSecret* TKeyListPane::SelectedKey() {
    const int index = SelectedKeyIndex();
    // The key index is checked against the collection size before use, so an index outside it
    // gives nullptr.
    if (index < 0 || index >= FHost.Keys().Count())
        return nullptr;
    return FHost.Keys().Items(index);
}

int TKeyListPane::SelectedKeyIndex() {
    if (FModel->rowCount() == 0)
        return -1;
    QModelIndex current = stKeys->currentIndex();
    if (!current.isValid()) {
        current = FModel->index(0, 0);
        // NoUpdate makes row 0 current without selecting it, so selectionChanged does not fire and
        // the preview stays as it is.
        stKeys->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    return FModel->KeyIndex(current.row());
}

void TKeyListPane::SelectRow(int row) {
    const QModelIndex index = FModel->index(row, 0);
    // The whole row is selected, which fires selectionChanged and so refills the preview.
    stKeys->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    stKeys->scrollTo(index);
}

void TKeyListPane::SelectKey(int index) {
    const int row = FModel->RowOfKey(index);
    // A key not in the list shown (another category, or filtered out) gives -1, and the selection
    // stays as it is.
    if (row >= 0)
        SelectRow(row);
}

const TSecret* TKeyListPane::SelectionKey() const {
    // Reads the selection rather than the current index, so nothing is focused as a side effect.
    const QModelIndexList rows = stKeys->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    const int index = FModel->KeyIndex(rows.first().row());
    if (index < 0 || index >= FHost.Keys().Count())
        return nullptr;
    return FHost.Keys().Items(index);
}

void TKeyListPane::SelectionChanged() {
    FillPreview(SelectionKey());
    FHost.UpdateActions();
    // Any change of selection counts as user activity.
    FHost.ResetInactivity();
}

void TKeyListPane::FillPreview(const TSecret* key) {
    edInfo->setPlainText(key ? RemarksForDisplay(key->Remarks()) : QString());
    edPreviewLogin->setText(key ? FromAnsi(key->Login()) : QString());
    edPreviewURL->setText(key ? FromAnsi(key->URL()) : QString());
    // The cursor goes back to position 0, so long values show their beginning.
    edPreviewLogin->setCursorPosition(0);
    edPreviewURL->setCursorPosition(0);
    if (key)
        FOtp->SetRemarks(key->Remarks());
    else
        FOtp->Clear();
    // The preview grows by one row only while the one-time code view has a code.
    FPreview->setFixedHeight(kPreviewHeight + (FOtp->HasCode() ? kPreviewRowHeight : 0));
    FillPreviewPassword(key);
}

void TKeyListPane::FillPreviewPassword(const TSecret* key) {
    // The password is filled separately so that toggling btShowPasswords can reveal or mask it
    // without refilling the other fields.
    edPreviewPassword->setText(key ? PasswordForDisplay(FromAnsi(key->Password()), PasswordsShown())
                                   : QString());
    edPreviewPassword->setCursorPosition(0);
}

// ---- mouse and keys ----

void TKeyListPane::CommandKey(int key) {
    // Enter edits, Insert adds and Delete deletes through the host's commands; any other key does
    // nothing.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FHost.RunCommand(QStringLiteral("acEditKey"));
        break;
    case Qt::Key_Insert:
        FHost.RunCommand(QStringLiteral("acNewKey"));
        break;
    case Qt::Key_Delete:
        FHost.RunCommand(QStringLiteral("acDeleteKey"));
        break;
    default:
        break;
    }
}

void TKeyListPane::DoubleClicked() {
    switch (FHost.DoubleClickAction()) {
    case dcNothing:
        break;
    case dcGotoAddress:
        GotoURL();
        break;
    case dcEditKey:
        // Going to the address works in a read-only document, but editing does not.
        if (!FHost.Document().IsReadOnly())
            EditSelectedKey();
        break;
    }
}

// ---- key commands ----

void TKeyListPane::EditSelectedKey() {
    if (TSecret* key = SelectedKey()) {
        // The key's state before the dialog is captured; an undo step is recorded only if the
        // accepted dialog changed it, so OK without changes records nothing.
        TKeyState before = CaptureKey(*key);
        TwKeyProperties dialog(FHost.DialogOwner());
        if (dialog.EditKey(key)) {
            if (!KeyMatches(*key, *before))
                FHost.Document().Record(
                    new TKeyEditCommand(FHost.Keys(), FHost.Keys().IndexOf(key), std::move(before)));
            // When a single category is shown and the key moved out of it, its row is removed
            // without deleting the key.
            if (FCurrentCategory != -1 && FCurrentCategory != key->Category()) {
                // The key left the category shown; its successor's selection
                // fills the preview.
                RemoveSelectedKey(false);
            } else {
                // KeyChanged rereads the row's sort value and sorts the row again.
                FModel->KeyChanged(stKeys->currentIndex().row());
                FillPreview(key);
            }
            FHost.UpdateActions();
        }
    }
    FHost.ResetInactivity();
}

void TKeyListPane::AddKey(int category) {
    TwKeyProperties dialog(FHost.DialogOwner());
    if (dialog.NewKey(FHost.Keys(), category)) {
        // The code takes the new key to be the collection's last, at Count() - 1.
        FHost.Document().Record(new TKeyAddCommand(FHost.Keys(), FHost.Keys().Count() - 1));
        FModel->AddKey(FHost.Keys().Count() - 1);
    }
    FHost.ResetInactivity();
}

void TKeyListPane::DeleteSelectedKey() {
    if (SelectedKeyIndex() >= 0)
        RemoveSelectedKey(true);
    FHost.ResetInactivity();
}

void TKeyListPane::RemoveSelectedKey(bool deleteKey) {
    const int keyIndex = SelectedKeyIndex();
    if (keyIndex < 0) {
        FHost.ResetInactivity();
        return;
    }
    const int row = stKeys->currentIndex().row();
    // The row after the removed one, else the one before it; numbered as after the removal.
    int next = -1;
    // For example, with five rows, removing row 2 selects the old row 3, which becomes row 2;
    // removing row 4 selects row 3; removing the only row selects nothing.
    if (row + 1 < FModel->rowCount())
        next = row;
    else if (row > 0)
        next = row - 1;
    // The row goes first: the view moves the selection on while the rows'
    // key indexes still match the collection.
    FModel->RemoveRow(row);
    if (deleteKey) {
        FHost.Document().Record(new TKeyDeleteCommand(FHost.Keys(), keyIndex));
        // Every later key index in the model moves down by one to match the collection.
        FModel->KeyDeleted(keyIndex);
    }
    if (next >= 0)
        SelectRow(next);
    // The selection may not have changed in the view's eyes; the preview
    // follows the selected row's key in any case.
    FillPreview(SelectionKey());
    FHost.UpdateActions();
    FHost.ResetInactivity();
}

// The member pointer picks the field to copy; with no key selected, nothing is copied.
void TKeyListPane::CopyField(std::string (TSecret::*getter)() const) {
    const TSecret* key = SelectedKey();
    if (!key)
        return;
    // Both forms of the value are wiped; the clipboard object keeps its own copy.
    AnsiString value = (key->*getter)();
    QString text = FromAnsi(value);
    WipeText(value);
    FClipboard.Copy(text);
    WipeText(text);
}

void TKeyListPane::CopyUser() {
    CopyField(&TSecret::Login);
}

void TKeyListPane::CopyPassword() {
    CopyField(&TSecret::Password);
}

bool TKeyListPane::SelectedKeyHasOtp() const {
    const TSecret* key = SelectionKey();
    // A one-time code line counts even when its secret is not usable.
    return key && !OtpLineOf(key->Remarks()).empty();
}

QString TKeyListPane::SelectedOtpCode() {
    const TSecret* key = SelectedKey();
    if (!key)
        return {};
    const std::optional<TOtpParams> params = OtpOfRemarks(key->Remarks());
    // The code is computed for the one-time code view's current time, so it matches the code the
    // view shows.
    return params ? QString::fromStdString(OtpCode(*params, FOtp->Now())) : QString();
}

void TKeyListPane::CopyOtpCode() {
    if (!SelectedKey())
        return;
    const QString code = SelectedOtpCode();
    if (!code.isEmpty())
        FClipboard.Copy(code);
    else
        Beep();
}

void TKeyListPane::CopyReference() {
    CopyField(&TSecret::Reference);
}

void TKeyListPane::GotoURL() {
    const TSecret* key = SelectedKey();
    if (!key)
        return;
    const QString place = FromAnsi(key->URL());
    // An empty place opens nothing.
    if (!place.isEmpty())
        OpenUrl(KeyWebAddress(place));
}

QString KeyWebAddress(QString place) {
    if (place.left(8).toLower() != "https://" && place.left(7).toLower() != "http://")
        place.prepend("http://");
    return place;
}

void TKeyListPane::PrintKey() {
    const int keyIndex = SelectedKeyIndex();
    // With no key selected, no print dialog opens.
    if (keyIndex < 0)
        return;
    QPrinter printer;
    bool accepted;
    if (FPrintDialog) {
        // The replacement runner decides acceptance instead of a modal dialog.
        accepted = FPrintDialog(printer);
    } else {
        QPrintDialog dPrint(&printer, FHost.DialogOwner());
        dPrint.setObjectName("dPrint");
        accepted = dPrint.exec() == QDialog::Accepted;
    }
    if (accepted)
        emit PrintRequested(keyIndex, printer);
}
