#include "tr_main.h"

#include "tr_busy.h"

#include "tl_about.h"
#include "tl_ctrls.h"
#include "tl_fodlg.h"
#include "tl_ini.h"
#include "tl_msgbx.h"
#include "tr_app.h"
#include "tr_clipboard.h"
#include "tr_codepage.h"
#include "tr_document.h"
#include "tr_docview.h"
#include "tr_filetype.h"
#include "tr_hotkeyservice.h"
#include "tr_dlgsettings.h"
#include "tr_healthreport.h"
#include "tr_images.h"
#include "tr_main_sync.h"
#include "tr_manual.h"
#include "tr_meter.h"
#include "tr_panels.h"
#include "tr_settings.h"
#include "tr_strings.h"
#include "tr_taskbar.h"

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
// The file format in the status bar.
constexpr const char* kStatusSealed = "versiegelt";
constexpr const char* kStatusClassic = "älteres Format, nicht geschützt";
} // namespace

namespace {

QString ProgramPath() {
    return QCoreApplication::applicationFilePath();
}

} // namespace

TwMain::TwMain(const TOptions& options, QWidget* parent)
    : QMainWindow(parent), FDocument(std::make_unique<TwDocument>()) {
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

    connect(FDocument.get(), &TwDocument::changed, this, &TwMain::CollectionChanged);
    // The key derivation of a sealed file takes up to seconds: not on the window's thread.
    FDocument->SetLoadRunner([this](const std::function<TLoadResult()>& load) {
        return static_cast<TLoadResult>(RunBusyInt(this, QStringLiteral("Das Masterpasswort wird geprüft …"),
                                                   [&load] { return static_cast<int>(load()); }));
    });
    connect(FDocument.get(), &TwDocument::opened, this, &TwMain::DocumentStateChanged);
    connect(FDocument.get(), &TwDocument::closed, this, &TwMain::DocumentStateChanged);
    connect(FDocument.get(), &TwDocument::fileNameChanged, this, &TwMain::FileNameChanged);
    connect(FDocument.get(), &TwDocument::lockLost, this, [] {
        ShowMessageBox(LoadStr(kStrLockLostHead), LoadStr(kStrLockLostText), mkWarning, mbOK);
    });
    // Changes of the file from elsewhere and the conflict copies of synced folders.
    new TDiskSync(*this, *FView, *this);
    connect(FDocument.get(), &TwDocument::readOnlyChanged, this, [this](bool readOnly) {
        Action(QStringLiteral("acReadOnly"))->setChecked(readOnly);
        UpdateStatus();
        UpdateActions();
    });
    BuildHistory();
    UpdateActions();

    // An installed program cannot write beside itself: its settings then move
    // to the user's folder, and what an old file beside it held still counts.
    const QString defaults =
        options.DefaultSettingsFile.isEmpty() ? SystemDefaultsFile() : options.DefaultSettingsFile;
    if (options.ProgramSettingsFile.isEmpty()) {
        const QString path = ProgramSettingsPath();
        FProgramSettings = std::make_unique<TSettingsFile>(
            path, TtvIniFileOptions(0), QStringList{TtvIniFile::ProgramIniName(), defaults});
    } else {
        FProgramSettings =
            std::make_unique<TSettingsFile>(options.ProgramSettingsFile, TtvIniFileOptions(0), QStringList{defaults});
    }
    FUserSettings = options.UserSettingsFile.isEmpty()
                        ? std::make_unique<TSettingsFile>(QString(), ioProgramName | ioPerUserFolder,
                                                          QStringList{defaults})
                        : std::make_unique<TSettingsFile>(options.UserSettingsFile, TtvIniFileOptions(0),
                                                          QStringList{defaults});
    SetDialogSettings(FUserSettings.get());
    InstallPasswordPromptMeter();
    InstallManualKey();
    LoadWindowSettings();

    ReadSettings();
    ResetInactivity();
    FView->ShowStartPage();
    FView->ShowInfoPage(ipStartPage);
    FHotKeys = THotKeyService::Create(
        {[this](const QString& key) { return FUserSettings->ReadString(kSectionOptions, key, QString()); },
         [this](const QString& key, const QString& value) {
             FUserSettings->WriteString(kSectionOptions, key, value);
         }});
    connect(FHotKeys.get(), &THotKeyService::Activated, this, &TwMain::HotKeyPressed);
    TClipboardSecret& clipboard = FView->Clipboard();
    connect(&clipboard, &TClipboardSecret::TextRead, FHotKeys.get(), &THotKeyService::ClipboardTextRead);
    connect(&clipboard, &TClipboardSecret::CountdownChanged, this, &TwMain::ShowClipboardCountdown);
    RegisterHotKeys();

    qApp->installEventFilter(this);
    FSettingsLoaded = true;
}

TwMain::~TwMain() {
    // The strip has no owner; it watches the document, so it goes first.
    delete FTaskbar;
    qApp->removeEventFilter(this);
    if (FSettingsLoaded)
        SaveWindowSettings();
    if (DialogSettings() == FUserSettings.get())
        SetDialogSettings(nullptr);
    UnregisterHotKeys();
    ClearClipboardSecret();
    // The panes look at the collection while they go; let them go first.
    FDocument->disconnect(this);
    delete centralWidget();
    FView = nullptr;
}

void TwMain::BuildLayout() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ohMain = new TOuterHeader(central);
    ohMain->setObjectName(QStringLiteral("ohMain"));
    column->addWidget(ohMain);

    FView = new TDocumentView(*this, central);
    column->addWidget(FView, 1);
    // The categories pane docks beside the notebook or drops down from the header strip.
    connect(FView->CategoriesPanel(), &THeaderPanel::RightButtonClicked, this,
            &TwMain::ToggleCategoriesDocked);
    ohMain->SetDropDownPane(FView->CategoriesPanel(), FView->CategoriesPane());
    connect(ohMain, &TOuterHeader::CaptionButtonClicked, this,
            [this] { ShowCategories(!ohMain->IsDroppedDown()); });
    // Only the user moves the splitters; window resizes go to the other side.
    connect(FView->Splitter(), &QSplitter::splitterMoved, this,
            [this] { FCatWidth = FView->Splitter()->sizes().value(0); });

    setCentralWidget(central);

    statusBar()->setObjectName(QStringLiteral("sbStatus"));
    for (int i = 0; i < 5; ++i) {
        FStatusPanels[i] = new QLabel(statusBar());
        FStatusPanels[i]->setObjectName(QStringLiteral("sbStatusPanel%1").arg(i));
        FStatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        // The format panel takes what the others leave: its longer text
        // ("älteres Format, nicht geschützt") fits the window's default width.
        statusBar()->addWidget(FStatusPanels[i], i == 4 ? 1 : 0);
    }
    FStatusPanels[1]->setAlignment(Qt::AlignCenter);
    for (int i : {2, 3})
        FStatusPanels[i]->hide();
    SizeStatusPanels();
}

void TwMain::SizeStatusPanels() {
    // Each panel keeps its designed width unless its longest text needs more
    // in the font in effect: the most keys a file holds, the longer state
    // word, the countdowns of the longest timeout (60 minutes) and of the
    // longest clipboard time (3600 seconds). The format panel stretches.
    struct TPanel {
        int Width;
        const char* Longest[2];
    };
    static const TPanel panels[5] = {
        {100, {"65535 Einträge", ""}},         {80, {"Nur lesen", "Geändert"}},
        {110, {"Timeout in 3600 Sek.", ""}},   {50, {"Zwischenablage: 3600 Sek.", ""}},
        {90, {kStatusSealed, kStatusClassic}},
    };
    for (int i = 0; i < 4; ++i) {
        QLabel* panel = FStatusPanels[i];
        const QFontMetrics metrics(panel->font());
        const int frame = panel->frameWidth();
        int width = panels[i].Width;
        for (const char* text : panels[i].Longest)
            width = std::max(width, metrics.horizontalAdvance(QString::fromUtf8(text)) + 2 * frame + 8);
        panel->setFixedWidth(width);
    }
    FStatusPanels[4]->setMinimumWidth(panels[4].Width);
}

void TwMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        if (FStatusPanels[0])
            SizeStatusPanels();
}

TSecretList& TwMain::Keys() {
    return FDocument->Keys();
}

bool TwMain::IsFileOpen() const {
    return FDocument->IsOpen();
}

bool TwMain::IsReadOnly() const {
    return FDocument->IsReadOnly();
}

QString TwMain::FileName() const {
    return FDocument->FileName();
}

int TwMain::LockHandle() const {
    return FDocument->LockHandle();
}

bool TwMain::BackupFiles() const {
    return FDocument->BackupFiles();
}

bool TwMain::NetworkLock() const {
    return FDocument->NetworkLock();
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

void TwMain::DocumentStateChanged() {
    UpdateStatus();
    UpdateActions();
}

void TwMain::UpdateStatus() {
    // Nothing about a file's content before its password is accepted.
    if (!IsFileOpen() || FDocument->IsLoading()) {
        FStatusPanels[0]->clear();
        FStatusPanels[1]->clear();
        FStatusPanels[4]->clear();
        FStatusPanels[4]->setToolTip(QString());
        return;
    }
    // The format of the file on disk; a new document has none yet.
    if (FileName().isEmpty())
        FStatusPanels[4]->clear();
    else
        FStatusPanels[4]->setText(QString::fromUtf8(FDocument->IsClassicOnDisk() ? kStatusClassic : kStatusSealed));
    // Cut in a narrow window, the panel's hint still says it all.
    FStatusPanels[4]->setToolTip(FStatusPanels[4]->text());
    FStatusPanels[0]->setText(QStringLiteral("%1 Einträge").arg(Keys().Count()));
    if (IsReadOnly())
        FStatusPanels[1]->setText(QStringLiteral("Nur lesen"));
    else if (Keys().Modified())
        FStatusPanels[1]->setText(QStringLiteral("Geändert"));
    else
        FStatusPanels[1]->clear();
}

QString TwMain::StatusText(int panel) const {
    return panel >= 0 && panel < 5 ? FStatusPanels[panel]->text() : QString();
}

void TwMain::ReadSettings() {
    FDoubleClickAction = DoubleClickActionFromSetting(
        FUserSettings->ReadInteger(QStringLiteral("Options"), QStringLiteral("DoubleClickAction"), dcEditKey));
    FCloseInactiveFiles =
        FProgramSettings->ReadInteger(QStringLiteral("Security"), QStringLiteral("CloseInactiveFiles"), 0);
    FSaveInactiveFiles =
        FProgramSettings->ReadBool(QStringLiteral("Security"), QStringLiteral("SaveInactiveFiles"), false);
    FInactivity.SetTimeoutMinutes(FCloseInactiveFiles);
    if (FCloseInactiveFiles == 0)
        SetCountdownPanel(2, QString());
    FDocument->SetBackupFiles(
        FProgramSettings->ReadBool(QStringLiteral("Options"), QStringLiteral("BackupFiles"), false));
    FDocument->SetNetworkLock(
        FProgramSettings->ReadBool(QStringLiteral("Options"), QStringLiteral("NetworkLock"), false));
    FSealedFormat = FProgramSettings->ReadBool(kSectionOptions, kKeySealedFormat, kDefaultSealedFormat);
    FDocument->SetSealedFormat(FSealedFormat);
    FView->Clipboard().SetClearSeconds(
        FUserSettings->ReadInteger(kSectionOptions, kKeyClipboardSeconds, kDefaultClipboardSeconds));
}

void TwMain::ShowClipboardCountdown(int seconds) {
    SetCountdownPanel(3, seconds < 0 ? QString() : ClipboardCountdownText(seconds));
    FStatusPanels[3]->setToolTip(
        seconds < 0 ? QString()
                    : QStringLiteral("Die Zwischenablage wird in %1 Sekunden geleert").arg(seconds));
}

void TwMain::SetCountdownPanel(int panel, const QString& text) {
    // A countdown panel shows only while it counts: the file format panel
    // beside them keeps its room at the window's default width.
    FStatusPanels[panel]->setText(text);
    FStatusPanels[panel]->setVisible(!text.isEmpty());
}

void TwMain::SetFileName(const QString& name) {
    FDocument->SetFileName(name);
}

void TwMain::FileNameChanged() {
    const QString title = QStringLiteral("Tresoria");
    const QString name = FileName();
    setWindowTitle(name.isEmpty() ? title : title + QStringLiteral(" - ") + QFileInfo(name).fileName());
}

void TwMain::RegisterFileType() {
    ::RegisterFileType(ProgramPath(), 0);
}

QString TwMain::ProgramFile() const {
    return ProgramPath();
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

int TwMain::InfoPage() const {
    return FView->InfoPage();
}

void TwMain::CheckPasswords() {
    TwHealthReport report(Keys(), DateToDayNumber(FInactivity.Now().date()), this);
    const int picked = report.Execute();
    if (picked >= 0)
        SelectKey(picked);
}

void TwMain::SelectKey(int keyIndex) {
    FView->SelectKey(keyIndex);
}

int TwMain::CurrentCategory() const {
    return FView->CurrentCategory();
}

QString TwMain::ProgramVersion() const {
    return piTresoria->VersionString();
}

void TwMain::CopySecret(const QString& text) {
    FView->CopySecret(text);
}

QString TwMain::CurrencySymbol() const {
    return FUserSettings->ReadString(QStringLiteral("Options"), QStringLiteral("CurrencySymbol"),
                                     QLocale::system().currencySymbol());
}

void TwMain::ClearClipboardSecret() {
    FView->ClearClipboardSecret();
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

void TwMain::OpenFromCommandLine(const QString& fileName, std::optional<std::string_view> password) {
    if (fileName.isEmpty())
        return;
    if (!OpenFileWith(fileName, password))
        OpenFileDialog();
}
