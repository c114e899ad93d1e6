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

void TwMain::RegisterHotKeys() {
    if (!FUserSettings->ReadBool(kSectionOptions, kKeyShortcuts, false))
        return;
    quint32* fields[3] = {&FUserHotKey, &FPasswordHotKey, &FReferenceHotKey};
    for (int i = 0; i < 3; ++i) {
        const THotKeySetting& setting = kHotKeySettings[i];
        const QKeyCombination combination = TextToShortCut(FUserSettings->ReadString(
            kSectionOptions, QLatin1String(setting.Key), QLatin1String(setting.DefaultText)));
        if (combination.key() == Qt::Key(0))
            continue;
        *fields[i] = THotKeyGrabs::AtomOf(setting.AtomName);
        // A combination another program holds is left to it, without a word.
        FHotKeyGrabs->Grab(*fields[i], combination);
    }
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
