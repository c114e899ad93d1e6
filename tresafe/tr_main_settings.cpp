// The main window's settings: read when the window is created, written when
// it is destroyed, and the theme menu, which writes its choice at once.
#include "tr_main.h"

#include "tr_docview.h"
#include "tr_tanlist.h"

#include "tl_ini.h"
#include "tl_utils.h"
#include "tr_cattree.h"
#include "tr_keylist.h"
#include "tr_opt.h"
#include "tr_panels.h"

#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>

namespace {

// Section names of the settings file: kOptions holds the window bounds, pane sizes, column widths
// and switches, kHistory the recent files, kFilter one switch per filter field item.
const QString kOptions = QStringLiteral("Options");
const QString kHistory = QStringLiteral("History");
const QString kFilter = QStringLiteral("Filter");
// Bar positions: the menu and icon bars of the window, and the filter bar
// of the key list.
const QString kMainBars = QStringLiteral("Toolbar_wMain");
// The key list's filter bar keeps its own section, so its layout is stored apart from the window's
// bars.
const QString kFilterBar = QStringLiteral("Toolbar_tbFilterKeys");
// The key under each bar section that holds the saved bar layout as base64 text.
const QString kToolbarState = QStringLiteral("State");

// The filter field items by the bit each adds to the field mask.
struct TFilterKey {
    // Key of the item in the Filter section.
    const char* key;
    // The bit this item sets in the filter mask; the bits of all items differ, so a mask is split
    // into switches and rebuilt without loss.
    int bit;
    // Value used when the settings file has no entry for the item.
    bool def;
};
// With nothing stored, only Description is set, so the mask starts as 8.
const TFilterKey kFilterKeys[] = {
    {"Login", 1, false},      {"Password", 2, false}, {"Reference", 4, false},
    {"Description", 8, true}, {"Remarks", 16, false}, {"URL", 32, false},
};

// The key list columns whose widths are kept as Column0 to Column6.
constexpr int kKeyListColumns = 7;

// Sizes of the two parts of a splitter, the fixed part given.
void SetPaneSize(QSplitter* splitter, int paneIndex, int size) {
    // Only a splitter with exactly two parts is changed; any other count leaves it as it is.
    QList<int> sizes = splitter->sizes();
    if (sizes.size() != 2)
        return;
    // The total is at least size plus 30, so the other part keeps 30 pixels even before layout:
    // sizes {0, 0} with size 150 give {150, 30}, while {200, 600} with size 150 give {150, 650}.
    const int total = std::max(sizes[0] + sizes[1], size + 30);
    sizes[paneIndex] = size;
    sizes[1 - paneIndex] = total - size;
    splitter->setSizes(sizes);
}

} // namespace

// A value of -1 means the setting is missing; each missing coordinate falls back to the window's
// current position or size.
void TwMain::LoadWindowSettings() {
    TtvIniFile& ini = *FUserSettings;
    const int top = ini.ReadInteger(kOptions, QStringLiteral("Top"), -1);
    const int left = ini.ReadInteger(kOptions, QStringLiteral("Left"), -1);
    const int width = ini.ReadInteger(kOptions, QStringLiteral("Width"), -1);
    const int height = ini.ReadInteger(kOptions, QStringLiteral("Height"), -1);
    // Stored bounds are fitted to the screens there are now: a window larger
    // than every screen, or placed beyond them, cannot be used (and a huge
    // one takes gigabytes and would be written back for the next start).
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    // One missing coordinate does not drop the other: with only Left stored, the stored left is
    // fitted together with the current top.
    const QRect fitted = FitIntoWorkAreas(QPoint(left >= 0 ? left : x(), top >= 0 ? top : y()),
                                          QSize(width >= 0 ? width : this->width(),
                                                height >= 0 ? height : this->height()),
                                          areas);
    // The window moves when a position was stored or when fitting changed the current one;
    // otherwise it stays where it is.
    if (left >= 0 || top >= 0 || fitted.topLeft() != pos())
        move(fitted.topLeft());
    if (width >= 0 || height >= 0 || fitted.size() != size())
        resize(fitted.size());

    FView->KeyList()->SetSortColumn(ini.ReadInteger(kOptions, QStringLiteral("SortColumn"), 0));
    for (int column = 0; column < kKeyListColumns; ++column)
        FView->KeyList()->SetColumnWidth(
            column, ini.ReadInteger(kOptions, QStringLiteral("Column%1").arg(column), 100));

    // Without a stored width the pane is as wide as the captions of the
    // nodes every document has need in the current font.
    FCatWidth = ini.ReadInteger(
        kOptions, QStringLiteral("CatWidth"),
        std::max(FView->CategoryTree()->DefaultWidth(), FView->CategoriesPanel()->minimumSizeHint().width()));
    // The pane and the panel inside it get the width themselves, and the splitter then gives the
    // pane that width with the rest going to the other part.
    FView->CategoriesPane()->resize(FCatWidth, FView->CategoriesPane()->height());
    FView->CategoriesPanel()->resize(FCatWidth, FView->CategoriesPanel()->height());
    SetPaneSize(FView->Splitter(), 0, FCatWidth);
    const bool showCat = ini.ReadBool(kOptions, QStringLiteral("ShowCat"), true);
    FView->CategoriesPane()->setVisible(showCat);
    // The caption button is set opposite to the pane's visibility.
    ohMain->SetCaptionButton(!showCat);
    Action("acViewCategories")->setChecked(showCat);

    FView->KeyList()->SetInfoHeight(
        ini.ReadInteger(kOptions, QStringLiteral("InfoHeight"), FView->KeyList()->DefaultInfoHeight()));
    FView->TanList()->SetInfoHeight(ini.ReadInteger(kOptions, QStringLiteral("TanInfoHeight"), 100));
    ShowRemarks(ini.ReadBool(kOptions, QStringLiteral("ShowInfo"), true));
    ShowTanInfo(ini.ReadBool(kOptions, QStringLiteral("ShowTANInfo"), true));

    // The maximum from the History section is set first, so that reading File1 up to that count
    // stays within it.
    FRecentFiles.SetMaxCount(
        ini.ReadInteger(kHistory, QStringLiteral("Count"), TRecentFiles::kDefaultMaxCount));
    QStringList files;
    // File1 is the newest entry; empty entries are skipped rather than leaving gaps in the list.
    for (int i = 1; i <= FRecentFiles.MaxCount(); ++i) {
        const QString file = ini.ReadString(kHistory, QStringLiteral("File%1").arg(i), QString());
        if (!file.isEmpty())
            files.append(file);
    }
    // Added oldest first, so the newest ends at the top.
    for (auto it = files.crbegin(); it != files.crend(); ++it)
        FRecentFiles.Add(*it);

    // An empty entry means no layout was stored, and the bars keep their built-in layout.
    const QString mainState = ini.ReadString(kMainBars, kToolbarState, QString());
    if (!mainState.isEmpty())
        restoreState(QByteArray::fromBase64(mainState.toLatin1()));
    const QString filterState = ini.ReadString(kFilterBar, kToolbarState, QString());
    if (!filterState.isEmpty())
        FView->KeyList()->RestoreBarState(QByteArray::fromBase64(filterState.toLatin1()));

    // The restored layout may have hidden bars, so the check marks are taken from the bars as they
    // are now, not from settings.
    Action("acViewMenuBar")->setChecked(!tbMainMenu->isHidden());
    Action("acViewIconBar")->setChecked(!tbStandard->isHidden());
    Action("acViewFilterBar")->setChecked(!FView->KeyList()->FilterBar()->isHidden());
    ShowStatusBar(ini.ReadBool(kOptions, QStringLiteral("StatusBar"), true));

    if (ini.ReadBool(kOptions, QStringLiteral("RegisterFiles"), false))
        RegisterFileType();

    // With store false, a missing or unknown name leaves the current style, and nothing is written
    // back.
    ActivateTheme(ini.ReadString(kOptions, QStringLiteral("Theme"), QString()), false);

    // A second maximum, from the Options section, replaces the History count once the list is
    // filled; the menus are then rebuilt from the result.
    FRecentFiles.SetMaxCount(
        ini.ReadInteger(kOptions, QStringLiteral("MRUItems"), TRecentFiles::kDefaultMaxCount));
    RebuildRecentMenus();

    // Built from the switches: with only Description and URL set, the mask is 8 | 32 = 40.
    int mask = 0;
    for (const TFilterKey& filter : kFilterKeys) {
        if (ini.ReadBool(kFilter, QLatin1String(filter.key), filter.def))
            mask |= filter.bit;
    }
    FView->KeyList()->SetFilterMask(mask);
}

void TwMain::SaveWindowSettings() {
    // Settings are a convenience: a file that cannot be written must not keep
    // the window from closing. All of them reach the file in one replacement.
    TtvIniFile& ini = *FUserSettings;
    // Writes between BeginUpdate and EndUpdate are collected, so a failure part way leaves the
    // file as it was before.
    ini.BeginUpdate();
    try {
        // Top is written from y() and Left from x(), the same pairing LoadWindowSettings reads
        // back.
        ini.WriteInteger(kOptions, QStringLiteral("Top"), y());
        ini.WriteInteger(kOptions, QStringLiteral("Left"), x());
        ini.WriteInteger(kOptions, QStringLiteral("Width"), width());
        ini.WriteInteger(kOptions, QStringLiteral("Height"), height());
        ini.WriteInteger(kOptions, QStringLiteral("SortColumn"), FView->KeyList()->SortColumn());
        for (int column = 0; column < kKeyListColumns; ++column)
            ini.WriteInteger(kOptions, QStringLiteral("Column%1").arg(column),
                             FView->KeyList()->ColumnWidth(column));
        // ShowCat is written from CategoriesDocked(), not from the pane's visibility.
        ini.WriteBool(kOptions, QStringLiteral("ShowCat"), CategoriesDocked());
        ini.WriteInteger(kOptions, QStringLiteral("CatWidth"), FCatWidth);
        ini.WriteInteger(kOptions, QStringLiteral("InfoHeight"), FView->KeyList()->InfoHeight());
        ini.WriteBool(kOptions, QStringLiteral("ShowInfo"), FView->KeyList()->RemarksVisible());
        ini.WriteInteger(kOptions, QStringLiteral("TanInfoHeight"), FView->TanList()->InfoHeight());
        ini.WriteBool(kOptions, QStringLiteral("ShowTANInfo"), FView->TanList()->InfoVisible());
        ini.WriteBool(kOptions, QStringLiteral("StatusBar"), !statusBar()->isHidden());

        // Every slot up to the maximum is written or deleted, so entries of an earlier, longer
        // list do not come back at the next start; Item is zero-based, hence i - 1.
        for (int i = 1; i <= FRecentFiles.MaxCount(); ++i) {
            const QString key = QStringLiteral("File%1").arg(i);
            if (i <= FRecentFiles.Count())
                ini.WriteString(kHistory, key, FRecentFiles.Item(i - 1));
            else
                ini.DeleteKey(kHistory, key);
        }

        const int mask = FView->KeyList()->FilterMask();
        for (const TFilterKey& filter : kFilterKeys)
            ini.WriteBool(kFilter, QLatin1String(filter.key), (mask & filter.bit) != 0);

        ini.WriteString(kMainBars, kToolbarState, QString::fromLatin1(saveState().toBase64()));
        ini.WriteString(kFilterBar, kToolbarState,
                        QString::fromLatin1(FView->KeyList()->SaveBarState().toBase64()));
    } catch (const std::exception&) {
    }
    // EndUpdate has its own try, so it still runs when a write above has thrown.
    try {
        ini.EndUpdate();
    } catch (const std::exception&) {
    }
}

// One checkable action per style the platform offers; the exclusive group keeps a single one
// checked.
void TwMain::BuildThemeMenu() {
    FThemeGroup = new QActionGroup(this);
    FThemeGroup->setExclusive(true);
    for (const QString& name : QStyleFactory::keys()) {
        QAction* item = FThemeMenu->addAction(name);
        item->setCheckable(true);
        item->setObjectName(QStringLiteral("miTheme_") + name);
        FThemeGroup->addAction(item);
        // The name is captured by value, so each action activates its own style and saves the
        // choice at once.
        connect(item, &QAction::triggered, this, [this, name] { ActivateTheme(name, true); });
    }
    // The current style's name is compared without regard to case, since it need not match the
    // factory key letter for letter.
    const QString current = QApplication::style()->name();
    for (QAction* item : FThemeGroup->actions())
        item->setChecked(item->text().compare(current, Qt::CaseInsensitive) == 0);
}

// Returns false for an empty name or one the style factory does not know, and then changes
// nothing.
bool TwMain::ActivateTheme(const QString& name, bool store) {
    if (name.isEmpty() || !QStyleFactory::keys().contains(name, Qt::CaseInsensitive))
        return false;
    QApplication::setStyle(name);
    for (QAction* item : FThemeGroup->actions())
        item->setChecked(item->text().compare(name, Qt::CaseInsensitive) == 0);
    // Only a choice from the menu is stored; the start-up call passes false, so the stored name is
    // not rewritten.
    if (store)
        FUserSettings->WriteString(kOptions, QStringLiteral("Theme"), name);
    return true;
}

// The recent-files menus are rebuilt at once, so a smaller maximum also shows at once.
void TwMain::SetRecentFilesMaxCount(int count) {
    FRecentFiles.SetMaxCount(count);
    RebuildRecentMenus();
}

void TwMain::EditSettings() {
    TwOptions dialog(*this, this);
    // Settings are read again only when the dialog reports a change; the inactivity countdown
    // restarts either way.
    if (dialog.EditSettings())
        ReadSettings();
    ResetInactivity();
}
