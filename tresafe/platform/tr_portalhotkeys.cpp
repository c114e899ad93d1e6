/*
 * Provides the Wayland shortcut service through the desktop portal's GlobalShortcuts interface.
 * Register and Unregister only mark entries in FShortcuts and start a zero timer; Bind then closes
 * any old session, creates a new one and binds every wanted shortcut in one call, while FBinding
 * keeps two binds from overlapping. The portal's Activated and Deactivated signals are checked
 * against the current session and mapped back to identifiers. Deliver keeps the value in FHeld and
 * types it through TRemoteKeyboard once the key is released or a timer runs out; when typing fails
 * it falls back to the copy function and a desktop notification.
 */
#include "tr_portalhotkeys.h"

#include "tr_hotkeys.h"
#include "tr_portalrequest.h"
#include "tr_remotekeyboard.h"
#include "tr_wipe_qt.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <X11/Xlib.h>

namespace {

const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Results that come over D-Bus carry the list as a QDBusArgument, read with the operator below; a
// variant that already holds the list is taken as it is. A value of any other kind gives an empty
// list.
QList<TPortalShortcut> ShortcutsOf(const QVariant& value) {
    QList<TPortalShortcut> shortcuts;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> shortcuts;
    else
        shortcuts = value.value<QList<TPortalShortcut>>();
    return shortcuts;
}

} // namespace

// One shortcut goes out as a structure of its id string followed by its property map.
QDBusArgument& operator<<(QDBusArgument& argument, const TPortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.Id << shortcut.Properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TPortalShortcut& shortcut) {
    argument.beginStructure();
    // Fields are read in the same order as they are written above.
    argument >> shortcut.Id >> shortcut.Properties;
    argument.endStructure();
    return argument;
}

// Builds the portal's preferred trigger text: Ctrl+Alt+F5 gives "CTRL+ALT+F5", with the modifiers
// always in the order Shift, Ctrl, Alt. The key part is X's own name, such as "a" for Qt::Key_A or
// "Prior" for Qt::Key_PageUp. An empty result makes Bind leave preferred_trigger out.
QString PortalTrigger(QKeyCombination combination) {
    const quint32 keysym = THotKeyGrabs::KeySymOf(combination.key());
    const char* name = keysym ? XKeysymToString(keysym) : nullptr;
    if (!name)
        return {};
    QString trigger;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ShiftModifier)
        trigger += QStringLiteral("SHIFT+");
    if (modifiers & Qt::ControlModifier)
        trigger += QStringLiteral("CTRL+");
    if (modifiers & Qt::AltModifier)
        trigger += QStringLiteral("ALT+");
    return trigger + QLatin1String(name);
}

TPortalHotKeyService::TPortalHotKeyService(TStore store, QObject* parent)
    : THotKeyService(parent), FStore(std::move(store)) {
    // The types must be registered before the first shortcut list is marshalled.
    qDBusRegisterMetaType<TPortalShortcut>();
    qDBusRegisterMetaType<QList<TPortalShortcut>>();
    // The remote desktop token lives in the user settings, so a later run can use it again; both
    // callbacks cope with an unset Read or Write.
    FKeyboard =
        new TRemoteKeyboard([this] { return FStore.Read ? FStore.Read(kKeyRemoteDesktopToken) : QString(); },
                            [this](const QString& token) {
                                if (FStore.Write)
                                    FStore.Write(kKeyRemoteDesktopToken, token);
                            },
                            this);
    FBindTimer.setSingleShot(true);
    connect(&FBindTimer, &QTimer::timeout, this, &TPortalHotKeyService::Bind);
    FReleaseTimer.setSingleShot(true);
    // Fires when the held key's release was not reported in time, and types the held value anyway.
    connect(&FReleaseTimer, &QTimer::timeout, this, &TPortalHotKeyService::TypeHeld);

    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the portal counts as missing: no signals are connected and no version
    // is asked for.
    if (!bus.isConnected()) {
        FMissing = true;
        return;
    }
    // Connected before any session exists; IsOurs later drops signals that belong to another
    // session.
    bus.connect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"), this,
                SLOT(PortalActivated(QDBusMessage)));
    bus.connect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Deactivated"), this,
                SLOT(PortalDeactivated(QDBusMessage)));
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kGlobalShortcuts << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get), this);
    // An error reading the version marks the portal as missing. BindingsChanged is emitted in both
    // cases, so the dialog asks UnavailableReason again.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError())
            FMissing = true;
        else
            FVersion = reply.value().variant().toUInt();
        emit BindingsChanged();
    });
}

TPortalHotKeyService::~TPortalHotKeyService() {
    CloseSession();
    // A value that was held and never typed is wiped.
    WipeText(FHeld.Value);
}

QString TPortalHotKeyService::UnavailableReason() const {
    if (FMissing)
        return QStringLiteral(
            "Die Arbeitsumgebung bietet Programmen keine systemweiten Tastenkombinationen an; "
            "in dieser Sitzung wirken sie nicht.");
    return {};
}

// Linear search. Identifiers start at 1, so 0 can safely stand for an unknown name.
quint32 TPortalHotKeyService::IdOfName(const QString& name) const {
    for (auto it = FShortcuts.cbegin(); it != FShortcuts.cend(); ++it)
        if (it->Name == name)
            return it.key();
    return 0;
}

quint32 TPortalHotKeyService::Register(const char* name, const QString& description,
                                       QKeyCombination combination) {
    quint32 id = IdOfName(QLatin1String(name));
    if (id == 0) {
        // Entries are never removed, so size + 1 is always unused and a name keeps its identifier.
        // Example: "a" gets 1, "b" gets 2, and registering "a" again returns 1.
        id = quint32(FShortcuts.size() + 1);
        FShortcuts[id].Name = QLatin1String(name);
    }
    TShortcut& shortcut = FShortcuts[id];
    shortcut.Description = description;
    shortcut.Trigger = PortalTrigger(combination);
    shortcut.Wanted = true;
    // Register and unregister come in runs; the portal hears the result once.
    FBindTimer.start(0);
    return id;
}

void TPortalHotKeyService::Unregister(quint32 id) {
    const auto found = FShortcuts.find(id);
    // An unknown identifier, or one already unwanted, starts no new bind.
    if (found == FShortcuts.end() || !found->Wanted)
        return;
    found->Wanted = false;
    FBindTimer.start(0);
}

bool TPortalHotKeyService::IsRegistered(quint32 id) const {
    const auto found = FShortcuts.constFind(id);
    return found != FShortcuts.constEnd() && found->Wanted;
}

void TPortalHotKeyService::CloseSession() {
    if (FSession.isEmpty())
        return;
    // The close is not awaited; clearing the handle makes IsOurs reject any later signals of the
    // old session.
    QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(kPortalService, FSession, kSessionInterface, QStringLiteral("Close")));
    FSession.clear();
}

void TPortalHotKeyService::Bind() {
    // FBinding stays true from CreateSession until BindShortcuts answers, so Bind retries every 50
    // ms until then.
    if (FBinding) {
        // The answer under way is for an older set: bind again after it.
        FBindTimer.start(50);
        return;
    }
    // Each bind uses a fresh session, so the whole wanted set is bound together and the closed
    // session's shortcuts go away.
    CloseSession();
    QList<TPortalShortcut> shortcuts;
    for (const TShortcut& shortcut : std::as_const(FShortcuts)) {
        if (!shortcut.Wanted)
            continue;
        QVariantMap properties{{QStringLiteral("description"), shortcut.Description}};
        if (!shortcut.Trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.Trigger);
        shortcuts.append({shortcut.Name, properties});
    }
    // With nothing wanted the old session is simply closed; with no portal nothing is asked for.
    if (shortcuts.isEmpty() || FMissing) {
        emit BindingsChanged();
        return;
    }
    FBinding = true;
    QVariantMap options{{QStringLiteral("session_handle_token"), TPortalRequest::NewToken()}};
    TPortalRequest::Call(kGlobalShortcuts, QStringLiteral("CreateSession"), {options}, this,
                         [this, shortcuts](uint response, const QVariantMap& results) {
                             const QString session = TPortalRequest::SessionHandle(results);
                             // On any failure no session is kept; only prNoPortal marks the portal
                             // as missing.
                             if (response != prGranted || session.isEmpty()) {
                                 if (response == prNoPortal)
                                     FMissing = true;
                                 FBinding = false;
                                 emit BindingsChanged();
                                 return;
                             }
                             // The session is stored before BindShortcuts answers, so activations
                             // that arrive early already match.
                             FSession = session;
                             TPortalRequest::Call(kGlobalShortcuts, QStringLiteral("BindShortcuts"),
                                                  {QVariant::fromValue(QDBusObjectPath(session)),
                                                   QVariant::fromValue(shortcuts), QString(), QVariantMap()},
                                                  this, [this](uint, const QVariantMap&) {
                                                      // What the desktop made of them is asked for when
                                                      // shown.
                                                      FBinding = false;
                                                      // The response is ignored; the flag is cleared
                                                      // either way.
                                                      emit BindingsChanged();
                                                  });
                         });
}

void TPortalHotKeyService::ListBindings(QObject* context,
                                        std::function<void(const QList<THotKeyBinding>&)> done) {
    // Without a session the callback runs at once with an empty list.
    if (FSession.isEmpty()) {
        done({});
        return;
    }
    TPortalRequest::Call(
        kGlobalShortcuts, QStringLiteral("ListShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(FSession)), QVariantMap()}, context,
        [done = std::move(done)](uint response, const QVariantMap& results) {
            QList<THotKeyBinding> bindings;
            // Any answer other than prGranted gives an empty list; missing properties become empty
            // strings.
            if (response == prGranted)
                for (const TPortalShortcut& shortcut :
                     ShortcutsOf(results.value(QStringLiteral("shortcuts"))))
                    bindings.append(
                        {shortcut.Properties.value(QStringLiteral("description")).toString(),
                         shortcut.Properties.value(QStringLiteral("trigger_description")).toString()});
            done(bindings);
        });
}

void TPortalHotKeyService::Configure() {
    // Asks the portal to show its own dialog for the current session; the reply is not awaited.
    if (!CanConfigure())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kGlobalShortcuts,
                                                          QStringLiteral("ConfigureShortcuts"));
    message << QVariant::fromValue(QDBusObjectPath(FSession)) << QString() << QVariantMap();
    QDBusConnection::sessionBus().asyncCall(message);
}

bool TPortalHotKeyService::IsOurs(const QDBusMessage& message, QString& shortcut) const {
    // (session handle, shortcut id, timestamp, options)
    const QVariantList arguments = message.arguments();
    if (FSession.isEmpty() || arguments.size() < 2)
        return false;
    // The shortcut id is filled in even when the session does not match; only the return value
    // says whether it is ours.
    shortcut = arguments[1].toString();
    return arguments[0].value<QDBusObjectPath>().path() == FSession;
}

void TPortalHotKeyService::PortalActivated(const QDBusMessage& message) {
    QString shortcut;
    if (!IsOurs(message, shortcut))
        return;
    const quint32 id = IdOfName(shortcut);
    // Unknown names and shortcuts no longer wanted are ignored.
    if (id == 0 || !FShortcuts[id].Wanted)
        return;
    // Remembers the pressed shortcut until Deactivated, so Deliver knows the keys are still down.
    FHeldId = id;
    emit Activated(id);
}

void TPortalHotKeyService::Deliver(quint32 id, THotKeyDelivery delivery) {
    // Nothing to type: the command could not run. The clipboard keeps what it holds.
    if (!delivery.Enabled)
        return;
    // A newer delivery replaces an older one that is still waiting, and the older value is wiped
    // first.
    WipeText(FHeld.Value);
    FHeld = std::move(delivery);
    // Typing while the shortcut is still held would mix with the user's keys, so Deliver waits for
    // Deactivated or kReleaseTimeoutMs; a delivery for another identifier is typed at once.
    if (id == FHeldId)
        FReleaseTimer.start(kReleaseTimeoutMs);
    else
        TypeHeld();
}

void TPortalHotKeyService::PortalDeactivated(const QDBusMessage& message) {
    QString shortcut;
    if (!IsOurs(message, shortcut) || IdOfName(shortcut) != FHeldId)
        return;
    // Cleared before typing, so a later Deliver for the same identifier does not wait for a
    // release that already happened.
    FHeldId = 0;
    TypeHeld();
}

void TPortalHotKeyService::TypeHeld() {
    FReleaseTimer.stop();
    // FHeld is reset after each use, so the second of the timer and Deactivated finds nothing to
    // do.
    if (!FHeld.Enabled)
        return;
    // Moved out and reset before typing, so a Deliver during typing cannot touch this value.
    THotKeyDelivery delivery = std::move(FHeld);
    FHeld = {};
    TypeOrCopy(std::move(delivery));
}

void TPortalHotKeyService::TypeOrCopy(THotKeyDelivery delivery) {
    // The shared copy keeps the delivery alive for the callback after this method returns; the
    // value is wiped once it has been typed or copied.
    auto copy = std::make_shared<THotKeyDelivery>(std::move(delivery));
    FKeyboard->Type(copy->Value, [this, copy](bool typed) {
        if (!typed) {
            if (copy->Copy)
                copy->Copy(copy->Value);
            Notify(kFallbackNotice);
        }
        WipeText(copy->Value);
    });
}

void TPortalHotKeyService::Notify(const QString& text) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Arguments follow the notification interface: app name, replaces id 0 for a new notification,
    // icon, summary, body, no actions, no hints, and -1 for the server's default timeout.
    message << QStringLiteral("Tresoria") << 0u << QStringLiteral("tresafe") << QStringLiteral("Tresoria")
            << text << QStringList() << QVariantMap() << -1;
    QDBusConnection::sessionBus().asyncCall(message);
}
