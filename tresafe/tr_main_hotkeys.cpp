// The global shortcut keys of the main window: registered from the settings,
// and a press copies the selected key's field and pastes it into whatever
// window of another program has the focus.
#include "tr_main.h"

#include "tl_ini.h"
#include "tr_hotkeys.h"
#include "tr_keylist.h"
#include "tr_paste.h"
#include "tr_settings.h"
#include "tr_shortcut.h"

#include <QAction>

QStringList TwMain::RegisterHotKeys() {
    QStringList failed;
    if (!FUserSettings->ReadBool(kSectionOptions, kKeyShortcuts, false))
        return failed;
    // Without X11 nothing can be grabbed; the settings dialog says why.
    const bool available = THotKeyGrabs::UnavailableReason().isEmpty();
    quint32* fields[3] = {&FUserHotKey, &FPasswordHotKey, &FReferenceHotKey};
    QList<QKeyCombination> taken;
    for (int i = 0; i < 3; ++i) {
        const THotKeySetting& setting = kHotKeySettings[i];
        const QKeyCombination combination = TextToShortCut(FUserSettings->ReadString(
            kSectionOptions, QLatin1String(setting.Key), QLatin1String(setting.DefaultText)));
        if (combination.key() == Qt::Key(0))
            continue;
        const QString line = QStringLiteral("%1 (%2)").arg(ShortCutToText(combination),
                                                          QString::fromUtf8(setting.Caption));
        // A hand-edited settings file gets no further than the dialog would.
        if (IsReservedShortcut(combination) || taken.contains(combination)) {
            if (available)
                failed << line;
            continue;
        }
        taken << combination;
        *fields[i] = THotKeyGrabs::AtomOf(setting.AtomName);
        if (!FHotKeyGrabs->Grab(*fields[i], combination)) {
            *fields[i] = 0;
            if (available)
                failed << line;
        }
    }
    return failed;
}

void TwMain::UnregisterHotKeys() {
    for (quint32* field : {&FUserHotKey, &FPasswordHotKey, &FReferenceHotKey}) {
        if (*field == 0)
            continue;
        FHotKeyGrabs->Release(*field);
        *field = 0;
    }
}

QString TwMain::HotKeysUnavailableReason() const {
    return THotKeyGrabs::UnavailableReason();
}

void TwMain::HotKeyPressed(quint32 id) {
    if (id == 0)
        return;
    const char* command = nullptr;
    if (id == FUserHotKey)
        command = kHotKeySettings[0].Command;
    else if (id == FPasswordHotKey)
        command = kHotKeySettings[1].Command;
    else if (id == FReferenceHotKey)
        command = kHotKeySettings[2].Command;
    else
        return;
    // A disabled command copies nothing; whatever the clipboard holds is pasted.
    QAction* action = Action(QLatin1String(command));
    if (action && action->isEnabled())
        action->trigger();
    // A shortcut is no activity in this window: the inactivity countdown goes on.
    FPaste->Paste(FHotKeyGrabs->KeyCodeOf(id), [this](bool accepted) {
        if (accepted)
            ClearClipboardSecret();
    });
}
