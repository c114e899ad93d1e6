#include "tr_main.h"

#include "tl_about.h"
#include "tl_fodlg.h"
#include "tl_ini.h"
#include "tr_app.h"
#include "tr_cattree.h"
#include "tr_codepage.h"
#include "tr_filetype.h"
#include "tr_htmlview.h"
#include "tr_images.h"
#include "tr_keylist.h"
#include "tr_pages.h"
#include "tr_panels.h"
#include "tr_tanlist.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString ProgramPath() {
    return QCoreApplication::applicationFilePath();
}

} // namespace

TwMain::TwMain(const TOptions& options, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("wMain"));
    setWindowTitle(QStringLiteral("Tresoria"));
    setWindowIcon(ProgramIcon());
    resize(657, 541);

    piTresoria = new TTvProjectInfo(this);
    piTresoria->setObjectName(QStringLiteral("piTresoria"));
    piTresoria->SetProjectName(QStringLiteral("Tresoria"));
    piTresoria->ProjectIdent = QStringLiteral("tresafe");
    piTresoria->AboutDialogStyle = adVersion3;
    piTresoria->UseVersionInfo = true;
    piTresoria->ProjectIcon = ProgramIcon().pixmap(64, 64);
    piTresoria->Loaded();

    dOpen = new TtvOpenDialog(this);
    dOpen->DefaultExt = QStringLiteral("trl");
    dOpen->Filter = QStringLiteral("Passwortlisten (*.trl)|*.trl;*.key");
    dOpen->Options = ofFileMustExist | ofPathMustExist;
    dSave = new TtvSaveDialog(this);
    dSave->Title = QStringLiteral("Datei speichern");
    dSave->DefaultExt = QStringLiteral("trl");
    dSave->Filter = QStringLiteral("Passwortlisten (*.trl)|*.trl|Clavio 1.04 Listen (*.key)|*.key|"
                                   "Unverschlüsselte Textdateien (*.txt)|*.txt");
    dSave->Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist;
    dExport = new TtvSaveDialog(this);
    dExport->Title = QStringLiteral("Datei speichern");
    dExport->DefaultExt = QStringLiteral("txt");
    dExport->Filter = QStringLiteral("Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*");
    dExport->Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist;

    if (options.Clock)
        FInactivity.SetClock(options.Clock);
    connect(&FInactivity, &TInactivityTimer::Ticked, this, &TwMain::InactivityTick);

    // The command table first (the panes take the commands' pictures when
    // they are built), then the controls, the document and the settings.
    BuildActions();
    BuildLayout();
    BuildMenus();
    BuildBars();
    BuildPopups();
    SetHeaderCaption(piTresoria->ProjectName());

    FKeys.OnChange = [this](TSecretList&) { CollectionChanged(); };
    UpdateActions();

    FProgramSettings = options.ProgramSettingsFile.isEmpty()
                           ? std::make_unique<TtvIniFile>(false)
                           : std::make_unique<TtvIniFile>(options.ProgramSettingsFile, TtvIniFileOptions(0));
    FUserSettings = options.UserSettingsFile.isEmpty()
                        ? std::make_unique<TtvIniFile>(true)
                        : std::make_unique<TtvIniFile>(options.UserSettingsFile, TtvIniFileOptions(0));
    LoadWindowSettings();

    ReadSettings();
    ResetInactivity();
    ShowStartPage();
    ShowInfoPage(0);
    // Global shortcut keys are registered by their own unit once it exists.

    qApp->installEventFilter(this);
    FSettingsLoaded = true;
}

TwMain::~TwMain() {
    qApp->removeEventFilter(this);
    if (FSettingsLoaded)
        SaveWindowSettings();
    ClearClipboardSecret();
    ReleaseLock();
    // The panes look at the collection while they go; let them go first.
    FKeys.OnChange = nullptr;
    delete centralWidget();
}

void TwMain::BuildLayout() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ohMain = new TOuterHeader(central);
    ohMain->setObjectName(QStringLiteral("ohMain"));
    column->addWidget(ohMain);

    spMain = new QSplitter(Qt::Horizontal, central);
    spMain->setObjectName(QStringLiteral("spMain"));
    spMain->setHandleWidth(3);
    spMain->setOpaqueResize(true);
    spMain->setChildrenCollapsible(false);
    column->addWidget(spMain, 1);

    spCategories = new QWidget(spMain);
    spCategories->setObjectName(QStringLiteral("spCategories"));
    spCategories->setMinimumWidth(30);
    auto* catLayout = new QVBoxLayout(spCategories);
    catLayout->setContentsMargins(0, 0, 0, 0);
    hpCategories = new THeaderPanel(QStringLiteral("Kategorien"), spCategories);
    hpCategories->setObjectName(QStringLiteral("hpCategories"));
    catLayout->addWidget(hpCategories);
    stCategories = new TCategoryTree(*this, hpCategories);
    stCategories->setObjectName(QStringLiteral("stCategories"));
    hpCategories->SetContent(stCategories);
    connect(hpCategories, &THeaderPanel::RightButtonClicked, this, &TwMain::ToggleCategoriesDocked);
    ohMain->SetDropDownPane(hpCategories, spCategories);
    connect(ohMain, &TOuterHeader::CaptionButtonClicked, this,
            [this] { ShowCategories(!ohMain->IsDroppedDown()); });

    spInfoArea = new QWidget(spMain);
    spInfoArea->setObjectName(QStringLiteral("spInfoArea"));
    spInfoArea->setMinimumWidth(30);
    auto* infoLayout = new QVBoxLayout(spInfoArea);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    nbInfoArea = new QStackedWidget(spInfoArea);
    nbInfoArea->setObjectName(QStringLiteral("nbInfoArea"));
    infoLayout->addWidget(nbInfoArea);
    spMain->setStretchFactor(0, 0);
    spMain->setStretchFactor(1, 1);
    // Only the user moves the splitters; window resizes go to the other side.
    connect(spMain, &QSplitter::splitterMoved, this, [this] { FCatWidth = spMain->sizes().value(0); });

    // Page 0 "Schlüssel": the start pages.
    hvKeys = new THtmlView(nbInfoArea);
    hvKeys->setObjectName(QStringLiteral("hvKeys"));
    hvKeys->setAccessibleName(QStringLiteral("Schlüssel"));
    nbInfoArea->addWidget(hvKeys);
    FStartPages = new TStartPages(*this, *hvKeys, this);

    // Page 1 "Schlüsselliste": the key list with its filter bar and preview.
    FKeyList = new TKeyListPane(*this, nbInfoArea);
    FKeyList->setAccessibleName(QStringLiteral("Schlüsselliste"));
    nbInfoArea->addWidget(FKeyList);

    // Page 2 "TANListe": the TAN list and its properties.
    FTanList = new TTanListPane(*this, nbInfoArea);
    nbInfoArea->addWidget(FTanList);

    setCentralWidget(central);

    statusBar()->setObjectName(QStringLiteral("sbStatus"));
    const int widths[4] = {100, 80, 110, 50};
    for (int i = 0; i < 4; ++i) {
        FStatusPanels[i] = new QLabel(statusBar());
        FStatusPanels[i]->setObjectName(QStringLiteral("sbStatusPanel%1").arg(i));
        FStatusPanels[i]->setFixedWidth(widths[i]);
        FStatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(FStatusPanels[i]);
    }
    FStatusPanels[1]->setAlignment(Qt::AlignCenter);
}

bool TwMain::IsFileOpen() const {
    return !FFileName.isEmpty() || !FKeys.MasterPassword().empty();
}

QAction* TwMain::Action(const QString& name) const {
    return FActions.value(name);
}

void TwMain::CollectionChanged() {
    // Loading a big file reports every key; the window is brought up to date
    // once, when control returns to the event loop.
    if (FRefreshPending)
        return;
    FRefreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRefreshPending = false;
            UpdateStatus();
            UpdateActions();
        },
        Qt::QueuedConnection);
}

void TwMain::UpdateStatus() {
    FStatusPanels[0]->setText(QStringLiteral("%1 Einträge").arg(FKeys.Count()));
    if (FReadOnly)
        FStatusPanels[1]->setText(QStringLiteral("Nur lesen"));
    else if (FKeys.Modified())
        FStatusPanels[1]->setText(QStringLiteral("Geändert"));
    else
        FStatusPanels[1]->clear();
}

QString TwMain::StatusText(int panel) const {
    return panel >= 0 && panel < 4 ? FStatusPanels[panel]->text() : QString();
}

void TwMain::ReadSettings() {
    FDoubleClickAction =
        FUserSettings->ReadInteger(QStringLiteral("Options"), QStringLiteral("DoubleClickAction"), 0);
    FCloseInactiveFiles =
        FProgramSettings->ReadInteger(QStringLiteral("Security"), QStringLiteral("CloseInactiveFiles"), 0);
    FSaveInactiveFiles =
        FProgramSettings->ReadBool(QStringLiteral("Security"), QStringLiteral("SaveInactiveFiles"), false);
    FInactivity.SetTimeoutMinutes(FCloseInactiveFiles);
    if (FCloseInactiveFiles == 0)
        FStatusPanels[2]->clear();
    FBackupFiles =
        FProgramSettings->ReadBool(QStringLiteral("Options"), QStringLiteral("BackupFiles"), false);
    FNetworkLock =
        FProgramSettings->ReadBool(QStringLiteral("Options"), QStringLiteral("NetworkLock"), false);
}

void TwMain::SetFileName(const QString& name) {
    FFileName = name.isEmpty() ? QString() : QFileInfo(name).absoluteFilePath();
    const QString title = QStringLiteral("Tresoria");
    setWindowTitle(FFileName.isEmpty() ? title
                                       : title + QStringLiteral(" - ") + QFileInfo(FFileName).fileName());
}

void TwMain::RegisterFileType() {
    ::RegisterFileType(ProgramPath(), 0);
}

void TwMain::ResetInactivity() {
    FInactivity.Reset();
}

void TwMain::SetHeaderCaption(const QString& caption) {
    ohMain->SetCaption(caption);
}

QString TwMain::HeaderCaption() const {
    return ohMain->Caption();
}

void TwMain::ShowInfoPage(int page) {
    if (page >= 0 && page < nbInfoArea->count())
        nbInfoArea->setCurrentIndex(page);
}

int TwMain::InfoPage() const {
    return nbInfoArea->currentIndex();
}

void TwMain::ShowStartPage() {
    FStartPages->ShowStartPage();
}

void TwMain::ShowCategory(int category) {
    stCategories->ShowCategory(category);
}

void TwMain::ShowTanList(int index) {
    stCategories->ShowTanList(index);
}

void TwMain::ShowKeys(int category) {
    FKeyList->ShowKeys(category);
}

int TwMain::CurrentCategory() const {
    return FKeyList->CurrentCategory();
}

int TwMain::SelectedNodeKind() {
    return stCategories->SelectedNodeKind();
}

int TwMain::FocusedNodeKind() {
    return stCategories->FocusedNodeKind();
}

int TwMain::SelectedNodeNumber() {
    return stCategories->SelectedNodeNumber();
}

int TwMain::SelectedKeyIndex() {
    return FKeyList->SelectedKeyIndex();
}

void TwMain::ClearKeyFilterText() {
    FKeyList->ClearFilterText();
}

QString TwMain::ProgramVersion() const {
    return piTresoria->VersionString();
}

void TwMain::PrintKeyPage(int keyIndex, QPrinter& printer) {
    if (keyIndex < 0 || keyIndex >= FKeys.Count())
        return;
    FStartPages->PrintKey(*FKeys.Items(keyIndex), printer);
}

void TwMain::FillTanList(int index) {
    FTanList->FillTanList(index);
}

void TwMain::AddTanListNode(int index) {
    stCategories->AddTanListNode(index);
}

void TwMain::BuildCategoryTree() {
    stCategories->BuildCategoryTree();
}

void TwMain::SelectTanListsRoot() {
    stCategories->SelectTanListsRoot();
}

void TwMain::RefreshCategoryTree() {
    stCategories->RefreshTexts();
}

void TwMain::CopySecret(const QString& text) {
    FKeyList->ClipboardSecret().Copy(text);
}

QString TwMain::CurrencySymbol() const {
    return FUserSettings->ReadString(QStringLiteral("Options"), QStringLiteral("CurrencySymbol"),
                                     QLocale::system().currencySymbol());
}

void TwMain::ClearClipboardSecret() {
    FKeyList->ClearClipboardSecret();
}

void TwMain::closeEvent(QCloseEvent* event) {
    // A failed save must keep the window (and the changes) open.
    bool mayClose = false;
    RunReported([&] { mayClose = QuerySave(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

bool TwMain::eventFilter(QObject* watched, QEvent* event) {
    // Every key press the application looks at for shortcuts counts as activity.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        ResetInactivity();
    return QMainWindow::eventFilter(watched, event);
}

void TwMain::OpenFromCommandLine(const QStringList& arguments) {
    if (arguments.isEmpty())
        return;
    const QString password = arguments.size() >= 2 ? arguments.at(1) : QString();
    if (!OpenFile(arguments.at(0), password))
        OpenFileDialog();
}
