/*
 * Types queued text through a RemoteDesktop portal keyboard. Type queues text with its callback;
 * without a session, Start chains CreateSession, SelectDevices and Start, each waiting for the
 * previous Response, and only then sets FSession and sends the queue. Each character goes out as a
 * press and a release NotifyKeyboardKeysym call. FStarting keeps a second start from beginning
 * while one runs, FRefused is sticky for the object's lifetime, and every queued text is wiped
 * once converted or answered.
 */
#include "tr_remotekeyboard.h"

#include "tr_portalrequest.h"
#include "tr_wipe_qt.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

namespace {

const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint kKeyboardDevice = 1;
constexpr uint kPersistUntilRevoked = 2;
constexpr quint32 kUnicodeKeySymBase = 0x01000000;
constexpr quint32 kKeySymReturn = 0xff0d;
constexpr quint32 kKeySymTab = 0xff09;

} // namespace

// Example: "a\té€" gives 0x61, 0xff09, 0xe9, 0x010020ac. Control characters other than line breaks
// and tab (below 0x20 and 0x7f to 0x9f) are dropped, and "\r\n" types Return twice.
QList<quint32> KeySymsOfText(const QString& text) {
    QList<quint32> keysyms;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\n' || c == U'\r')
            keysyms.append(kKeySymReturn);
        else if (c == U'\t')
            keysyms.append(kKeySymTab);
        else if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff))
            keysyms.append(c);
        else if (c > 0xff)
            keysyms.append(kUnicodeKeySymBase + c);
        // Other control characters have no key to type.
    }
    return keysyms;
}

TRemoteKeyboard::TRemoteKeyboard(TTokenRead readToken, TTokenWrite writeToken, QObject* parent)
    : QObject(parent), FReadToken(std::move(readToken)), FWriteToken(std::move(writeToken)) {}

// The Close call is not awaited, and queued texts are wiped without their callbacks being called.
TRemoteKeyboard::~TRemoteKeyboard() {
    if (!FSession.isEmpty())
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            kPortalService, FSession, kSessionInterface, QStringLiteral("Close")));
    for (TPending& pending : FPending)
        WipeText(pending.Text);
}

void TRemoteKeyboard::Type(const QString& text, TDone done) {
    // Here done runs synchronously, before Type returns, unlike the other paths.
    if (FRefused) {
        done(false);
        return;
    }
    // While a start is running the text just waits in the queue; the start's end sends or fails
    // it.
    FPending.append({text, std::move(done)});
    if (!FSession.isEmpty())
        SendKeys();
    else if (!FStarting)
        Start();
}

void TRemoteKeyboard::Start() {
    FStarting = true;
    const QString sessionToken = TPortalRequest::NewToken();
    // The session token names the last element of the session's object path.
    QVariantMap options{{QStringLiteral("session_handle_token"), sessionToken}};
    TPortalRequest::Call(
        kRemoteDesktop, QStringLiteral("CreateSession"), {options}, this,
        [this](uint response, const QVariantMap& results) {
            const QString session = TPortalRequest::SessionHandle(results);
            if (response != prGranted || session.isEmpty()) {
                Fail();
                return;
            }
            QVariantMap select{{QStringLiteral("types"), kKeyboardDevice},
                               {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
            // With a stored restore token the portal may skip asking the user again.
            const QString token = FReadToken ? FReadToken() : QString();
            if (!token.isEmpty())
                select.insert(QStringLiteral("restore_token"), token);
            TPortalRequest::Call(
                kRemoteDesktop, QStringLiteral("SelectDevices"),
                {QVariant::fromValue(QDBusObjectPath(session)), select}, this,
                [this, session](uint response, const QVariantMap&) {
                    if (response != prGranted) {
                        Fail();
                        return;
                    }
                    TPortalRequest::Call(
                        kRemoteDesktop, QStringLiteral("Start"),
                        {QVariant::fromValue(QDBusObjectPath(session)), QString(), QVariantMap()}, this,
                        [this, session](uint response, const QVariantMap& results) {
                            const uint devices = results.value(QStringLiteral("devices")).toUInt();
                            // Only a user cancel, or a granted session without the keyboard bit in
                            // the devices mask, sets FRefused; prFailed and prNoPortal leave it
                            // unset so the next Type tries a new session.
                            if (response != prGranted || !(devices & kKeyboardDevice)) {
                                // Refused by the user, or a session without the keyboard.
                                if (response == prCancelled || response == prGranted)
                                    FRefused = true;
                                Fail();
                                return;
                            }
                            // The token is good for one restore; the next run needs the new one.
                            const QString restore = results.value(QStringLiteral("restore_token")).toString();
                            // An answer without restore_token stores an empty string, replacing
                            // the old token.
                            if (FWriteToken)
                                FWriteToken(restore);
                            // FSession is set only after all three steps, so IsStarted stays false
                            // until keys can be sent.
                            FSession = session;
                            FStarting = false;
                            // Watching Closed lets a revoked session clear FSession instead of
                            // sending keys into a dead session.
                            QDBusConnection::sessionBus().connect(kPortalService, FSession, kSessionInterface,
                                                                  QStringLiteral("Closed"), this,
                                                                  SLOT(SessionClosed()));
                            SendKeys();
                        });
                });
        });
}

// Clearing FStarting lets a later Type start over; every queued text is answered false.
void TRemoteKeyboard::Fail() {
    FStarting = false;
    Answer(false);
}

void TRemoteKeyboard::SessionClosed() {
    // The desktop ended the session (the user revoked it): the next press asks again.
    QDBusConnection::sessionBus().disconnect(kPortalService, FSession, kSessionInterface,
                                             QStringLiteral("Closed"), this, SLOT(SessionClosed()));
    FSession.clear();
}

void TRemoteKeyboard::SendKeys() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusObjectPath session(FSession);
    // The queue is taken out first, so a callback that calls Type queues into a fresh list rather
    // than the one being walked.
    QList<TPending> pending = std::move(FPending);
    FPending.clear();
    for (TPending& item : pending) {
        QList<quint32> keysyms = KeySymsOfText(item.Text);
        WipeText(item.Text);
        // A text of only dropped characters counts as typed, answered at once.
        if (keysyms.isEmpty()) {
            if (item.Done)
                item.Done(true);
            continue;
        }
        // The calls go out in order on one connection; the last answer tells
        // whether the session still took keys.
        QDBusPendingCall last = QDBusPendingCall::fromCompletedCall(QDBusMessage());
        for (const quint32 keysym : keysyms) {
            // State 1 presses the key and 0 releases it, so each character is a full keystroke.
            for (const uint state : {1u, 0u}) {
                QDBusMessage message = QDBusMessage::createMethodCall(
                    kPortalService, kPortalPath, kRemoteDesktop, QStringLiteral("NotifyKeyboardKeysym"));
                message << QVariant::fromValue(session) << QVariantMap() << int(keysym) << state;
                last = bus.asyncCall(message);
            }
        }
        // Overwrites the key symbols so the typed value does not stay in the list's memory.
        keysyms.fill(0);
        auto* watcher = new QDBusPendingCallWatcher(last, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, done = std::move(item.Done)] {
                    watcher->deleteLater();
                    // Only the last call is checked; an error drops the session so the next Type
                    // asks the portal again, while keys already sent stay typed.
                    const bool typed = !watcher->isError();
                    if (!typed)
                        SessionClosed();
                    if (done)
                        done(typed);
                });
    }
}

// Each callback gets the same answer, and each text is wiped before its callback runs.
void TRemoteKeyboard::Answer(bool typed) {
    QList<TPending> pending = std::move(FPending);
    FPending.clear();
    for (TPending& item : pending) {
        WipeText(item.Text);
        if (item.Done)
            item.Done(typed);
    }
}
