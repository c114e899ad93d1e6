/*
 * Builds and runs the settings dialog over the host's user and program settings files. The
 * constructor builds four tab pages whose controls land in public members, then wires the buttons
 * and the enable rules. LoadSettings fills every control and applies the rules. OK passes through
 * CheckShortcuts, and StoreSettings writes all values through WriteValues in one batch per file,
 * then registers the global shortcut keys again. EditSettings ties these together and keeps the
 * program's own shortcut keys released while the dialog is open; TShortcutEdit turns key presses
 * into a combination's text.
 */
#include "tr_opt.h"

#include "tl_ini.h"
#include "tl_msgbx.h"
#include "tr_dlgframe.h"
#include "tr_filetype.h"
#include "tr_host.h"
#include "tr_hotkeybindings.h"
#include "tr_hotkeyservice.h"
#include "tr_placement.h"
#include "tr_settings.h"
#include "tr_shortcut.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// Minutes shown in the disabled field when the stored value is 0 or below, so switching the timer
// on starts from 15.
constexpr int kMinutesShownWhenOff = 15;

// The label has no parent yet and is adopted by the widget of the layout it is added to; setBuddy
// lets its & mnemonic move the focus to control.
QLabel* Buddy(const QString& text, QWidget* control, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(control);
    return label;
}

// The box has no parent until it is added to a layout.
QSpinBox* SpinBox(const char* name, int minimum, int maximum) {
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    // Out-of-range input is clamped when the field is left.
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return box;
}

QCheckBox* CheckBox(const QString& text, const char* name) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A page holding one group box; the group's layout is returned.
template <typename TLayout> TLayout* AddPage(QTabWidget* tabs, const QString& caption, const QString& group) {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* box = new QGroupBox(group, page);
    // The layout is installed on the group box, so widgets added to it become children of the box;
    // the stretch below keeps the box at the top of the page.
    auto* layout = new TLayout(box);
    pageLayout->addWidget(box);
    pageLayout->addStretch(1);
    tabs->addTab(page, caption);
    return layout;
}

} // namespace

namespace {
// Declared ahead so that StoreSettings and EditSettings can call it before its definition further
// down.
void ReportRefusedHotKeys(const QStringList& refused);
} // namespace

// ---- TShortcutEdit ----

TShortcutEdit::TShortcutEdit(QWidget* parent) : QLineEdit(parent) {
    // Input methods, the context menu and drops are shut off, so the text can come only from
    // keyPressEvent and cannot be composed, pasted or dropped in.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
}

bool TShortcutEdit::event(QEvent* event) {
    // Ctrl+Tab and the like are combinations too; plain Tab keeps moving the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes the key arrive here as a key press instead of triggering a
        // shortcut, such as one of the dialog's mnemonics, while the field has focus.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void TShortcutEdit::keyPressEvent(QKeyEvent* event) {
    const auto key = Qt::Key(event->key());
    // Being ignored, Escape goes on to the dialog, which closes as with Cancel.
    if (key == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    event->accept();
    // Backspace empties the field, which the placeholder then shows as no shortcut.
    if (key == Qt::Key_Backspace) {
        clear();
        return;
    }
    // A lone modifier or lock key records nothing, so pressing Ctrl on the way to Ctrl+Alt+L does
    // not write Ctrl into the field.
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return;
    default:
        break;
    }
    // Only the modifier bits in kShortcutModifiers take part; any others reported with the key are
    // dropped.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & kShortcutModifiers;
    // A key that IsTypingKey counts as typing with these modifiers leaves the text unchanged, as
    // does a combination for which ShortCutToText gives no name.
    if (IsTypingKey(key, modifiers))
        return;
    const QString text = ShortCutToText(QKeyCombination(modifiers, key));
    if (text.isEmpty())
        return;
    setText(text);
    // Puts the cursor at the end without selecting anything.
    end(false);
}

// Key releases are swallowed so they never reach QLineEdit's own handling.
void TShortcutEdit::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

void TShortcutEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Composed input is swallowed as well, so no text can arrive this way.
    event->accept();
}

void TShortcutEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button would paste the selection.
    if (event->button() == Qt::MiddleButton) {
        // Other buttons keep the normal click and selection behaviour.
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// ---- TwOptions ----

TwOptions::TwOptions(TSettingsHost& host, QWidget* owner) : QDialog(owner), FHost(host), FOwner(owner) {
    setObjectName(QStringLiteral("wOptions"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QWidget* pnTop = CreateHeadlineBand(this, QStringLiteral("Bearbeiten Sie die Programmeinstellungen:"));
    pgOptionen = new QTabWidget(this);
    pgOptionen->setObjectName(QStringLiteral("pgOptionen"));
    // The pages are built in tab order (Optionen, Sicherheit, Registrierung, Tastatur) and before
    // the connects below, which need the controls they create.
    BuildOptionsPage();
    BuildSecurityPage();
    BuildRegistrationPage();
    BuildKeyboardPage();

    QHBoxLayout* buttons = CreateOkCancelRow(this, btOk, btCancel);
    ArrangeDialog(this, pnTop, pgOptionen, buttons);
    // A fixed border that still follows its content (the line on shortcut
    // keys that cannot work comes and goes with the session).
    pgOptionen->setMinimumWidth(400);
    // With SetFixedSize the dialog takes its layout's size hint on every change, so it grows and
    // shrinks as the line under the shortcuts is shown or hidden; the tab widget stays at least
    // 400 wide.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(btOk, &QPushButton::clicked, this, &TwOptions::OkClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbTimerAktiv, &QCheckBox::toggled, this, &TwOptions::ApplyTimerRule);
    connect(cbSystemShortcuts, &QCheckBox::toggled, this, &TwOptions::ApplyShortcutRule);
    // The registration acts at once, whatever the dialog ends with.
    connect(btRegister, &QPushButton::clicked, this, [this] { RegisterFileType(FHost.ProgramFile(), 1); });
    connect(btUnregister, &QPushButton::clicked, this, [this] { UnregisterFileType(FHost.ProgramFile()); });
}

void TwOptions::BuildOptionsPage() {
    auto* grid = AddPage<QGridLayout>(pgOptionen, QStringLiteral("&Optionen"), QStringLiteral("Optionen"));
    cbDoppelklick = new QComboBox;
    cbDoppelklick->setObjectName(QStringLiteral("cbDoppelklick"));
    cbDoppelklick->addItems({QStringLiteral("Schlüssel bearbeiten"), QStringLiteral("zur Internet-Adresse gehen")});
    edCurrency = new QLineEdit;
    edCurrency->setObjectName(QStringLiteral("edCurrency"));
    edCurrency->setMaxLength(3);
    // textEdited is emitted for user edits only, so the setText inside does not run this handler
    // again. The text is upper-cased and cut to 3 characters, and the cursor is put back because
    // setText moves it to the end. Typing "e" in front of "UR" gives "EUR", with the cursor after
    // the E.
    connect(edCurrency, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = edCurrency->cursorPosition();
        edCurrency->setText(text.toUpper().left(3));
        edCurrency->setCursorPosition(cursor);
    });
    cbTbxTheme = new QComboBox;
    cbTbxTheme->setObjectName(QStringLiteral("cbTbxTheme"));
    edMRUItems = SpinBox("edMRUItems", 0, 10);
    cbNetworkLock =
        CheckBox(QStringLiteral("Datei während der Bearbeitung &geöffnet halten (für Netzwerkbetrieb)"), "cbNetworkLock");

    grid->addWidget(Buddy(QStringLiteral("Aktion bei &Doppelklick auf Eintrag:"), cbDoppelklick, "txDoppelklick"), 0, 0);
    grid->addWidget(cbDoppelklick, 0, 1);
    grid->addWidget(Buddy(QStringLiteral("Standard-&Währungskürzel:"), edCurrency, "txCurrency"), 1, 0);
    grid->addWidget(edCurrency, 1, 1, Qt::AlignLeft);
    // The width of four W plus 12 pixels, so three capitals fit.
    edCurrency->setFixedWidth(edCurrency->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 12);
    grid->addWidget(Buddy(QStringLiteral("&Thema:"), cbTbxTheme, "txTbxTheme"), 2, 0);
    grid->addWidget(cbTbxTheme, 2, 1);
    grid->addWidget(Buddy(QStringLiteral("Anzahl &zuletzt benutzter Dateien:"), edMRUItems, "txMRUItems"), 3, 0);
    grid->addWidget(edMRUItems, 3, 1, Qt::AlignLeft);
    grid->addWidget(cbNetworkLock, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

void TwOptions::BuildSecurityPage() {
    auto* column =
        AddPage<QVBoxLayout>(pgOptionen, QStringLiteral("&Sicherheit"), QStringLiteral("Sicherheit"));
    cbTimerAktiv = CheckBox(QStringLiteral("Dateien bei Inaktivität &automatisch schließen"), "cbTimerAktiv");
    column->addWidget(cbTimerAktiv);

    // The range is 1 to 60; LoadSettings caps a stored value at 60 and shows kMinutesShownWhenOff
    // when the timer is off.
    edTimerMinuten = SpinBox("edTimerMinuten", 1, 60);
    txTimerZeit = Buddy(QStringLiteral("schließen &nach:"), edTimerMinuten, "txTimerZeit");
    txTimerZeit2 = new QLabel(QStringLiteral("Minuten"));
    txTimerZeit2->setObjectName(QStringLiteral("txTimerZeit2"));
    auto* minutes = new QHBoxLayout;
    // The 20-pixel indent sets the dependent rows under their check box.
    minutes->setContentsMargins(20, 0, 0, 0);
    minutes->addWidget(txTimerZeit);
    minutes->addWidget(edTimerMinuten);
    minutes->addWidget(txTimerZeit2);
    minutes->addStretch(1);
    column->addLayout(minutes);

    txTimerSpeichern = new QLabel(QStringLiteral("Wenn die Datei verändert wurde:"));
    txTimerSpeichern->setObjectName(QStringLiteral("txTimerSpeichern"));
    rbTimerNichtSpeichern = new QRadioButton(QStringLiteral("Änderungen &verwerfen"));
    rbTimerNichtSpeichern->setObjectName(QStringLiteral("rbTimerNichtSpeichern"));
    rbTimerSpeichern = new QRadioButton(QStringLiteral("Änderungen &ohne Nachfrage speichern"));
    rbTimerSpeichern->setObjectName(QStringLiteral("rbTimerSpeichern"));
    auto* choice = new QVBoxLayout;
    choice->setContentsMargins(20, 0, 0, 0);
    choice->addWidget(txTimerSpeichern);
    choice->addWidget(rbTimerNichtSpeichern);
    choice->addWidget(rbTimerSpeichern);
    column->addLayout(choice);

    cbBackupFiles = CheckBox(QStringLiteral("Vor dem Speichern eine Sicherungs&kopie anfertigen (*.bak)"), "cbBackupFiles");
    column->addWidget(cbBackupFiles);
    cbSealedFormat =
        CheckBox(QStringLiteral("Dateien beim S&peichern versiegeln (nur mit dem Masterpasswort lesbar)"),
                 "cbSealedFormat");
    column->addWidget(cbSealedFormat);

    // The range is 0 to 3600 seconds; the tooltip tells the user what 0 means.
    edClipboardSeconds = SpinBox("edClipboardSeconds", 0, 3600);
    edClipboardSeconds->setToolTip(QStringLiteral("0 = nie"));
    auto* clipboard = new QHBoxLayout;
    clipboard->addWidget(Buddy(QStringLiteral("&Zwischenablage leeren nach"), edClipboardSeconds, "txClipboard"));
    clipboard->addWidget(edClipboardSeconds);
    auto* seconds = new QLabel(QStringLiteral("Sekunden"));
    seconds->setObjectName(QStringLiteral("txClipboard2"));
    clipboard->addWidget(seconds);
    clipboard->addStretch(1);
    column->addLayout(clipboard);
}

// Built without AddPage because its check box sits above the group box instead of inside it.
void TwOptions::BuildRegistrationPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    cbRegisterFiles = CheckBox(QStringLiteral(".trl-Dateien beim Programmstart &automatisch registrieren"),
                               "cbRegisterFiles");
    column->addWidget(cbRegisterFiles);
    auto* box = new QGroupBox(QStringLiteral("Dateityp registrieren"), page);
    auto* boxLayout = new QVBoxLayout(box);
    auto* hint = new QLabel(QStringLiteral(".trl-Dateien manuell registrieren bzw. entfernen:"));
    hint->setObjectName(QStringLiteral("txRegister"));
    boxLayout->addWidget(hint);
    btRegister = new QPushButton(QStringLiteral("&Registrieren"));
    btRegister->setObjectName(QStringLiteral("btRegister"));
    // With auto-default off, giving these buttons the focus does not make them the button Enter
    // presses, so Enter cannot register or remove the file type by accident.
    btRegister->setAutoDefault(false);
    btUnregister = new QPushButton(QStringLiteral("&Entfernen"));
    btUnregister->setObjectName(QStringLiteral("btUnregister"));
    btUnregister->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(btRegister);
    row->addWidget(btUnregister);
    row->addStretch(1);
    boxLayout->addLayout(row);
    column->addWidget(box);
    column->addStretch(1);
    pgOptionen->addTab(page, QStringLiteral("&Registrierung"));
}

void TwOptions::BuildKeyboardPage() {
    auto* grid = AddPage<QGridLayout>(pgOptionen, QStringLiteral("&Tastatur"), QStringLiteral("Tastatur"));
    cbSystemShortcuts = CheckBox(QStringLiteral("Tastenkombinationen verwenden"), "cbSystemShortcuts");
    grid->addWidget(cbSystemShortcuts, 0, 0, 1, 2);
    // Creates each row's edit and label and writes both into the member pointers passed by
    // reference. Once added to the grid, the edit gets the keyboard group box as its parent, which
    // CheckShortcuts relies on to find the page.
    auto row = [&](int line, const char* caption, const char* labelName, const char* editName,
                   TShortcutEdit*& edit, QLabel*& label) {
        edit = new TShortcutEdit;
        edit->setObjectName(QLatin1String(editName));
        // An empty field switches that one shortcut off; say so where it shows.
        edit->setPlaceholderText(QStringLiteral("keine"));
        label = Buddy(QString::fromUtf8(caption), edit, labelName);
        grid->addWidget(label, line, 0);
        grid->addWidget(edit, line, 1);
    };
    row(1, "Login/User-ID:", "txLoginShortcut", "edLoginShortcut", edLoginShortcut, txLoginShortcut);
    row(2, "Passwort:", "txPasswordShortcut", "edPasswordShortcut", edPasswordShortcut, txPasswordShortcut);
    row(3, "Referenz-Nr.:", "txReferenceShortcut", "edReferenceShortCut", edReferenceShortCut,
        txReferenceShortcut);
    row(4, "Einmalcode:", "txOtpShortcut", "edOtpShortcut", edOtpShortcut, txOtpShortcut);
    txHotKeysUnavailable = new QLabel;
    txHotKeysUnavailable->setObjectName(QStringLiteral("txHotKeysUnavailable"));
    txHotKeysUnavailable->setWordWrap(true);
    grid->addWidget(txHotKeysUnavailable, 5, 0, 1, 2);
    // Desktops that keep the shortcuts themselves show what they made of ours.
    if (THotKeyService* service = FHost.HotKeys(); service && service->ListsBindings())
        grid->addWidget(new THotKeyBindingsView(*service), 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

// Only the enabled state follows the box: the minutes and the save choice keep their values while
// the timer is off, and WriteValues then stores 0 minutes.
void TwOptions::ApplyTimerRule() {
    const bool on = cbTimerAktiv->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{txTimerZeit, edTimerMinuten, txTimerZeit2,
                                                            txTimerSpeichern, rbTimerNichtSpeichern,
                                                            rbTimerSpeichern})
        control->setEnabled(on);
}

// Disabled shortcut fields keep their text, and WriteValues still stores it; CheckShortcuts skips
// them while the box is off.
void TwOptions::ApplyShortcutRule() {
    const bool on = cbSystemShortcuts->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             txLoginShortcut, edLoginShortcut, txPasswordShortcut, edPasswordShortcut, txReferenceShortcut,
             edReferenceShortCut, txOtpShortcut, edOtpShortcut})
        control->setEnabled(on);
}

void TwOptions::LoadSettings() {
    TtvIniFile& user = FHost.UserSettings();
    TtvIniFile& program = FHost.ProgramSettings();

    // The theme list is cleared and refilled from QStyleFactory on each load, so repeated loads do
    // not add entries twice.
    cbTbxTheme->clear();
    cbTbxTheme->addItems(QStyleFactory::keys());
    pgOptionen->setCurrentIndex(0);
    cbRegisterFiles->setChecked(user.ReadBool(kSectionOptions, QStringLiteral("RegisterFiles"), false));
    // Any stored value other than dcGotoAddress selects the first entry, editing the key.
    cbDoppelklick->setCurrentIndex(
        user.ReadInteger(kSectionOptions, QStringLiteral("DoubleClickAction"), dcEditKey) == dcGotoAddress ? 1 : 0);
    // With no stored symbol, the system locale's currency symbol is shown.
    edCurrency->setText(user.ReadString(kSectionOptions, QStringLiteral("CurrencySymbol"),
                                        QLocale::system().currencySymbol(QLocale::CurrencySymbol)));
    // The recent file count comes from the host, not from the settings file, although WriteValues
    // writes it to both.
    edMRUItems->setValue(FHost.RecentFilesMaxCount());
    cbNetworkLock->setChecked(program.ReadBool(kSectionOptions, QStringLiteral("NetworkLock"), false));
    cbBackupFiles->setChecked(program.ReadBool(kSectionOptions, QStringLiteral("BackupFiles"), false));

    // A stored 90 checks the box and shows 60; a stored 0 or a negative number leaves the box
    // unchecked and shows 15.
    const int minutes = program.ReadInteger(kSectionSecurity, QStringLiteral("CloseInactiveFiles"), 0);
    cbTimerAktiv->setChecked(minutes > 0);
    edTimerMinuten->setValue(minutes > 0 ? std::min(minutes, 60) : kMinutesShownWhenOff);
    const bool save = program.ReadBool(kSectionSecurity, QStringLiteral("SaveInactiveFiles"), false);
    // Both buttons are set so that exactly one is checked, whatever was checked before.
    rbTimerSpeichern->setChecked(save);
    rbTimerNichtSpeichern->setChecked(!save);

    // findText matches the active style's name ignoring case. When no key matches, the index
    // becomes -1 and WriteValues then leaves the theme alone.
    cbTbxTheme->setCurrentIndex(cbTbxTheme->findText(QApplication::style()->name(), Qt::MatchFixedString));

    cbSystemShortcuts->setChecked(user.ReadBool(kSectionOptions, kKeyShortcuts, false));
    // The order of edits must follow kHotKeySettings, since i indexes both here, in WriteValues
    // and in CheckShortcuts.
    TShortcutEdit* edits[kHotKeyCount] = {edLoginShortcut, edPasswordShortcut, edReferenceShortCut,
                                          edOtpShortcut};
    for (int i = 0; i < kHotKeyCount; ++i)
        edits[i]->setText(user.ReadString(kSectionOptions, QLatin1String(kHotKeySettings[i].Key),
                                          QLatin1String(kHotKeySettings[i].DefaultText)));

    cbSealedFormat->setChecked(program.ReadBool(kSectionOptions, kKeySealedFormat, kDefaultSealedFormat));
    edClipboardSeconds->setValue(
        user.ReadInteger(kSectionOptions, kKeyClipboardSeconds, kDefaultClipboardSeconds));
    // An empty reason hides the line.
    const QString reason = FHost.HotKeysUnavailableReason();
    txHotKeysUnavailable->setText(reason);
    txHotKeysUnavailable->setVisible(!reason.isEmpty());

    // The rules are applied here directly because toggled fires only when a check box changes
    // state; a box loaded with its previous state would otherwise leave the enabled states stale.
    ApplyTimerRule();
    ApplyShortcutRule();
}

// Called only from StoreSettings, between BeginUpdate and EndUpdate when the two files differ;
// each value goes to either the user or the program file.
void TwOptions::WriteValues() {
    TtvIniFile& user = FHost.UserSettings();
    TtvIniFile& program = FHost.ProgramSettings();
    user.WriteBool(kSectionOptions, QStringLiteral("RegisterFiles"), cbRegisterFiles->isChecked());
    user.WriteInteger(kSectionOptions, QStringLiteral("DoubleClickAction"),
                      cbDoppelklick->currentIndex() == 1 ? dcGotoAddress : dcEditKey);
    program.WriteBool(kSectionOptions, QStringLiteral("BackupFiles"), cbBackupFiles->isChecked());
    user.WriteString(kSectionOptions, QStringLiteral("CurrencySymbol"), edCurrency->text());
    // The host takes the new count at once, in addition to the file.
    FHost.SetRecentFilesMaxCount(edMRUItems->value());
    user.WriteInteger(kSectionOptions, QStringLiteral("MRUItems"), edMRUItems->value());
    program.WriteBool(kSectionOptions, QStringLiteral("NetworkLock"), cbNetworkLock->isChecked());
    program.WriteInteger(kSectionSecurity, QStringLiteral("CloseInactiveFiles"),
                         cbTimerAktiv->isChecked() ? edTimerMinuten->value() : 0);
    program.WriteBool(kSectionSecurity, QStringLiteral("SaveInactiveFiles"), rbTimerSpeichern->isChecked());
    // With no theme selected (index -1), the current theme is kept.
    if (cbTbxTheme->currentIndex() >= 0)
        FHost.ActivateTheme(cbTbxTheme->currentText(), true);
    user.WriteBool(kSectionOptions, kKeyShortcuts, cbSystemShortcuts->isChecked());
    const TShortcutEdit* edits[kHotKeyCount] = {edLoginShortcut, edPasswordShortcut, edReferenceShortCut,
                                                edOtpShortcut};
    for (int i = 0; i < kHotKeyCount; ++i)
        user.WriteString(kSectionOptions, QLatin1String(kHotKeySettings[i].Key), edits[i]->text());
    user.WriteInteger(kSectionOptions, kKeyClipboardSeconds, edClipboardSeconds->value());
    program.WriteBool(kSectionOptions, kKeySealedFormat, cbSealedFormat->isChecked());
}

void TwOptions::StoreSettings() {
    TtvIniFile& user = FHost.UserSettings();
    TtvIniFile& program = FHost.ProgramSettings();
    // Each file is replaced once. Without a user settings folder both objects
    // name the same file; then every value is written on its own, or one
    // batch would overwrite the other.
    const bool batch = user.FileName() != program.FileName();
    if (batch) {
        user.BeginUpdate();
        program.BeginUpdate();
    }
    // Only the first exception is kept, and the remaining steps still run so that both batches are
    // ended and the shortcut keys registered. If WriteValues throws, the values after the failing
    // one stay unwritten, yet both EndUpdate calls still run.
    std::exception_ptr failure;
    try {
        WriteValues();
    } catch (...) {
        failure = std::current_exception();
    }
    if (batch) {
        // Each file's EndUpdate is tried even when the other one threw. If the user file fails,
        // the program file is still ended and the user file's error is the one rethrown.
        for (TtvIniFile* file : {&user, &program}) {
            try {
                file->EndUpdate();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    // The shortcuts follow what is stored now, also when a file refused a write.
    FHost.UnregisterHotKeys();
    // RegisterHotKeys returns the combinations it could not take; an empty list means nothing is
    // reported.
    const QStringList refused = FHost.RegisterHotKeys();
    if (!refused.isEmpty())
        ReportRefusedHotKeys(refused);
    // Rethrown only after the shortcut keys are back, so a failed write still leaves them
    // registered according to what is stored now.
    if (failure)
        std::rethrow_exception(failure);
}

namespace {
// Told once the dialog has registered the shortcut keys: a combination that
// silently did nothing would look like a broken program.
void ReportRefusedHotKeys(const QStringList& refused) {
    // The refused combinations are listed one per line.
    ShowMessageBox(QStringLiteral("Tastenkombinationen"),
                   QStringLiteral("Diese Tastenkombinationen konnten nicht eingerichtet werden, weil ein anderes "
                                  "Programm sie bereits belegt oder andere Programme sie brauchen:\n\n%1\n\n"
                                  "Wählen Sie unter Einstellungen, Tastatur eine andere Kombination.")
                       .arg(refused.join(u'\n')),
                   mkWarning, mbOK);
}
} // namespace

bool TwOptions::EditSettings() {
    // The controls are filled before the keys are released and exec runs.
    LoadSettings();
    // A global shortcut of ours pressed into the capture field would run
    // (and paste a secret) instead of being recorded.
    FHost.UnregisterHotKeys();
    if (exec() != QDialog::Accepted) {
        // On Cancel nothing was written, so registering again restores the keys of the old
        // settings.
        const QStringList refused = FHost.RegisterHotKeys();
        if (!refused.isEmpty())
            ReportRefusedHotKeys(refused);
        return false;
    }
    // An exception from StoreSettings leaves EditSettings only after the keys have been registered
    // again.
    StoreSettings();
    return true;
}

bool TwOptions::CheckShortcuts() {
    // With shortcuts off, any text passes, so the fields may hold reserved or repeated
    // combinations.
    if (!cbSystemShortcuts->isChecked())
        return true;
    TShortcutEdit* edits[kHotKeyCount] = {edLoginShortcut, edPasswordShortcut, edReferenceShortCut,
                                          edOtpShortcut};
    QString problem;
    TShortcutEdit* field = nullptr;
    // The loop ends at the first field with a problem, because both breaks set field first.
    for (int i = 0; i < kHotKeyCount && !field; ++i) {
        const QKeyCombination combination = TextToShortCut(edits[i]->text());
        // A text that TextToShortCut turns into key 0 is skipped, so such fields are neither
        // checked nor compared.
        if (combination.key() == Qt::Key(0))
            continue;
        const QString caption = QString::fromUtf8(kHotKeySettings[i].Caption);
        const QString text = ShortCutToText(combination);
        if (IsReservedShortcut(combination)) {
            problem = QStringLiteral("Die Tastenkombination \"%1\" für \"%2\" wird von anderen Programmen "
                                     "zum Bearbeiten oder für ihre Fenster gebraucht. Wählen Sie eine andere, "
                                     "zum Beispiel mit Strg+Alt.")
                          .arg(text, caption);
            field = edits[i];
            break;
        }
        // Each field is compared only with the fields before it, so a repeat is reported at the
        // later one. For example, Ctrl+Alt+L for both Login/User-ID and Einmalcode names both rows
        // and puts the focus on the Einmalcode field.
        for (int j = 0; j < i; ++j) {
            if (TextToShortCut(edits[j]->text()) != combination)
                continue;
            problem = QStringLiteral("Die Tastenkombination \"%1\" ist für \"%2\" und \"%3\" gewählt. Jede "
                                     "Tastenkombination kann nur einen Befehl auslösen.")
                          .arg(text, QString::fromUtf8(kHotKeySettings[j].Caption), caption);
            field = edits[i];
            break;
        }
    }
    if (!field)
        return true;
    ShowMessageBox(QStringLiteral("Tastenkombinationen"), problem, mkWarning, mbOK);
    // The edit's parent is the keyboard page's group box, and that box's parent is the page, so
    // this switches to the Tastatur tab before the field is focused and selected.
    pgOptionen->setCurrentIndex(pgOptionen->indexOf(field->parentWidget()->parentWidget()));
    field->setFocus();
    field->selectAll();
    return false;
}

void TwOptions::OkClicked() {
    // A failed check keeps the dialog open on the field that needs changing.
    if (CheckShortcuts())
        accept();
}

void TwOptions::showEvent(QShowEvent* event) {
    // PlaceDialog runs on the first show only; later shows keep the position the dialog already
    // has.
    if (!FPlaced) {
        FPlaced = true;
        PlaceDialog(this, FOwner);
    }
    QDialog::showEvent(event);
}
