// The main window: settings on first start and their round trip, the
// enabled states of the command table, the status bar, view switches, the
// theme menu, the command line and the error handler.
#include "mw_script.h"
#include "tr_app.h"
#include "tr_cattree.h"
#include "tr_docview.h"
#include "tr_keylist.h"
#include "tr_panels.h"
#include "tr_recent.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {

// The commands the test expects enabled in every state. enabledStates adds them to each data row,
// so a row lists only the commands that its own state switches on.
const QStringList kAlwaysEnabled = {
    "acNewFile",       "acOpenFile",       "acExitApplication",  "acReadOnly",     "acSortDescription",
    "acSortLogin",     "acSortPassword",   "acSortURL",          "acSortCreation", "acSortExpiration",
    "acFilterKeyList", "acFilterKeyClear", "acViewCategories",   "acViewMenuBar",  "acViewIconBar",
    "acViewStatusBar", "acHelpHomepage",   "acHelpCheckUpdates", "acHelpAbout",    "acSettings",
    "acHelpManual",
};

// Collects the names of all enabled commands from the window's command table.
QStringList EnabledActions(TwMain& window) {
    QStringList enabled;
    for (const QString& name : window.ActionNames()) {
        if (window.Action(name)->isEnabled())
            enabled << name;
    }
    // Sorting makes the comparison independent of the table's order. QStringList comparison is
    // order-sensitive, and enabledStates sorts its expected list the same way.
    enabled.sort();
    return enabled;
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT
private slots:
    void firstStart();
    void firstStartWritesUserFile();
    void partialBounds();
    void boundsFitTheScreen_data();
    void boundsFitTheScreen();
    void settingsRoundTrip();
    void recentFilesSettings();
    void hostileRecentFileCounts();
    void enabledStates_data();
    void enabledStates();
    void statusTexts();
    void commandTable();
    void viewSwitches();
    void theme();
    void commandLine();
    void closeWhileModified();
    void errorHandler();
};

// With no stored settings the window falls back to its defaults: size, view switches, key list
// layout, filter and file options.
void TestMain::firstStart() {
    TWindowFixture fixture;
    auto window = fixture.Create();
    // This width of 657 is the same fallback that partialBounds sees when a stored width is
    // invalid.
    QCOMPARE(window->size(), QSize(657, 541));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tresoria"));
    QCOMPARE(window->HeaderCaption(), QStringLiteral("Tresoria"));
    QVERIFY(window->CategoriesDocked());
    for (const char* check : {"acViewCategories", "acViewRemarks", "acViewTanListInfos", "acViewStatusBar",
                              "acViewMenuBar", "acViewIconBar", "acViewFilterBar"})
        QVERIFY2(window->Action(check)->isChecked(), check);
    QVERIFY(!window->findChild<QStatusBar*>()->isHidden());
    auto* keyList = window->findChild<TKeyListPane*>();
    QCOMPARE(keyList->SortColumn(), 0);
    // Seven key list columns, indices 0 to 6, matching the keys Column0 to Column6 that
    // settingsRoundTrip stores.
    for (int column = 0; column < 7; ++column)
        QCOMPARE(keyList->ColumnWidth(column), 100);
    // 8 is a different bit from the ones settingsRoundTrip sets through Login (1) and URL (32), so
    // the default mask has neither of those on.
    QCOMPARE(keyList->FilterMask(), 8);
    QCOMPARE(window->InfoPage(), 0);
    QVERIFY(!window->IsFileOpen());
    // The filter bar docks only at the key list's edges, the window's bars anywhere.
    QToolBar* filterBar = keyList->FilterBar();
    QCOMPARE(filterBar->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
    // The filter bar belongs to the key list pane and is not one of the main window's tool bars,
    // so the window reports no area for it.
    QCOMPARE(window->toolBarArea(filterBar), Qt::NoToolBarArea);
    QCOMPARE(window->findChild<QToolBar*>("tbStandard")->allowedAreas(), Qt::AllToolBarAreas);
    QCOMPARE(window->toolBarArea(window->findChild<QToolBar*>("tbMainMenu")), Qt::TopToolBarArea);
    // Every file-handling option starts at zero or off: no closing or saving of inactive files, no
    // backups, no network lock.
    QCOMPARE(window->CloseInactiveFiles(), 0);
    QVERIFY(!window->BackupFiles() && !window->NetworkLock() && !window->SaveInactiveFiles());
}

// The very first start of a fresh account: no configuration folder yet. The
// window's own settings still go to the user's file, never beside the program.
void TestMain::firstStartWritesUserFile() {
    QTemporaryDir dir;
    // The old value is kept and restored below, because later tests in the same process build
    // their paths from this variable.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString config = dir.filePath("config");
    // The folder named here does not exist yet, which stands for an account that has never run the
    // program.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const QString beside = TtvIniFile::ProgramIniName();
    // Any settings file lying beside the program is removed, so the check at the end proves that
    // nothing wrote one.
    QFile::remove(beside);
    {
        TwMain::TOptions options;
        // Only the program file is given. The user file is left to the window's default, which the
        // test expects under the configuration folder.
        options.ProgramSettingsFile = dir.filePath("program.ini");
        TwMain window(options);
        // A distinct width gives the written file a value to look for. The write happens when the
        // window is destroyed at the end of this block.
        window.resize(700, 560);
    }
    // The variable is restored before the checks, so a failing QVERIFY cannot leave it pointing at
    // the temporary folder.
    qputenv("XDG_CONFIG_HOME", saved);
    const QString user = config + "/tolvane/" + QFileInfo(beside).fileName();
    QVERIFY(QFile::exists(user));
    QCOMPARE(TIniFile(user).ReadInteger("Options", "Width", 0), 700);
    QVERIFY(!QFile::exists(beside));
    // Reading back the default -1 shows that the program settings file received no Width key.
    QCOMPARE(TIniFile(dir.filePath("program.ini")).ReadInteger("Options", "Width", -1), -1);
}

// Width and height are taken separately. The invalid stored width of -1 falls back to 657, while
// the valid height of 400 is kept.
void TestMain::partialBounds() {
    TWindowFixture fixture;
    TIniFile user = fixture.User();
    user.WriteInteger("Options", "Width", -1);
    user.WriteInteger("Options", "Height", 400);
    auto window = fixture.Create();
    QCOMPARE(window->size(), QSize(657, 400));
}

void TestMain::boundsFitTheScreen_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The rows cover the largest int as a size, a position far off any screen, both at once, and a
    // size with an unset position of -1.
    QTest::newRow("largest size") << 10 << 10 << 2147483647 << 2147483647;
    QTest::newRow("beyond the screen") << 5000 << 5000 << 600 << 400;
    QTest::newRow("far beyond, largest size") << 2147483647 << 2147483647 << 2147483647 << 2147483647;
    QTest::newRow("size only") << -1 << -1 << 100000 << 100000;
}

// Stored bounds that no screen can show are fitted to the screen when they
// are read, and the fitted ones are what the window writes back.
void TestMain::boundsFitTheScreen() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    TWindowFixture fixture;
    {
        TIniFile user = fixture.User();
        user.WriteInteger("Options", "Left", left);
        user.WriteInteger("Options", "Top", top);
        user.WriteInteger("Options", "Width", width);
        user.WriteInteger("Options", "Height", height);
    }
    // The available geometry leaves out space the desktop reserves, so the window must fit what is
    // really usable.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // The window lives only in this block. Its destruction writes the fitted bounds that are
        // read back below.
        auto window = fixture.Create();
        // The whole window rectangle must lie inside the area. On failure the message prints the
        // bounds the window actually got.
        QVERIFY2(area.contains(QRect(window->pos(), window->size())),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window->x())
                                .arg(window->y())
                                .arg(window->width())
                                .arg(window->height())));
    }
    TIniFile user = fixture.User();
    QVERIFY(user.ReadInteger("Options", "Width", -1) <= area.width());
    QVERIFY(user.ReadInteger("Options", "Height", -1) <= area.height());
    // QRect::right() is left + width - 1, so adding 1 gives the exclusive right edge. Left + width
    // may reach it but not pass it.
    QVERIFY(user.ReadInteger("Options", "Left", -1) + user.ReadInteger("Options", "Width", -1) <= area.right() + 1);
}

void TestMain::settingsRoundTrip() {
    TWindowFixture fixture;
    // Each value differs from the firstStart defaults (for example Column3 is 140 instead of 100,
    // and ShowCat is 0 instead of checked). A round trip that silently fell back to defaults would
    // therefore fail.
    const QList<QPair<QString, int>> values = {
        {"Top", 20},     {"Left", 30},          {"Width", 700},     {"Height", 500},   {"SortColumn", 2},
        {"Column0", 60}, {"Column3", 140},      {"Column6", 75},    {"CatWidth", 150}, {"ShowCat", 0},
        {"ShowInfo", 0}, {"InfoHeight", 120}, {"TanInfoHeight", 90}, {"ShowTANInfo", 0}, {"StatusBar", 0},
    };
    {
        TIniFile user = fixture.User();
        for (const auto& [key, value] : values)
            user.WriteInteger("Options", key, value);
        user.WriteBool("Filter", "Login", true);
        user.WriteBool("Filter", "Description", false);
        user.WriteBool("Filter", "URL", true);
    }
    {
        auto window = fixture.Create();
        // Left 30 and Top 20 become the position (30, 20).
        QCOMPARE(window->pos(), QPoint(30, 20));
        QVERIFY(!window->CategoriesDocked());
        QVERIFY(!window->Action("acViewCategories")->isChecked());
        QVERIFY(!window->Action("acViewRemarks")->isChecked());
        QVERIFY(!window->Action("acViewTanListInfos")->isChecked());
        QVERIFY(!window->Action("acViewStatusBar")->isChecked());
        auto* keyList = window->findChild<TKeyListPane*>();
        // Login sets bit 1 and URL sets bit 32. Description is false and adds nothing.
        QCOMPARE(keyList->FilterMask(), 1 | 32);
        QCOMPARE(keyList->ColumnWidth(3), 140);
        // The bars' places survive a restart through the "Toolbar_" sections.
        window->findChild<QToolBar*>("tbStandard")->hide();
    }
    TIniFile user = fixture.User();
    // -99 is not among the stored values, so it tells a missing key apart from a wrong one.
    for (const auto& [key, value] : values)
        QCOMPARE(user.ReadInteger("Options", key, -99), value);
    QCOMPARE(user.ReadBool("Filter", "Login", false), true);
    QCOMPARE(user.ReadBool("Filter", "Description", true), false);
    QCOMPARE(user.ReadBool("Filter", "Password", true), false);
    // Hiding tbStandard inside the block must have produced at least one section named Toolbar_
    // when the window closed.
    QVERIFY(user.ReadSections().filter(QRegularExpression("^Toolbar_")).size() >= 1);

    // At the next start the hidden bar stays hidden and its command unchecked, while the other
    // bar, tbMainMenu, is left visible.
    auto again = fixture.Create();
    QVERIFY(again->findChild<QToolBar*>("tbStandard")->isHidden());
    QVERIFY(!again->Action("acViewIconBar")->isChecked());
    QVERIFY(!again->findChild<QToolBar*>("tbMainMenu")->isHidden());
}

void TestMain::recentFilesSettings() {
    TWindowFixture fixture;
    {
        TIniFile user = fixture.User();
        user.WriteInteger("Options", "MRUItems", 10);
        for (int i = 1; i <= 6; ++i)
            user.WriteString("History", QStringLiteral("File%1").arg(i),
                             fixture.Path(QStringLiteral("old%1.trl").arg(i)));
    }
    {
        auto window = fixture.Create();
        QCOMPARE(window->RecentFiles().size(), 4);
        QCOMPARE(window->RecentFiles().first(), fixture.Path("old1.trl"));
        // Unreadable files still enter the list.
        TDialogScript script;
        // Each file holds bytes that are not a key file header. The open fails, the header error
        // is dismissed with OK, and the path still goes into the list.
        for (int i = 1; i <= 7; ++i) {
            const QString path = fixture.Path(QStringLiteral("new%1.trl").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kein Schlüssel");
            file.close();
            script.Button(mrOk);
            QVERIFY(!window->OpenFile(path));
        }
        QCOMPARE(script.Headlines.first(), QStringLiteral("Dateiheader beschädigt"));
        // 4 old entries plus 7 new ones make 11. The maximum of 10 drops the oldest, old4, leaving
        // new7 to new1 followed by old1 to old3.
        QCOMPARE(window->RecentFiles().size(), 10);
        QCOMPARE(window->RecentFiles().first(), fixture.Path("new7.trl"));
    }
    TIniFile user = fixture.User();
    // The list is written newest first when the window closes. File1 is new7 and File10 is old3,
    // matching the trace above.
    QCOMPARE(user.ReadString("History", "File1", ""), fixture.Path("new7.trl"));
    QCOMPARE(user.ReadString("History", "File10", ""), fixture.Path("old3.trl"));

    // A shorter maximum cuts the list at the next start.
    user.WriteInteger("Options", "MRUItems", 2);
    QCOMPARE(fixture.Create()->RecentFiles(),
             (QStringList{fixture.Path("new7.trl"), fixture.Path("new6.trl")}));
}

// Counts from a hand-edited settings file are brought into the range the
// program uses (0 ... 10) before anything loops over them; start and exit
// then read and write a handful of entries, not billions.
void TestMain::hostileRecentFileCounts() {
    TWindowFixture fixture;
    {
        TIniFile user = fixture.User();
        // Both counts are set to the largest int, as a hand-edited file might hold.
        user.WriteInteger("History", "Count", 2147483647);
        user.WriteInteger("Options", "MRUItems", 2147483647);
        user.WriteString("History", "File1", fixture.Path("a.trl"));
        // File11 lies beyond the largest allowed count of 10, so it is never read even though the
        // stored count claims far more entries.
        user.WriteString("History", "File11", fixture.Path("k.trl"));
    }
    {
        auto window = fixture.Create();
        // Only File1 exists within the clamped range, so the list holds just a.trl.
        QCOMPARE(window->RecentFiles(), QStringList{fixture.Path("a.trl")});
    }
    const TIniFile user = fixture.User();
    QCOMPARE(user.ReadString("History", "File1", ""), fixture.Path("a.trl"));
    // The exit wrote only the one real entry and no empty ones after it.
    QVERIFY(!user.ValueExists("History", "File2"));
    // Width being present shows that the exit did write settings, so the missing File2 is not just
    // a file that was never written.
    QVERIFY(user.ValueExists("Options", "Width"));

    // -5 clamps to 0, 0 stays 0, and 11 clamps down to kLargestMaxCount.
    for (const int count : {-5, 0, 11}) {
        TRecentFiles files;
        files.SetMaxCount(count);
        QCOMPARE(files.MaxCount(), std::clamp(count, 0, TRecentFiles::kLargestMaxCount));
    }
}

void TestMain::enabledStates_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("enabled");
    // The commands enabled whenever any document is open, whatever its state.
    const QStringList open = {"acExportFile",   "acImportFile",   "acCloseFile",     "acViewKeys",
                              "acViewTanlists", "acViewTaskBar",  "acCheckPasswords", "acExportCsv"};
    // Importing from another password manager needs no open document (it
    // starts a new one), only a writable one when one is open.
    QTest::newRow("no document") << "none" << QStringList{"acImportOther"};
    // A new document is writable and unsaved, so Save is on. It has no keys yet, so no key
    // commands are enabled.
    QTest::newRow("new document") << "new"
                                  << (open + QStringList{"acImportOther", "acSaveFile", "acSaveFileAs", "acMasterpassword",
                                                         "acNewCategory", "acNewTanList"});
    // With a key selected in an unmodified, writable document, every command that reads or changes
    // keys is on except acSaveFile.
    const QStringList keySelected = {
        "acSaveFileAs", "acMasterpassword", "acNewCategory",    "acNewKey",        "acEditKey",
        "acDeleteKey",  "acPrintKey",       "acCopyUser",       "acCopyPassword",  "acCopyReference",
        "acGoto",       "acEditCategory",   "acDeleteCategory", "acViewFilterBar", "acViewRemarks",
        "acNewTanList",  "acImportOther"};
    QTest::newRow("all keys, key selected") << "keys" << (open + keySelected);
    // Read-only leaves on only commands that do not change the document, plus the filter bar and
    // remarks switches.
    QTest::newRow("read-only") << "readonly"
                               << (open + QStringList{"acSaveFileAs", "acViewFilterBar", "acViewRemarks"});
    // The same as a selected key, plus Save once the document is modified.
    QTest::newRow("modified") << "modified" << (open + keySelected + QStringList{"acSaveFile"});
}

void TestMain::enabledStates() {
    QFETCH(QString, state);
    QFETCH(QStringList, enabled);
    TWindowFixture fixture;
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}, {"Post", "bert"}});
    auto window = fixture.Create();
    TDialogScript script;
    if (state == "new") {
        // NewFile asks for the new master password, which the script answers.
        script.Password("neu12");
        window->NewFile();
    } else if (state != "none") {
        QVERIFY(window->OpenFile(bank, "geheim1"));
        // The user picks "Alle" in the tree.
        auto* tree = window->findChild<TCategoryTree*>("stCategories");
        // Choosing the "Alle" node shows every key. The row names say this is the state with a key
        // selected.
        tree->setCurrentIndex(tree->Model().AllNode());
        if (state == "readonly")
            window->SetReadOnly(true);
        if (state == "modified")
            window->Keys().Items(0)->SetCategory(0);
    }
    // Lets queued updates of the command states run before they are read.
    QCoreApplication::processEvents();
    // Makes sure no dialog appeared that the script had no answer for.
    QCOMPARE(script.Unexpected, 0);
    enabled += kAlwaysEnabled;
    enabled.sort();
    QCOMPARE(EnabledActions(*window), enabled);
}

void TestMain::statusTexts() {
    TWindowFixture fixture;
    // The status bar has panels by index: 0 is the entry count, 1 is the document state, and 3 is
    // the clipboard countdown.
    fixture.KeepOldFormat();
    const QString bank = fixture.Path("Bank.trl");
    WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}, {"Post", "bert"}, {"Auto", "carl"}});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(bank, "geheim1"));
    QCoreApplication::processEvents();
    QCOMPARE(window->StatusText(0), QStringLiteral("3 Einträge"));
    QCOMPARE(window->StatusText(1), QString());
    // Deleting the key at index 2 leaves two entries and switches panel 1 to "Geändert".
    window->Keys().Delete(2);
    QCoreApplication::processEvents();
    QCOMPARE(window->StatusText(0), QStringLiteral("2 Einträge"));
    QCOMPARE(window->StatusText(1), QStringLiteral("Geändert"));
    QVERIFY(window->Action("acSaveFile")->isEnabled());
    // Saving clears the modified text in panel 1.
    QVERIFY(window->SaveFile());
    QCoreApplication::processEvents();
    QCOMPARE(window->StatusText(1), QString());
    window->Action("acReadOnly")->trigger();
    QCOMPARE(window->StatusText(1), QStringLiteral("Nur lesen"));
    QVERIFY(window->Action("acReadOnly")->isChecked());
    // Panel 3 stays empty until a secret is copied.
    QCOMPARE(window->StatusText(3), QString());
    // The countdown panel says what counts down.
    window->View().Clipboard().SetClearSeconds(10);
    // With a clear time of 10 seconds, copying shows the full countdown straight away.
    window->CopySecret(QStringLiteral("Pw-4711"));
    QCOMPARE(window->StatusText(3), QStringLiteral("Zwischenablage: 10 Sek."));
    // Clearing the secret early also empties the countdown panel.
    window->ClearClipboardSecret();
    QCOMPARE(window->StatusText(3), QString());
}

void TestMain::commandTable() {
    TWindowFixture fixture;
    auto window = fixture.Create();
    // One expected row of the command table: name, caption, shortcut, whether it has a picture,
    // and hint.
    struct TRow {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        bool picture;
        const char* hint;
    };
    // The rows are a sample across menus. acFilterKeyClear has its own name as its caption.
    const TRow rows[] = {
        {"acNewFile", "&Neu", QKeySequence("Ctrl+N"), true, "Eine neue Schlüsseldatei anlegen"},
        {"acCloseFile", "S&chließen", QKeySequence(), true, "Die aktuelle Datei schließen"},
        {"acExportFile", "E&xportieren...", QKeySequence(), false,
         "Schlüsseldatei unverschlüsselt exportieren"},
        {"acCopyPassword", "&Passwort kopieren", QKeySequence("Ctrl+P"), true,
         "Kopiert das Passwort in die Zwischenablage"},
        {"acSortExpiration", "&Ablaufdatum", QKeySequence("Ctrl+6"), false, "Nach dem Ablaufdatum sortieren"},
        {"acFilterKeyClear", "acFilterKeyClear", QKeySequence(), true,
         "Entfernt das Suchkriterium und zeigt wieder alle Schlüssel an"},
        {"acGetNextTan", "Nächste &TAN...", QKeySequence("Ctrl+T"), true,
         "Die nächste noch nicht verbrauchte TAN anzeigen und ggf. verbrauchen"},
        {"acViewCategories", "&Kategorien", QKeySequence("F9"), false,
         "Kategorienleiste anzeigen bzw. verbergen"},
        {"acHelpCheckUpdates", "Nach Programm&updates suchen...", QKeySequence(), true,
         "Prüfen ob eine neue Version verfügbar ist"},
    };
    for (const TRow& row : rows) {
        QAction* action = window->Action(row.name);
        QVERIFY2(action, row.name);
        QCOMPARE(action->text(), QString::fromUtf8(row.caption));
        QCOMPARE(action->shortcut(), row.shortcut);
        // The picture flag is compared with whether the action's icon is non-null.
        QCOMPARE(!action->icon().isNull(), row.picture);
        QCOMPARE(action->toolTip(), QString::fromUtf8(row.hint));
    }
    // Only the end of this caption is fixed.
    QVERIFY(window->Action("acHelpHomepage")->text().endsWith("-Homepage..."));
    // Every picture of the command table draws.
    for (const QString& name : window->ActionNames()) {
        const QIcon icon = window->Action(name)->icon();
        if (!icon.isNull())
            QVERIFY2(!icon.pixmap(16, 16).isNull(), qPrintable(name));
    }
    // The popup menus refer to the same commands.
    auto* pmItem = window->findChild<QMenu*>("pmItem");
    QVERIFY(pmItem);
    // This compares the same QAction object, so the popup and the table share one command and its
    // enabled state.
    QCOMPARE(pmItem->actions().first(), window->Action("acEditKey"));
    QVERIFY(window->findChild<QMenu*>("pmCategories")->actions().contains(window->Action("acAppendTans")));
}

void TestMain::viewSwitches() {
    TWindowFixture fixture;
    auto window = fixture.Create();
    // The window is shown and exposed, so the view switches act on a real window.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* statusBar = window->findChild<QStatusBar*>();
    window->Action("acViewStatusBar")->trigger();
    QVERIFY(statusBar->isHidden());
    QVERIFY(!window->Action("acViewStatusBar")->isChecked());

    window->Action("acViewMenuBar")->trigger();
    QVERIFY(window->findChild<QToolBar*>("tbMainMenu")->isHidden());
    QVERIFY(!window->Action("acViewMenuBar")->isChecked());
    // A bar closed on its own reports it to the command.
    window->findChild<QToolBar*>("tbStandard")->hide();
    QVERIFY(!window->Action("acViewIconBar")->isChecked());
    // The key list page is shown, so its filter bar is the one the command reflects.
    window->View().ShowInfoPage(ipKeyList);
    window->findChild<TKeyListPane*>()->FilterBar()->hide();
    QVERIFY(!window->Action("acViewFilterBar")->isChecked());

    // Hiding the categories undocks them: the header offers the drop-down.
    auto* header = window->findChild<TOuterHeader*>("ohMain");
    // The first trigger undocks the categories, and the header gains a caption button for the
    // drop-down.
    window->Action("acViewCategories")->trigger();
    QVERIFY(!window->CategoriesDocked());
    QVERIFY(header->CaptionButton());
    // While undocked, triggering again drops the categories down instead of docking them, and the
    // command stays unchecked.
    window->Action("acViewCategories")->trigger();
    QVERIFY(header->IsDroppedDown());
    QVERIFY(!window->Action("acViewCategories")->isChecked());
    window->CloseCategoriesDropDown();
    QVERIFY(!header->IsDroppedDown());
    auto* categories = window->findChild<THeaderPanel*>("hpCategories");
    // The categories panel sits in spCategories while docked. Its right button docks it back,
    // restoring the check mark and removing the caption button.
    QCOMPARE(categories->parentWidget()->objectName(), QStringLiteral("spCategories"));
    categories->RightButton()->click();
    QVERIFY(window->CategoriesDocked());
    QVERIFY(!header->CaptionButton());
    QVERIFY(window->Action("acViewCategories")->isChecked());

    // Hiding the TAN info hides its splitter part and unchecks its command.
    window->ShowTanInfo(false);
    QVERIFY(window->findChild<QWidget*>("spTanInfo")->isHidden());
    QVERIFY(!window->Action("acViewTanListInfos")->isChecked());
}

void TestMain::theme() {
    TWindowFixture fixture;
    // An unknown theme name leaves the current style in place.
    fixture.User().WriteString("Options", "Theme", "KeinThema");
    const QString before = QApplication::style()->name();
    auto window = fixture.Create();
    QCOMPARE(QApplication::style()->name(), before);
    QString other;
    // Any other style will do. The comparison ignores case because style names and factory keys
    // may differ in case.
    for (const QString& key : QStyleFactory::keys()) {
        if (key.compare(before, Qt::CaseInsensitive) != 0)
            other = key;
    }
    QVERIFY(!other.isEmpty());
    // Each theme has a menu item named miTheme_ followed by its factory key.
    QAction* item = window->findChild<QAction*>("miTheme_" + other);
    QVERIFY(item);
    item->trigger();
    QCOMPARE(QApplication::style()->name().toLower(), other.toLower());
    QVERIFY(item->isChecked());
    // The key is stored exactly as it appears in the menu item's name.
    QCOMPARE(fixture.User().ReadString("Options", "Theme", ""), other);
    // The stored theme is active at the next start.
    QApplication::setStyle(before);
    auto again = fixture.Create();
    QCOMPARE(QApplication::style()->name().toLower(), other.toLower());
    // Restored so that later tests run with the original style.
    QApplication::setStyle(before);
}

void TestMain::commandLine() {
    TWindowFixture fixture;
    WriteKeyFile(fixture.Path("Bank.trl"), "geheim1", {{"Bank", "anna"}});
    {
        auto window = fixture.Create();
        TDialogScript script;
        // The name without extension is completed to Bank.trl, as in TestMainUnits::keyFileName,
        // and the right password opens it without any dialog.
        window->OpenFromCommandLine(fixture.Path("Bank"), "geheim1");
        QVERIFY(window->IsFileOpen());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tresoria - Bank.trl"));
        QVERIFY(script.Headlines.isEmpty());
    }
    {
        // A wrong password asks; cancelling leaves no document and offers the open dialog.
        auto window = fixture.Create();
        TDialogScript script;
        // The script cancels the password prompt and then answers the open dialog with an empty
        // choice.
        script.Password({}, {}, {}, mrCancel).File({});
        window->OpenFromCommandLine(fixture.Path("Bank.trl"), "falsch");
        QCOMPARE(script.Headlines, QStringList{"Masterpasswort eingeben."});
        QCOMPARE(script.FileTitles, QStringList{"Datei öffnen"});
        QVERIFY(!window->IsFileOpen());
        // Every scripted answer was used, so both dialogs really appeared.
        QVERIFY(script.Done());
    }
    {
        auto window = fixture.Create();
        TDialogScript script;
        script.Password("geheim1");
        // With no password given, the window asks for one, and the script supplies it.
        window->OpenFromCommandLine(fixture.Path("Bank.trl"), std::nullopt);
        QVERIFY(window->IsFileOpen());
        QCOMPARE(script.Unexpected, 0);
    }
}

void TestMain::closeWhileModified() {
    TWindowFixture fixture;
    auto window = fixture.Create();
    window->show();
    TDialogScript script;
    // The answers are used in order: the new password, Cancel at the first close, and No at the
    // second.
    script.Password("neu12").Button(mrCancel).Button(mrNo);
    window->NewFile();
    QVERIFY(window->IsFileOpen());
    // Cancelling the save question keeps the window open and visible.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QCOMPARE(script.Headlines.last(), QStringLiteral("Die Schlüsseldatei wurde verändert."));
    // The cancelled close did not yet write the user settings file.
    QVERIFY(!QFile::exists(fixture.UserIni()));
    // Answering No (do not save) lets the window close.
    QVERIFY(window->close());
    QVERIFY(script.Done());
}

void TestMain::errorHandler() {
    TDialogScript script;
    script.Button(mrOk);
    // The exception is thrown inside an event-loop callback, so it reaches the application's error
    // handler instead of this test.
    QTimer::singleShot(0, [] { throw EFOpenError("Die Datei ist weg."); });
    // QTRY_COMPARE keeps running the event loop until the handler's dialog has been recorded.
    QTRY_COMPARE(script.Headlines.size(), 1);
    QCOMPARE(script.Headlines.first(), QStringLiteral("Folgender Fehler ist aufgetreten"));
    // The report text is the class name, a blank line, then the message, as
    // TestMainUnits::errorReport also checks.
    QCOMPARE(script.Texts.first(), QStringLiteral("EFOpenError\n\nDie Datei ist weg."));
}

int main(int argc, char** argv) {
    TTresafeApp app(argc, argv);
    // Without this, closing a test's last window could quit the application between tests.
    app.setQuitOnLastWindowClosed(false);
    TestMain test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main.moc"
