// The shortcut keys of a Wayland session, through the desktop's portals: the
// GlobalShortcuts portal binds them (the desktop may let the user pick other
// keys) and reports presses; the value is typed through the RemoteDesktop
// portal's keyboard. Where that keyboard is missing or refused, the value
// goes to the clipboard and a desktop notification says how to paste it.
#pragma once

#include "tr_hotkeyservice.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QMetaType>
#include <QTimer>

class TRemoteKeyboard;

// A shortcut the way the portal takes it: an identifier and its properties.
struct TPortalShortcut {
    QString Id;
    QVariantMap Properties;
};
Q_DECLARE_METATYPE(TPortalShortcut)

// The combination in the trigger notation of the desktop shortcuts
// convention ("CTRL+ALT+p"); empty for a combination without a key or with
// a key that has no key symbol name.
QString PortalTrigger(QKeyCombination combination);

inline const QString kFallbackNotice = QStringLiteral("In die Zwischenablage kopiert – mit Strg+V einfügen");
// The user settings key of the RemoteDesktop portal's restore token.
inline const QString kKeyRemoteDesktopToken = QStringLiteral("RemoteDesktopToken");

class TPortalHotKeyService : public THotKeyService {
    Q_OBJECT
public:
    explicit TPortalHotKeyService(TStore store, QObject* parent = nullptr);
    ~TPortalHotKeyService() override;

    QString UnavailableReason() const override;
    quint32 Register(const char* name, const QString& description, QKeyCombination combination) override;
    void Unregister(quint32 id) override;
    bool IsRegistered(quint32 id) const override;
    void Deliver(quint32 id, THotKeyDelivery delivery) override;
    bool ListsBindings() const override { return true; }
    void ListBindings(QObject* context, std::function<void(const QList<THotKeyBinding>&)> done) override;
    bool CanConfigure() const override { return FVersion >= 2 && !FSession.isEmpty(); }
    void Configure() override;

    // The portal's interface version, 0 while unknown or without the portal.
    uint Version() const { return FVersion; }
    // How long a press may be held before the value is typed anyway.
    static constexpr int kReleaseTimeoutMs = 3000;

private slots:
    void PortalActivated(const QDBusMessage& message);
    void PortalDeactivated(const QDBusMessage& message);

private:
    struct TShortcut {
        QString Name;
        QString Description;
        QString Trigger;
        bool Wanted = false;
    };
    // Binds the wanted shortcuts in a new session; the portal binds a
    // session's shortcuts only once, so every change starts over.
    void Bind();
    void CloseSession();
    void TypeHeld();
    void TypeOrCopy(THotKeyDelivery delivery);
    void Notify(const QString& text);
    quint32 IdOfName(const QString& name) const;
    // A signal of our session; its shortcut id.
    bool IsOurs(const QDBusMessage& message, QString& shortcut) const;

    TStore FStore;
    TRemoteKeyboard* FKeyboard = nullptr;
    uint FVersion = 0;
    bool FMissing = false;
    // In the order of registration, which is the order the desktop lists them in.
    QMap<quint32, TShortcut> FShortcuts;
    QString FSession;
    QTimer FBindTimer;
    bool FBinding = false;
    // A press waits for its release (the user's modifiers would otherwise
    // reach the typed keys), or for the time-out.
    quint32 FHeldId = 0;
    THotKeyDelivery FHeld;
    QTimer FReleaseTimer;
};
