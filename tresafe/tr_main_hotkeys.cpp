// The global shortcut keys of the main window: registered from the settings,
// and a press hands the selected key's field to whatever window of another
// program has the focus.
#include "tr_main.h"

#include "tl_ini.h"
#include "tr_docview.h"
#include "tr_hotkeyservice.h"
#include "tr_keylist.h"
#include "tr_settings.h"
#include "tr_shortcut.h"
#include "tr_text.h"

#include <QAction>

namespace {

// What the desktop shows beside a shortcut it lists.
const char* const kHotKeyDescriptions[kHotKeyCount] = {
    "Login/User-ID des gewählten Schlüssels einfügen", "Passwort des gewählten Schlüssels einfügen",
    "Referenz-Nr. des gewählten Schlüssels einfügen", "Einmalcode des gewählten Schlüssels einfügen"};

} // namespace

QStringList TwMain::RegisterHotKeys() {
    QStringList failed;
    if (!FUserSettings->ReadBool(kSectionOptions, kKeyShortcuts, false))
        return failed;
    // Without X11 nothing can be grabbed; the settings dialog says why.
    const bool available = FHotKeys->UnavailableReason().isEmpty();
    quint32* fields[kHotKeyCount] = {&FUserHotKey, &FPasswordHotKey, &FReferenceHotKey, &FOtpHotKey};
    QList<QKeyCombination> taken;
    for (int i = 0; i < kHotKeyCount; ++i) {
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
        *fields[i] =
            FHotKeys->Register(setting.AtomName, QString::fromUtf8(kHotKeyDescriptions[i]), combination);
        // A combination another program holds leaves no identifier behind.
        if (*fields[i] != 0 && !FHotKeys->IsRegistered(*fields[i])) {
            FHotKeys->Unregister(*fields[i]);
            *fields[i] = 0;
            if (available)
                failed << line;
        }
    }
    return failed;
}

void TwMain::UnregisterHotKeys() {
    for (quint32* field : {&FUserHotKey, &FPasswordHotKey, &FReferenceHotKey, &FOtpHotKey}) {
        if (*field == 0)
            continue;
        FHotKeys->Unregister(*field);
        *field = 0;
    }
}

QString TwMain::HotKeysUnavailableReason() const {
    return FHotKeys->UnavailableReason();
}

void TwMain::HotKeyPressed(quint32 id) {
    if (id == 0)
        return;
    int index = -1;
    if (id == FUserHotKey)
        index = 0;
    else if (id == FPasswordHotKey)
        index = 1;
    else if (id == FReferenceHotKey)
        index = 2;
    else if (id == FOtpHotKey)
        index = 3;
    else
        return;
    // A shortcut is no activity in this window: the inactivity countdown goes on.
    THotKeyDelivery delivery;
    QAction* action = Action(QLatin1String(kHotKeySettings[index].Command));
    delivery.Enabled = action && action->isEnabled();
    if (delivery.Enabled && index == 3) {
        // The code valid now; a line that no longer parses pastes nothing.
        delivery.Value = FView->KeyList()->SelectedOtpCode();
        delivery.Enabled = !delivery.Value.isEmpty();
    } else if (delivery.Enabled) {
        const TSecret* key = Keys().Items(FView->SelectedKeyIndex());
        delivery.Value = FromAnsi(index == 0   ? key->Login()
                                  : index == 1 ? key->Password()
                                               : key->Reference());
    }
    delivery.Copy = [this](const QString& value) { FView->CopySecret(value); };
    delivery.ClearCopy = [this] { FView->ClearClipboardSecret(); };
    delivery.OfferSelection = [this] { FView->Clipboard().OfferSelection(); };
    delivery.ClearSelection = [this] { FView->Clipboard().ClearSelection(); };
    FHotKeys->Deliver(id, std::move(delivery));
}
