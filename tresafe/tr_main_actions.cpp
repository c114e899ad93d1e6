// The command table of the main window: every command with caption,
// shortcut, picture and hint, the menus and bars that show them, and the one
// routine that decides which of them are enabled.
#include "tr_main.h"

#include "tl_about.h"
#include "tr_cattree.h"
#include "tr_docview.h"
#include "tr_images.h"
#include "tr_keylist.h"
#include "tr_manual.h"
#include "tr_panels.h"
#include "tr_tanlist.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

// Creates the command as a child of the window and files it under its name in FActions and at the
// end of FActionOrder, so ActionNames returns the commands in the order they were added. The
// "category" property holds the group passed in. A picture of -1 means no icon, but the index is
// still stored in the "picture" property. A command added without a handler still exists and
// appears in menus, but SetActionEnabled keeps it disabled until SetCommandHandler supplies one.
QAction* TwMain::AddAction(const QString& name, const QString& category, const QString& caption,
                           const QKeySequence& shortcut, int picture, const QString& hint,
                           std::function<void()> handler) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("category", category);
    action->setShortcut(shortcut);
    // The shortcut fires while this window is active. Because the action is also added to the
    // window itself below, its shortcut does not depend on a visible menu or bar.
    action->setShortcutContext(Qt::WindowShortcut);
    if (picture >= 0)
        action->setIcon(ImagesIcon(picture));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setProperty("picture", picture);
    // Each name should be added only once. A second AddAction under the same name replaces the
    // hash entry but appends the name to FActionOrder again.
    FActions.insert(name, action);
    FActionOrder.append(name);
    // The handler is moved into the lambda, so the connection owns its copy. An empty
    // std::function marks the command as unavailable instead.
    if (handler)
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    else
        FUnavailable.insert(name);
    // Shortcuts work whether the menu bar is shown or not.
    addAction(action);
    return action;
}

// Does nothing for an unknown name or an empty handler. Otherwise the name leaves FUnavailable and
// the handler is connected in addition to any earlier one, since connecting lambdas does not
// replace. Calling this twice for one name makes both handlers run on every trigger.
void TwMain::SetCommandHandler(const QString& name, std::function<void()> handler) {
    QAction* action = Action(name);
    if (!action || !handler)
        return;
    FUnavailable.remove(name);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    // Unavailability only takes effect through SetActionEnabled, so the enabled states are worked
    // out again here. That lets the command turn on at once when the document state allows it.
    UpdateActions();
}

QStringList TwMain::ActionNames() const {
    return FActionOrder;
}

// Builds the whole command table. It must run before BuildMenus, BuildBars, BuildPopups and
// UpdateActions, because they all fetch the commands by name. The group strings become each
// action's "category" property.
void TwMain::BuildActions() {
    const QString file = QStringLiteral("File"), key = QStringLiteral("Key"),
                  cat = QStringLiteral("Categories"), tan = QStringLiteral("TAN"),
                  view = QStringLiteral("View"), help = QStringLiteral("Help");
    // An empty key sequence, used for commands that have no shortcut.
    const QKeySequence none;
    // Adds the Ctrl modifier to a key code: for example, ctrl(Qt::Key_N) gives Ctrl+N.
    auto ctrl = [](int k) { return QKeySequence(Qt::CTRL | k); };

    AddAction("acNewFile", file, "&Neu", ctrl(Qt::Key_N), 0, "Eine neue Schlüsseldatei anlegen",
              [this] { NewFile(); });
    AddAction("acOpenFile", file, "&Öffnen...", ctrl(Qt::Key_O), 3, "Eine Schlüsseldatei öffnen",
              [this] { OpenFileDialog(); });
    AddAction("acSaveFile", file, "&Speichern", ctrl(Qt::Key_S), 1, "Die Schlüsseldatei speichern",
              [this] { SaveFile(); });
    AddAction("acSaveFileAs", file, "Speichern &unter...", none, 2,
              "Die Schlüsseldatei unter einem anderen Namen speichern", [this] { SaveFileAs(); });
    // Closes only when QuerySave returns true. When it returns false the document stays open
    // untouched.
    AddAction("acCloseFile", file, "S&chließen", none, 4, "Die aktuelle Datei schließen", [this] {
        if (QuerySave())
            CloseFile();
    });
    AddAction("acExportFile", file, "E&xportieren...", none, -1, "Schlüsseldatei unverschlüsselt exportieren",
              [this] { ExportFile(); });
    AddAction("acImportFile", file, "&Importieren...", none, -1, "Eine verschlüsselte Datei importieren",
              [this] { ImportFile(); });
    AddAction("acImportOther", file, "Aus anderem &Passwort-Manager...", none, -1,
              "Schlüssel aus dem Export eines anderen Passwort-Managers übernehmen (KeePass, Bitwarden, CSV)",
              [this] { ImportFromOtherManager(); });
    AddAction("acExportCsv", file, "Als &CSV (andere Passwort-Manager)...", none, -1,
              "Alle Schlüssel unverschlüsselt als CSV-Datei für andere Passwort-Manager exportieren",
              [this] { ExportCsvForOtherManagers(); });
    AddAction("acMasterpassword", file, "&Masterpasswort...", none, 21, "Masterpasswort ändern",
              [this] { ChangeMasterPassword(); });
    // Goes through QWidget::close, so leaving by this command passes through closeEvent just like
    // closing the window frame.
    AddAction("acExitApplication", file, "&Beenden", none, 5, "Das Programm beenden", [this] { close(); });

    // Undo and redo follow the document's history; their captions name the step.
    const QString edit = QStringLiteral("Edit");
    // StepHistory(false) undoes and StepHistory(true) redoes. UpdateActions refreshes both
    // commands through UpdateHistoryActions.
    AddAction("acUndo", edit, "&Rückgängig", ctrl(Qt::Key_Z), -1, "Die letzte Änderung zurücknehmen",
              [this] { StepHistory(false); });
    AddAction("acRedo", edit, "&Wiederholen", ctrl(Qt::Key_Y), -1, "Die zurückgenommene Änderung wiederholen",
              [this] { StepHistory(true); });

    // These handlers dereference FView and its panes only when triggered, so the document view
    // must exist before any of these commands can fire.
    AddAction("acNewKey", key, "&Neuer Schlüssel...", none, 12, "Einen neuen Schlüssel eingeben",
              [this] { FView->AddKey(); });
    AddAction("acEditKey", key, "Schlüssel &bearbeiten...", none, 14, "Den markierten Schlüssel bearbeiten",
              [this] { FView->KeyList()->EditSelectedKey(); });
    AddAction("acDeleteKey", key, "Schlüssel &löschen", none, 13, "Den markierten Schlüssel löschen",
              [this] { FView->KeyList()->DeleteSelectedKey(); });
    AddAction("acPrintKey", key, "Schlüssel &drucken", none, 16, "Druckt die Daten des markierten Schlüssels",
              [this] { FView->KeyList()->PrintKey(); });
    AddAction("acCopyUser", key, "Login/User-ID &kopieren", ctrl(Qt::Key_U), 31,
              "Kopiert das Login bzw. die User-ID in die Zwischenablage",
              [this] { FView->KeyList()->CopyUser(); });
    AddAction("acCopyPassword", key, "&Passwort kopieren", ctrl(Qt::Key_P), 30,
              "Kopiert das Passwort in die Zwischenablage", [this] { FView->KeyList()->CopyPassword(); });
    AddAction("acCopyReference", key, "&Referenz-Nr. kopieren", none, 32,
              "Kopiert die Referenz-Nr. in die Zwischenablage",
              [this] { FView->KeyList()->CopyReference(); });
    AddAction("acCopyOtpCode", key, "&Einmalcode kopieren", ctrl(Qt::Key_E), 38,
              "Kopiert den aktuellen Einmalcode in die Zwischenablage",
              [this] { FView->KeyList()->CopyOtpCode(); });
    AddAction("acGoto", key, "&Gehe zur Internet-Adresse...", ctrl(Qt::Key_G), 15,
              "Zur Internet-Adresse (z.B. Homepage) des aktuellen Schlüssels gehen",
              [this] { FView->KeyList()->GotoURL(); });
    AddAction("acCheckPasswords", key, "Pass&wörter prüfen...", none, -1,
              "Schwache, leere, mehrfach verwendete und ablaufende Passwörter auflisten",
              [this] { CheckPasswords(); });
    // Captions and hints in menu order; the column each command sorts by
    // belongs to the key list.
    const char* const sorts[][2] = {
        {"&Bezeichnung", "Nach der Bezeichnung sortieren"},
        {"&Login/User-ID", "Nach dem Login bzw. der User-ID sortieren"},
        {"&Passwort", "Nach dem Passwort sortieren"},
        {"&Ort", "Nach dem Ort sortieren"},
        {"&Erzeugungsdatum", "Nach dem Erzeugsdatum sortieren"},
        {"&Ablaufdatum", "Nach dem Ablaufdatum sortieren"},
    };
    // Pairs row i of kSortCommands with row i of the caption table, so both must list the sort
    // commands in the same order. Qt::Key_1 + i gives Ctrl+1 for i = 0 up to Ctrl+6 for i = 5. The
    // column is captured by value, so each command keeps its own column. After sorting,
    // UpdateSortChecks moves the check mark to the command for that column.
    for (int i = 0; i < 6; ++i) {
        const int column = kSortCommands[i].Column;
        QAction* action = AddAction(QLatin1String(kSortCommands[i].Name), key, QString::fromUtf8(sorts[i][0]),
                                    ctrl(Qt::Key_1 + i), -1, QString::fromUtf8(sorts[i][1]), [this, column] {
                                        FView->KeyList()->SetSortColumn(column);
                                        UpdateSortChecks();
                                    });
        // The command is checkable so that UpdateSortChecks can mark the key list's current sort
        // column.
        action->setCheckable(true);
    }
    AddAction("acFilterKeyList", key, "Einschränken", none, 34,
              "Schränkt die Liste der Schlüssel anhand des Suchkriteriums ein",
              [this] { FView->KeyList()->FilterKeyList(); });
    AddAction("acFilterKeyClear", key, "acFilterKeyClear", none, 35,
              "Entfernt das Suchkriterium und zeigt wieder alle Schlüssel an",
              [this] { FView->KeyList()->FilterKeyClear(); });

    AddAction("acNewCategory", cat, "&Neue Kategorie...", none, 9, "Eine neue Kategorie einfügen",
              [this] { FView->CategoryTree()->AddCategory(); });
    AddAction("acEditCategory", cat, "Kategorie-Bezeichnung &bearbeiten...", none, 11,
              "Die Bezeichnung der markierten Kategorie bearbeiten",
              [this] { FView->CategoryTree()->EditSelectedNode(); });
    AddAction("acDeleteCategory", cat, "Kategorie &löschen...", none, 10, "Die markierte Kategorie löschen",
              [this] { FView->CategoryTree()->DeleteSelectedCategory(); });

    AddAction("acNewTanList", tan, "&Neue TAN-Liste...", none, 22, "Eine neue TAN-Liste erstellen",
              [this] { FView->TanList()->NewTanList(); });
    AddAction("acEditTanList", tan, "TAN-Listen-Bezeichnung &bearbeiten...", none, 24,
              "Die Bezeichnung der markierten TAN-Liste bearbeiten",
              [this] { FView->CategoryTree()->EditSelectedNode(); });
    AddAction("acDeleteTanList", tan, "TAN-Liste &löschen...", none, 23, "Die markierte TAN-Liste löschen",
              [this] { FView->TanList()->DeleteTanList(); });
    AddAction("acGetNextTan", tan, "Nächste &TAN...", ctrl(Qt::Key_T), 28,
              "Die nächste noch nicht verbrauchte TAN anzeigen und ggf. verbrauchen",
              [this] { FView->TanList()->GetNextTan(); });
    AddAction("acNewTan", tan, "N&eue TAN...", none, 25, "Eine neue TAN eingeben",
              [this] { FView->TanList()->NewTan(); });
    AddAction("acEditTan", tan, "TAN be&arbeiten...", none, 27, "Die markierte TAN bearbeiten",
              [this] { FView->TanList()->EditTan(); });
    AddAction("acDeleteTan", tan, "TAN l&öschen", none, 26, "Die markierte TAN löschen",
              [this] { FView->TanList()->DeleteTan(); });
    AddAction("acAppendTans", tan, "TAN-Block er&fassen", none, 29, "Einen Block mit neuen TANs erfassen",
              [this] { FView->TanList()->AppendTans(); });

    AddAction("acViewKeys", view, "&Schlüssel", QKeySequence(Qt::Key_F5), 17,
              "Startseite der Schlüssel anzeigen", [this] { FView->CategoryTree()->SelectKeysRoot(); });
    AddAction("acViewTanlists", view, "&TAN-Listen", QKeySequence(Qt::Key_F6), 18,
              "Startseite der TAN-Listen anzeigen", [this] { FView->CategoryTree()->SelectTanListsRoot(); });
    AddAction("acViewTaskBar", view, "Taskle&iste", QKeySequence(Qt::Key_F7), 36,
              "Taskleiste anzeigen bzw. verstecken", [this] { ToggleTaskbar(); });
    // For a checkable action, Qt flips the checked state before emitting triggered. The handler
    // therefore reads the state the user just chose.
    AddAction("acViewCategories", view, "&Kategorien", QKeySequence(Qt::Key_F9), -1,
              "Kategorienleiste anzeigen bzw. verbergen",
              [this] { ShowCategories(Action("acViewCategories")->isChecked()); });
    AddAction("acViewRemarks", view, "&Anmerkungen", none, -1,
              "Anmerkungen zu einem Eintrag anzeigen bzw. verbergen",
              [this] { ShowRemarks(Action("acViewRemarks")->isChecked()); });
    AddAction("acViewFilterBar", view, "Schlüssellisten-&Filter", ctrl(Qt::Key_F), -1,
              "Filtereingabe zum Einschränken der angezeigten Schlüssel ein- bzw. ausblenden",
              [this] { FView->KeyList()->FilterBar()->setVisible(Action("acViewFilterBar")->isChecked()); });
    AddAction("acViewTanListInfos", view, "TA&N-Listen-Eigenschaften", none, -1,
              "Eigenschaften der TAN-Liste anzeigen",
              [this] { ShowTanInfo(Action("acViewTanListInfos")->isChecked()); });
    AddAction("acViewMenuBar", view, "&Menüzeile", ctrl(Qt::Key_M), -1, "Menüzeilen anzeigen bzw. verbergen",
              [this] { tbMainMenu->setVisible(Action("acViewMenuBar")->isChecked()); });
    AddAction("acViewIconBar", view, "&Symbolleiste", ctrl(Qt::Key_I), -1,
              "Symbolleiste anzeigen bzw. verbergen",
              [this] { tbStandard->setVisible(Action("acViewIconBar")->isChecked()); });
    AddAction("acViewStatusBar", view, "Status&zeile", none, -1, "Statuszeile anzeigen bzw. ausblenden",
              [this] { ShowStatusBar(Action("acViewStatusBar")->isChecked()); });
    // Toggles from the document's own read-only state rather than from the check mark. The mark
    // and the document cannot drift apart this way.
    AddAction("acReadOnly", view, "Nur &Lesen", none, -1, "Die aktuelle Datei im Nur-Lese-Modus anzeigen",
              [this] { SetReadOnly(!IsReadOnly()); });
    AddAction("acSettings", view, "&Einstellungen...", none, -1, "Programmeinstellungen",
              [this] { EditSettings(); });
    // These are made checkable after creation but before anything can trigger them. Their handlers
    // rely on isChecked returning the new state.
    for (const char* name : {"acViewCategories", "acViewRemarks", "acViewFilterBar", "acViewTanListInfos",
                             "acViewMenuBar", "acViewIconBar", "acViewStatusBar", "acReadOnly"})
        Action(QLatin1String(name))->setCheckable(true);

    // The manual opens for the widget that has the keyboard focus, or for the window when no
    // widget has it.
    AddAction("acHelpManual", help, "&Handbuch", QKeySequence(Qt::Key_F1), -1, "Das Handbuch anzeigen",
              [this] { ShowManual(QApplication::focusWidget() ? QApplication::focusWidget() : this); });
    // The homepage constant is Latin-1 text. The '&' placed before it puts the menu accelerator on
    // the first letter of the site's name.
    QString site = QString::fromLatin1(kMakerHomepage);
    AddAction("acHelpHomepage", help, u'&' + site + QStringLiteral("-Homepage..."), none, 7,
              "Die Homepage aufrufen", [this] { piTresoria->OpenHomepage(); });
    AddAction("acHelpCheckUpdates", help, "Nach Programm&updates suchen...", none, 8,
              "Prüfen ob eine neue Version verfügbar ist", [this] { piTresoria->OpenVersionCheck(); });
    AddAction("acHelpAbout", help, "&Info...", none, 6, "Programminformationen anzeigen",
              [this] { piTresoria->ShowAboutDialog(); });
}

// The menu bar is placed inside the tool bar tbMainMenu, so it can be hidden, docked and moved
// like the other bars. A name starting with '|' adds a separator. The native menu bar is turned
// off so the bar stays an ordinary widget inside that tool bar.
void TwMain::BuildMenus() {
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (name[0] == '|')
                menu->addSeparator();
            else
                menu->addAction(Action(QLatin1String(name)));
        }
    };
    auto* menuBar = new QMenuBar();
    menuBar->setNativeMenuBar(false);

    FFileMenu = menuBar->addMenu(QStringLiteral("&Datei"));
    FFileMenu->setObjectName(QStringLiteral("miFile"));
    add(FFileMenu, {"acNewFile", "acOpenFile", "acSaveFile", "acSaveFileAs", "acCloseFile"});
    // Both ways of moving keys in and out, each in its own submenu: the key
    // file's own command first, then the one for other password managers.
    QMenu* exports = FFileMenu->addMenu(QStringLiteral("E&xportieren"));
    exports->setObjectName(QStringLiteral("miExport"));
    add(exports, {"acExportFile", "acExportCsv"});
    QMenu* imports = FFileMenu->addMenu(QStringLiteral("&Importieren"));
    imports->setObjectName(QStringLiteral("miImport"));
    add(imports, {"acImportFile", "acImportOther"});
    add(FFileMenu, {"|", "acMasterpassword"});
    // This separator is the anchor for the recent files. RebuildRecentMenus inserts their items
    // just before it, which places them between acMasterpassword and acExitApplication.
    FRecentSeparator = FFileMenu->addSeparator();
    FFileMenu->addAction(Action("acExitApplication"));

    QMenu* edit = menuBar->addMenu(QStringLiteral("&Bearbeiten"));
    edit->setObjectName(QStringLiteral("miEdit"));
    add(edit, {"acUndo", "acRedo"});

    QMenu* keys = menuBar->addMenu(QStringLiteral("&Schlüssel"));
    add(keys, {"acNewKey", "acEditKey", "acDeleteKey", "acPrintKey", "|", "acCopyUser", "acCopyPassword",
               "acCopyReference", "acCopyOtpCode", "acGoto", "|", "acCheckPasswords", "|"});
    // The sort submenu follows the trailing separator of the key menu. It shows the same checkable
    // commands that BuildActions created in the loop.
    QMenu* sort = keys->addMenu(QStringLiteral("&Sortieren"));
    add(sort, {"acSortDescription", "acSortLogin", "acSortPassword", "acSortURL", "acSortCreation",
               "acSortExpiration"});

    QMenu* categories = menuBar->addMenu(QStringLiteral("&Kategorie"));
    add(categories, {"acNewCategory", "acEditCategory", "acDeleteCategory"});

    QMenu* tans = menuBar->addMenu(QStringLiteral("&TAN-Liste"));
    add(tans, {"acNewTanList", "acEditTanList", "acDeleteTanList", "|", "acGetNextTan", "|", "acNewTan",
               "acEditTan", "acDeleteTan", "|", "acAppendTans"});

    QMenu* view = menuBar->addMenu(QStringLiteral("&Ansicht"));
    add(view, {"acViewKeys", "acViewTanlists", "acViewTaskBar", "|", "acViewCategories", "acViewRemarks",
               "acViewFilterBar", "acViewTanListInfos"});
    QMenu* bars = view->addMenu(QStringLiteral("S&ymbolleisten"));
    add(bars, {"acViewMenuBar", "acViewIconBar", "acViewStatusBar"});
    add(view, {"|", "acReadOnly", "|"});
    // The theme submenu must exist before BuildThemeMenu fills it. Creating it here also puts it
    // just before acSettings in the View menu.
    FThemeMenu = view->addMenu(QStringLiteral("&Thema"));
    FThemeMenu->setObjectName(QStringLiteral("miTheme"));
    add(view, {"acSettings"});
    BuildThemeMenu();

    QMenu* helpMenu = menuBar->addMenu(QStringLiteral("&Hilfe"));
    add(helpMenu, {"acHelpManual", "|", "acHelpHomepage", "acHelpCheckUpdates", "acHelpAbout"});

    // The break after this bar makes the standard tool bar start on a new row below the menu.
    tbMainMenu = new QToolBar(QStringLiteral("Menü"), this);
    tbMainMenu->setObjectName(QStringLiteral("tbMainMenu"));
    tbMainMenu->addWidget(menuBar);
    tbMainMenu->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, tbMainMenu);
    addToolBarBreak(Qt::TopToolBarArea);
    // Keeps acViewMenuBar's check mark in step when the bar is hidden some other way than by the
    // command. isHidden tracks the bar's own hidden state, even while the window itself is not
    // shown.
    connect(tbMainMenu, &QToolBar::visibilityChanged, this,
            [this] { Action("acViewMenuBar")->setChecked(!tbMainMenu->isHidden()); });
}

// Must run after BuildMenus, because RebuildRecentMenus below needs FFileMenu and
// FRecentSeparator. It also reads the key list's filter bar, so FView must already exist.
void TwMain::BuildBars() {
    tbStandard = new QToolBar(QStringLiteral("Standard"), this);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    tbStandard->setAllowedAreas(Qt::AllToolBarAreas);
    tbStandard->setIconSize(QSize(16, 16));
    tbStandard->addAction(Action("acNewFile"));
    // Clicking the main part of the open button runs acOpenFile, while its arrow opens this
    // drop-down list of recent files.
    FRecentDropDown = new QMenu(this);
    FRecentDropDown->setObjectName(QStringLiteral("tiOpenFileDropDown"));
    tiOpenFile = new QToolButton(tbStandard);
    tiOpenFile->setObjectName(QStringLiteral("tiOpenFile"));
    tiOpenFile->setDefaultAction(Action("acOpenFile"));
    tiOpenFile->setPopupMode(QToolButton::MenuButtonPopup);
    tiOpenFile->setMenu(FRecentDropDown);
    tiOpenFile->setAutoRaise(true);
    tbStandard->addWidget(tiOpenFile);
    for (const char* name : {"acSaveFile",       "|",      "acViewKeys",    "acViewTanlists",
                             "acViewTaskBar",    "|",      "acNewKey",      "acEditKey",
                             "acDeleteKey",      "acGoto", "acCopyUser",    "acCopyPassword",
                             "acCopyReference",  "acCopyOtpCode", "|", "acNewCategory", "acEditCategory",
                             "acDeleteCategory", "|",      "acNewTanList",  "acEditTanList",
                             "acDeleteTanList",  "|",      "acNewTan",      "acEditTan",
                             "acDeleteTan",      "|",      "acAppendTans",  "acGetNextTan"}) {
        if (name[0] == '|')
            tbStandard->addSeparator();
        else
            tbStandard->addAction(Action(QLatin1String(name)));
    }
    addToolBar(Qt::TopToolBarArea, tbStandard);
    connect(tbStandard, &QToolBar::visibilityChanged, this,
            [this] { Action("acViewIconBar")->setChecked(!tbStandard->isHidden()); });

    // The filter bar belongs to the key list. Its visibility is mirrored into acViewFilterBar's
    // check mark the same way as for the other bars.
    QToolBar* filterBar = FView->KeyList()->FilterBar();
    connect(filterBar, &QToolBar::visibilityChanged, this,
            [this, filterBar] { Action("acViewFilterBar")->setChecked(!filterBar->isHidden()); });
    // Fills both recent-file lists for the first time. The drop-down menu was created just above
    // for this.
    RebuildRecentMenus();
}

// The three context menus reuse the same QAction objects as the menus and bars. Their enabled
// states therefore follow UpdateActions without any extra work.
void TwMain::BuildPopups() {
    auto build = [this](const char* objectName, std::initializer_list<const char*> names) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QLatin1String(objectName));
        for (const char* name : names) {
            if (name[0] == '|')
                menu->addSeparator();
            else
                menu->addAction(Action(QLatin1String(name)));
        }
        return menu;
    };
    pmItem = build("pmItem", {"acEditKey", "acGoto", "acCopyUser", "acCopyPassword", "acCopyOtpCode", "|",
                              "acNewKey", "acDeleteKey"});
    pmCategories =
        build("pmCategories", {"acNewCategory", "acEditCategory", "acDeleteCategory", "|", "acNewTanList",
                               "acEditTanList", "acDeleteTanList", "|", "acGetNextTan", "|", "acAppendTans"});
    pmTans = build("pmTans", {"acNewTan", "acEditTan", "acDeleteTan", "|", "acAppendTans"});

    // A missing view is skipped, and then that pane gets no context menu. The connection's context
    // object is the menu, so it ends if the menu is destroyed.
    auto attach = [](QWidget* view, QMenu* menu) {
        if (!view)
            return;
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area, customContextMenuRequested reports the position in viewport
        // coordinates. The position is therefore mapped from the viewport, not from the view's
        // frame.
        QObject::connect(view, &QWidget::customContextMenuRequested, menu, [view, menu](const QPoint& pos) {
            QWidget* origin = view;
            if (auto* itemView = qobject_cast<QAbstractScrollArea*>(view))
                origin = itemView->viewport();
            menu->popup(origin->mapToGlobal(pos));
        });
    };
    // The key list's inner view is found by the object name "stKeys" among its children. If it is
    // not found, attach gets nullptr and does nothing.
    attach(FView->KeyList()->findChild<QWidget*>(QStringLiteral("stKeys")), pmItem);
    attach(FView->CategoryTree(), pmCategories);
    attach(FView->TanList()->View(), pmTans);
}

// Deletes the File-menu items of the last build, including their trailing separator, and clears
// the drop-down. It then adds one item per recent file to each list, in list order. Each item
// captures its index i, so it opens whatever file is at that place when triggered.
void TwMain::RebuildRecentMenus() {
    for (QAction* item : FRecentItems)
        delete item;
    FRecentItems.clear();
    // QMenu::clear deletes the actions that addAction(text) created and that the drop-down owns.
    FRecentDropDown->clear();
    const QStringList& files = FRecentFiles.Items();
    for (int i = 0; i < files.size(); ++i) {
        const QString caption = TRecentFiles::MenuCaption(i, files.at(i));
        // The File-menu item is owned by FFileMenu but is deleted explicitly at the next rebuild
        // through FRecentItems.
        auto* item = new QAction(caption, FFileMenu);
        item->setObjectName(QStringLiteral("mruFileList%1").arg(i));
        // Opening rebuilds these menus: run it after the item has finished.
        connect(
            item, &QAction::triggered, this, [this, i] { OpenRecentFile(i); }, Qt::QueuedConnection);
        FFileMenu->insertAction(FRecentSeparator, item);
        FRecentItems.append(item);
        QAction* dropItem = FRecentDropDown->addAction(caption);
        connect(
            dropItem, &QAction::triggered, this, [this, i] { OpenRecentFile(i); }, Qt::QueuedConnection);
    }
    // An extra separator follows the items only when there are files. With an empty list, nothing
    // is inserted before FRecentSeparator.
    if (!files.isEmpty()) {
        auto* separator = new QAction(FFileMenu);
        separator->setSeparator(true);
        FFileMenu->insertAction(FRecentSeparator, separator);
        FRecentItems.append(separator);
    }
}

// Unknown names are ignored. A command still in FUnavailable stays disabled whatever enabled says.
void TwMain::SetActionEnabled(const char* name, bool enabled) {
    const QString key = QLatin1String(name);
    if (QAction* action = Action(key))
        action->setEnabled(enabled && !FUnavailable.contains(key));
}

// Checks exactly the sort commands whose column equals the key list's current sort column. If none
// matches, none is checked.
void TwMain::UpdateSortChecks() {
    const int column = FView->KeyList()->SortColumn();
    for (const TSortCommand& command : kSortCommands)
        Action(QLatin1String(command.Name))->setChecked(column == command.Column);
}

// Recomputes the enabled state of the commands from three things: whether a document is open,
// whether it is read-only, and which kind of node and key the view has selected. For example, with
// a read-only document open, mayEdit is false, so Save and every editing command are off. Save As,
// Export, Close and the view commands stay on. Sort checks and undo and redo are refreshed at the
// end, so each call keeps them current as well.
void TwMain::UpdateActions() {
    const bool open = IsFileOpen();
    const bool readOnly = IsReadOnly();
    const bool mayEdit = open && !readOnly;
    // Asking for the selection focuses the first node of an unfocused tree
    // or list, so ask only while a document is open.
    const TNodeKind kind = open ? FView->SelectedNodeKind() : nkNone;
    const bool onCategory = kind == nkCategory;
    const bool onTanList = kind == nkTanList;
    // Through the short-circuit, SelectedKeyIndex is asked only while a document is open, like the
    // node kind above.
    const bool keySelected = open && FView->SelectedKeyIndex() >= 0;
    const bool hasTans = FView->HasTans();
    const bool modified = Keys().Modified();
    const bool hasTanLists = Keys().TanLists().Count() > 0;

    // Saving needs a writable, modified document. An open but unchanged file leaves Save disabled.
    SetActionEnabled("acSaveFile", mayEdit && modified);
    // A read-only document can still be saved as a copy under another name.
    SetActionEnabled("acSaveFileAs", open);
    for (const char* name : {"acMasterpassword", "acNewCategory", "acNewTanList"})
        SetActionEnabled(name, mayEdit);
    SetActionEnabled("acNewKey", mayEdit && onCategory);
    // Key commands need a selected key while a category node is selected. For example, a selected
    // key while a TAN list node is shown leaves onCategory false, so they are disabled.
    for (const char* name :
         {"acEditKey", "acDeleteKey", "acPrintKey", "acCopyUser", "acCopyPassword", "acCopyReference"})
        SetActionEnabled(name, mayEdit && keySelected && onCategory);
    // The one-time code additionally needs the selected key to carry one.
    SetActionEnabled("acCopyOtpCode", mayEdit && keySelected && onCategory && FView->SelectedKeyHasOtp());
    SetActionEnabled("acGoto", mayEdit && keySelected);
    for (const char* name : {"acEditCategory", "acDeleteCategory"})
        SetActionEnabled(name, mayEdit && onCategory);
    for (const char* name : {"acEditTanList", "acDeleteTanList", "acNewTan", "acAppendTans"})
        SetActionEnabled(name, mayEdit && onTanList);
    for (const char* name : {"acEditTan", "acDeleteTan"})
        SetActionEnabled(name, mayEdit && onTanList && hasTans);
    // The next TAN only needs the document to hold at least one TAN list, whatever node is
    // selected.
    SetActionEnabled("acGetNextTan", mayEdit && hasTanLists);
    SetActionEnabled("acExportCsv", open);
    // Importing without an open document starts a new one first.
    SetActionEnabled("acImportOther", !readOnly);
    for (const char* name : {"acExportFile", "acImportFile", "acCloseFile", "acViewKeys", "acViewTanlists",
                             "acViewTaskBar", "acCheckPasswords"})
        SetActionEnabled(name, open);
    for (const char* name : {"acViewFilterBar", "acViewRemarks"})
        SetActionEnabled(name, open && onCategory);
    SetActionEnabled("acViewTanListInfos", open && onTanList);

    // These commands are enabled in every document state. Only a command still waiting for a
    // handler stays disabled.
    for (const char* name :
         {"acNewFile",         "acOpenFile",      "acExitApplication", "acSettings",         "acReadOnly",
          "acSortDescription", "acSortLogin",     "acSortPassword",    "acSortURL",          "acSortCreation",
          "acSortExpiration",  "acFilterKeyList", "acFilterKeyClear",  "acViewCategories",   "acViewMenuBar",
          "acViewIconBar",     "acViewStatusBar", "acHelpHomepage",    "acHelpCheckUpdates", "acHelpAbout",
          "acHelpManual"})
        SetActionEnabled(name, true);
    // Sort checks and undo and redo are refreshed last, after the enabled states.
    UpdateSortChecks();
    UpdateHistoryActions();
}
