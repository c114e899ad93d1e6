/*
 * The TAN list page: a vertical splitter with the rows of one TAN list above and a properties grid
 * below, showing count, used and remaining. TTanListPane changes the host's key collection,
 * records each change as a command on the host's document, then updates the model, the focused row
 * and the counts. The shown list (FShownList) and the focused list (FFocusSource when set,
 * otherwise the shown one) are kept apart. Command keys and double clicks are turned into named
 * host commands such as acEditTan.
 */
#include "tr_tanlist.h"

#include "tl_msgbx.h"
#include "tr_cattree.h"
#include "tr_class.h"
#include "tr_clipboard.h"
#include "tr_document.h"
#include "tr_host.h"
#include "tr_nlist.h"
#include "tr_panels.h"
#include "tr_tan.h"
#include "tr_text.h"
#include "tr_tlst.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

// ---- stTanList ----

TTanListView::TTanListView(QWidget* parent) : TRowListView(parent) {
    setObjectName("stTanList");
    // The sort indicator stays hidden until the user first clicks a column header.
    header()->setSortIndicatorShown(false);
}

// ---- the page ----

TTanListPane::TTanListPane(TMainHost& host, TClipboardSecret& clipboard, QWidget* parent)
    : QWidget(parent), FHost(host), FClipboard(clipboard),
      FModel(new TTanListModel(
          host.Keys(), [&host] { return host.Document().IsOpen() && !host.Document().IsReadOnly(); }, this)) {
    setObjectName("TANListe");
    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setHandleWidth(3);
    // With collapsing off, neither the list nor the properties panel can be dragged down to zero
    // height.
    FSplitter->setChildrenCollapsible(false);

    stTanList = new TTanListView(FSplitter);
    stTanList->setModel(FModel);
    // The model calls this when a row's used flag is toggled. The TAN's state is captured before
    // the change so the recorded command can restore it, and the command's caption follows the
    // direction of the toggle.
    FModel->SetUsedSetter([this](int list, int position, bool used) {
        TSecretList& keys = FHost.Keys();
        TTan* tan = keys.TanLists().Items(list)->Items(position);
        const TTanState before = CaptureTan(*tan);
        tan->SetUsed(used);
        keys.SetModified(true);
        FHost.Document().Record(new TTanEditCommand(keys, list, position, before,
                                                    used ? QStringLiteral("TAN als verbraucht markieren")
                                                         : QStringLiteral("TAN als unverbraucht markieren")));
    });
    // A zero leaves that column at the view's default width.
    const int widths[kTanColumnCount] = {0, 70, 0, 100, 100, 200};
    for (int column = 0; column < kTanColumnCount; ++column)
        if (widths[column] > 0)
            stTanList->setColumnWidth(column, widths[column]);

    spTanInfo = new QWidget(FSplitter);
    spTanInfo->setObjectName("spTanInfo");
    // This minimum matches the floor of 30 that SetInfoHeight applies.
    spTanInfo->setMinimumHeight(30);
    auto* infoLayout = new QVBoxLayout(spTanInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    hpTanList = new THeaderPanel("Eigenschaften", spTanInfo);
    hpTanList->setObjectName("hpTanList");
    infoLayout->addWidget(hpTanList);
    // Three rows by two columns: titles on the left, numbers on the right, filled in by
    // UpdateTanListInfo.
    sgTanList = new QTableWidget(3, 2, hpTanList);
    sgTanList->setObjectName("sgTanList");
    sgTanList->horizontalHeader()->hide();
    sgTanList->verticalHeader()->hide();
    sgTanList->setColumnWidth(0, 200);
    sgTanList->setColumnWidth(1, 75);
    sgTanList->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTanList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const char* titles[] = {"Anzahl der TANs", "  davon verbraucht", "  davon noch übrig"};
    for (int row = 0; row < 3; ++row) {
        sgTanList->setRowHeight(row, 18);
        sgTanList->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(titles[row])));
        // Creating the empty value item now means item(row, 1) is never null when Clear and
        // UpdateTanListInfo set its text.
        sgTanList->setItem(row, 1, new QTableWidgetItem());
    }
    hpTanList->SetContent(sgTanList);
    // The panel's button goes through the named command, so the action's checked state stays in
    // step (see ShowInfo).
    connect(hpTanList, &THeaderPanel::RightButtonClicked, this,
            [this] { FHost.RunCommand(QStringLiteral("acViewTanListInfos")); });

    // On window resizes, all gained or lost height goes to the list, and the properties panel
    // keeps its height.
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    // Only the user moves the splitter; window resizes go to the list.
    connect(FSplitter, &QSplitter::splitterMoved, this,
            [this] { FInfoHeight = FSplitter->sizes().value(1); });
    // Before the first layout the splitter may be shorter than 130. SetInfoHeight then assumes 130
    // and sets the sizes 30 and 100.
    SetInfoHeight(100);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FSplitter);

    // A header click sorts by that column, always ascending, and shows the indicator from then on.
    connect(stTanList->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        FModel->SetSortColumn(column);
        stTanList->header()->setSortIndicatorShown(true);
        stTanList->header()->setSortIndicator(column, Qt::AscendingOrder);
    });
    // Moving the current row refreshes the enabled state of actions and counts as user activity.
    connect(stTanList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        FHost.UpdateActions();
        FHost.ResetInactivity();
    });
    connect(FModel, &TTanListModel::UsedToggled, this, &TTanListPane::UsedToggled);
    connect(stTanList, &TTanListView::CommandKey, this, &TTanListPane::CommandKey);
    connect(stTanList, &TTanListView::DoubleClicked, this, &TTanListPane::DoubleClicked);
}

void TTanListPane::FillTanList(int index) {
    // Any index below -1 means "refill the list shown now". -1 shows nothing and leaves the header
    // caption as it was.
    if (index < -1)
        index = FShownList;
    FShownList = index;
    FModel->Fill(index);
    TTanListList& lists = FHost.Keys().TanLists();
    // The header caption changes only for an index of an existing list.
    if (index >= 0 && index < lists.Count())
        FHost.SetHeaderCaption(FromAnsi(lists.Items(index)->Name()));
    UpdateTanListInfo();
}

void TTanListPane::Clear() {
    FShownList = -1;
    FModel->Clear();
    // The value items made in the constructor are blanked, so no counts of a deleted or closed
    // list remain.
    for (int row = 0; row < 3; ++row)
        sgTanList->item(row, 1)->setText(QString());
}

void TTanListPane::UpdateTanListInfo() {
    // With no focused list the grid keeps its numbers, but CountsChanged is still emitted. For
    // example, 20 TANs with 5 used show 20, 5 and 15.
    if (const TTanList* list = FocusedList()) {
        const int used = list->UsedCount();
        sgTanList->item(0, 1)->setText(QString::number(list->Count()));
        sgTanList->item(1, 1)->setText(QString::number(used));
        sgTanList->item(2, 1)->setText(QString::number(list->Count() - used));
    }
    emit CountsChanged();
}

int TTanListPane::FocusedTanList() {
    // With no open document no list is focused, even if FShownList still holds an index.
    if (!FHost.Document().IsOpen())
        return -1;
    // When set, FFocusSource supplies the index instead of the shown list. Either way, an index
    // past the list count gives -1.
    const int index = FFocusSource ? FFocusSource() : FShownList;
    return index >= 0 && index < FHost.Keys().TanLists().Count() ? index : -1;
}

TTanList* TTanListPane::FocusedList() {
    const int index = FocusedTanList();
    return index >= 0 ? FHost.Keys().TanLists().Items(index) : nullptr;
}

int TTanListPane::FocusedTan() {
    if (FModel->rowCount() == 0)
        return -1;
    QModelIndex current = stTanList->currentIndex();
    // With rows present but none current, the first row is made current as a side effect. So
    // commands act on a row even before the user picks one.
    if (!current.isValid()) {
        FocusRow(0);
        current = stTanList->currentIndex();
    }
    // Rows may be sorted, so the model maps the row to the TAN's position in its list.
    return FModel->Position(current.row());
}

bool TTanListPane::HasTans() const {
    return FModel->rowCount() > 0;
}

void TTanListPane::FocusRow(int row) {
    // Rows out of range are ignored. FocusRow(-1), after the only row was removed, does nothing.
    if (row < 0 || row >= FModel->rowCount())
        return;
    const QModelIndex index = FModel->index(row, 0);
    stTanList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    stTanList->scrollTo(index);
}

void TTanListPane::SelectTan(int position) {
    // A position the model does not show maps to a row FocusRow rejects, so the focus stays where
    // it is.
    FocusRow(FModel->RowOfPosition(position));
}

void TTanListPane::UsedToggled() {
    UpdateTanListInfo();
}

void TTanListPane::CommandKey(int key) {
    // Return and Enter edit, Insert adds and Delete removes, all through the host so the actions'
    // enabled state applies.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FHost.RunCommand(QStringLiteral("acEditTan"));
        break;
    case Qt::Key_Insert:
        FHost.RunCommand(QStringLiteral("acNewTan"));
        break;
    case Qt::Key_Delete:
        FHost.RunCommand(QStringLiteral("acDeleteTan"));
        break;
    default:
        break;
    }
}

void TTanListPane::DoubleClicked() {
    FHost.RunCommand(QStringLiteral("acEditTan"));
}

// ---- TAN lists ----

void TTanListPane::NewTanList() {
    TwNewTANList dialog(FHost.DialogOwner());
    if (!dialog.Execute())
        return;
    TSecretList& keys = FHost.Keys();
    auto list = std::make_unique<TTanList>(&keys);
    list->TanLength = dialog.TanLength();
    // Kind 1 keeps the dialog's second number in BenLength. Kind 2 keeps it as FirstIndex, the
    // index that GetNextTan subtracts from the index the user enters. Any other choice gives kind
    // 0 with both fields zero.
    switch (dialog.ListKind()) {
    case 1:
        list->Kind = 1;
        list->FirstIndex = 0;
        list->BenLength = dialog.SecondNumber();
        break;
    case 2:
        list->Kind = 2;
        list->FirstIndex = dialog.SecondNumber();
        list->BenLength = 0;
        break;
    default:
        list->Kind = 0;
        list->FirstIndex = 0;
        list->BenLength = 0;
        break;
    }
    list->RecoveryCodes = dialog.RecoveryCodes();
    // A name that cannot be converted is stored as an empty name.
    list->SetName(ToAnsi(dialog.ListName()).value_or(std::string()));
    const int index = keys.TanLists().Add(std::move(list));
    keys.SetModified(true);
    // The command is recorded with the index Add returned, after the list is already in the
    // collection.
    FHost.Document().Record(new TTanListAddCommand(keys, index));
    emit TanListAdded(index);
    FHost.UpdateActions();
}

void TTanListPane::DeleteTanList() {
    const int index = FocusedTanList();
    if (index < 0)
        return;
    TTanListList& lists = FHost.Keys().TanLists();
    const QString name = FromAnsi(lists.Items(index)->Name());
    if (ShowMessageBox("TAN-Liste löschen",
                       QString("Wollen Sie die TAN-Liste \"%1\" wirklich löschen?").arg(name), mkConfirmation,
                       mbYesNo) != mrYes)
        return;
    // The rows refer to list numbers that are about to move.
    Clear();
    FHost.Document().Record(new TTanListDeleteCommand(FHost.Keys(), index));
    emit TanListDeleted();
}

// ---- TANs ----

void TTanListPane::NewTan() {
    const int index = FocusedTanList();
    if (index < 0)
        return;
    TTanList* list = FHost.Keys().TanLists().Items(index);
    TwTanProperties dialog(FHost.DialogOwner(), FHost.CurrencySymbol(),
                           [this](const QString& text) { FClipboard.Copy(text); });
    if (!dialog.NewTan(*list))
        return;
    // The command takes the last position, so the dialog is expected to have appended the new TAN
    // at the end.
    FHost.Document().Record(
        new TTanAddCommand(FHost.Keys(), index, list->Count() - 1, QStringLiteral("TAN anlegen")));
    // A row is added only when the model shows this list; otherwise the counts still update below.
    if (FModel->List() == index)
        FocusRow(FModel->AddRow(list->Count() - 1));
    UpdateTanListInfo();
    FHost.ResetInactivity();
}

void TTanListPane::EditTan() {
    TTanList* list = FocusedList();
    const int position = FocusedTan();
    if (!list || position < 0 || position >= list->Count())
        return;
    TwTanProperties dialog(FHost.DialogOwner(), FHost.CurrencySymbol(),
                           [this](const QString& text) { FClipboard.Copy(text); });
    const TTanState before = CaptureTan(*list->Items(position));
    if (dialog.EditTan(list->Items(position), false)) {
        // A command is recorded only when the TAN's state really changed, so OK without changes
        // leaves no undo step.
        if (CaptureTan(*list->Items(position)) != before)
            FHost.Document().Record(new TTanEditCommand(FHost.Keys(), FHost.Keys().TanLists().IndexOf(list),
                                                        position, before, QStringLiteral("TAN bearbeiten")));
        // After the edit the row may move under the current sort, and RowChanged gives its new
        // row.
        FocusRow(FModel->RowChanged(stTanList->currentIndex().row()));
        FHost.UpdateActions();
        UpdateTanListInfo();
    }
    FHost.ResetInactivity();
}

void TTanListPane::DeleteTan() {
    TTanList* list = FocusedList();
    const int position = FocusedTan();
    if (!list || position < 0 || position >= list->Count())
        return;
    // The command is recorded with the TAN's position before the model row goes away.
    FHost.Document().Record(
        new TTanDeleteCommand(FHost.Keys(), FHost.Keys().TanLists().IndexOf(list), position));
    // The row that follows in view order takes the focus, or the one before
    // it when the last row goes.
    const int row = stTanList->currentIndex().row();
    // With 5 rows, deleting row 4 (the last) focuses row 3. Deleting row 2 focuses row 2, which
    // the next row moves into.
    const int next = row + 1 < FModel->rowCount() ? row : row - 1;
    FModel->RemoveRow(row);
    FocusRow(next);
    FHost.UpdateActions();
    UpdateTanListInfo();
    FHost.ResetInactivity();
}

void TTanListPane::AppendTans() {
    const int index = FocusedTanList();
    if (index < 0)
        return;
    TwTanListBulkEdit dialog(FHost.DialogOwner());
    TTanList& list = *FHost.Keys().TanLists().Items(index);
    // Everything from the old count onwards is new. The whole block is recorded as one command and
    // refilled in one go.
    const int first = list.Count();
    if (dialog.EnterTans(list)) {
        if (list.Count() > first)
            FHost.Document().Record(
                new TTanAddCommand(FHost.Keys(), index, first, QStringLiteral("TAN-Block erfassen")));
        FillTanList(index);
        FHost.UpdateActions();
    }
    FHost.ResetInactivity();
}

void TTanListPane::GetNextTan(int listIndex) {
    TTanListList& lists = FHost.Keys().TanLists();
    // A negative listIndex asks the user for a list; an index past the end does nothing.
    if (lists.Count() == 0 || listIndex >= lists.Count())
        return;
    int chosen = listIndex;
    if (chosen < 0) {
        QStringList names;
        for (int i = 0; i < lists.Count(); ++i)
            names.append(FromAnsi(lists.Items(i)->Name()));
        // The choice starts at the focused list, or at the first list when none is focused.
        chosen = std::max(FocusedTanList(), 0);
        if (!InputChoiceBox(
                "Nächste TAN",
                "Wählen Sie die TAN-Liste, aus der Sie die nächste unverbrauchte TAN benutzen wollen.",
                "&TAN-Liste:", names, chosen) ||
            chosen < 0 || chosen >= lists.Count())
            return;
    }
    TTanList* list = lists.Items(chosen);
    long long position = -1;
    int entered = 0;
    // For kind 2 the user enters an index, and FirstIndex is subtracted in long long so the
    // difference cannot overflow int. With FirstIndex 10, entering 12 gives position 2.
    if (list->Kind == 2) {
        entered = 1;
        if (InputNumberBox("Spezielle TAN",
                           "Geben Sie den Index der angeforderten TAN ein:", "&Index:", entered))
            position = static_cast<long long>(entered) - list->FirstIndex;
    } else {
        // Other kinds take the first TAN not yet used.
        position = list->FirstUnused();
    }
    if (position >= 0 && position < list->Count()) {
        TwTanProperties dialog(FHost.DialogOwner(), FHost.CurrencySymbol(),
                               [this](const QString& text) { FClipboard.Copy(text); });
        const TTanState before = CaptureTan(*list->Items(static_cast<int>(position)));
        if (dialog.EditTan(list->Items(static_cast<int>(position)), true)) {
            if (CaptureTan(*list->Items(static_cast<int>(position))) != before)
                FHost.Document().Record(new TTanEditCommand(FHost.Keys(), chosen, static_cast<int>(position),
                                                            before, QStringLiteral("TAN verbrauchen")));
            // Only the focused list is refilled. For another list only the counts signal is sent.
            if (chosen == FocusedTanList())
                FillTanList(chosen);
            else
                emit CountsChanged();
        }
    } else if (position >= 0) {
        // Reached for an index past the list's end. With FirstIndex 10 and 5 TANs, entering 20
        // gives position 10.
        ShowMessageBox("TAN nicht gefunden", QString("Eine TAN mit Index %1 existiert nicht.").arg(entered),
                       mkInformation, mbOK);
    }
    // Otherwise nothing: every TAN used, the index prompt cancelled or an
    // index below the first one.
}

// ---- properties panel ----

void TTanListPane::ShowInfo(bool visible) {
    spTanInfo->setVisible(visible);
    if (QAction* action = FHost.Action("acViewTanListInfos")) {
        // The action is made checkable here so its check mark mirrors the panel's visibility.
        action->setCheckable(true);
        action->setChecked(visible);
    }
}

bool TTanListPane::InfoVisible() const {
    // isHidden looks only at the panel's own flag, so the answer stays true while the whole window
    // is hidden. isVisible would not.
    return !spTanInfo->isHidden();
}

void TTanListPane::SetInfoHeight(int height) {
    height = std::max(height, 30);
    FInfoHeight = height;
    // The total is at least height + 30, so the list keeps 30 pixels. A 400-pixel splitter with
    // height 100 gets sizes 300 and 100.
    const int total = std::max(FSplitter->height(), height + 30);
    FSplitter->setSizes({total - height, height});
    spTanInfo->resize(spTanInfo->width(), height);
}
