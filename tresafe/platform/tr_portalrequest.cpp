/*
 * Runs one portal call that answers later through a Request object and hands its Response to a
 * single callback. Call builds a TPortalRequest owned by the caller's context, subscribes to the
 * predicted request path, sends the method asynchronously, and moves the subscription if the
 * portal returns a different path. Finish is the only way out: from a Response signal or from a
 * failed call it unsubscribes, schedules deletion and runs the callback once.
 */
#include "tr_portalrequest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The request path the portal will use: our unique bus name without the
// colon, dots as underscores, then the token.
QString RequestPath(const QString& token) {
    QString sender = QDBusConnection::sessionBus().baseService();
    // The unique name ":1.42" becomes "1_42", giving a path like ".../request/1_42/tresafe3_…".
    sender.remove(0, 1).replace(u'.', u'_');
    return kPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

} // namespace

TPortalRequest::TPortalRequest(QObject* context, TDone done) : QObject(context), FDone(std::move(done)) {}

QString TPortalRequest::NewToken() {
    // The counter keeps tokens distinct within the run; the random part keeps them distinct across
    // runs that share a bus name pattern.
    static uint counter = 0;
    return QStringLiteral("tresafe%1_%2").arg(++counter).arg(QRandomGenerator::global()->generate());
}

QString TPortalRequest::SessionHandle(const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // Both checks must pass for the object path branch; a plain string handle falls to toString,
    // and an absent key gives an empty string, which callers treat as failure.
    if (handle.canConvert<QDBusObjectPath>() && handle.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return handle.value<QDBusObjectPath>().path();
    return handle.toString();
}

void TPortalRequest::Call(const QString& interface, const QString& method, QVariantList arguments,
                          QObject* context, TDone done) {
    auto* request = new TPortalRequest(context, std::move(done));
    const QString token = NewToken();
    // With no arguments, a fresh options map becomes the only argument.
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    // Subscribing first matters: a Response sent before the subscription would be lost and done
    // would never run.
    request->Listen(RequestPath(token));

    QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    message.setArguments(arguments);
    // A portal dialog waits for the user as long as it takes; the call itself
    // only hands out the request path.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), request);
    // The lambda and the watcher both live under request, which is a child of context, so deleting
    // context cancels the reply handling.
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            // These errors mean nothing answers the call at all, which callers tell apart from a
            // portal that took the call and failed.
            const bool missing = reply.error().type() == QDBusError::ServiceUnknown ||
                                 reply.error().type() == QDBusError::UnknownInterface ||
                                 reply.error().type() == QDBusError::UnknownMethod ||
                                 reply.error().type() == QDBusError::UnknownObject;
            request->Finish(missing ? prNoPortal : prFailed, {});
            return;
        }
        // Portals older than handle_token choose their own path.
        if (reply.value().path() != request->FPath)
            request->Listen(reply.value().path());
    });
}

// Moving to a new path drops the old subscription so only one path can end the request.
void TPortalRequest::Listen(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!FPath.isEmpty())
        bus.disconnect(kPortalService, FPath, kRequestInterface, QStringLiteral("Response"), this,
                       SLOT(Response(uint, QVariantMap)));
    FPath = path;
    bus.connect(kPortalService, FPath, kRequestInterface, QStringLiteral("Response"), this,
                SLOT(Response(uint, QVariantMap)));
}

void TPortalRequest::Response(uint response, const QVariantMap& results) {
    Finish(response, results);
}

void TPortalRequest::Finish(uint response, const QVariantMap& results) {
    // An empty callback marks a finished request, so a late Response after an error, or a second
    // signal, does nothing.
    if (!FDone)
        return;
    QDBusConnection::sessionBus().disconnect(kPortalService, FPath, kRequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(Response(uint, QVariantMap)));
    // The callback is taken out first and deletion is deferred, so done may start another Call or
    // run the event loop without touching a destroyed object.
    TDone done = std::move(FDone);
    FDone = nullptr;
    deleteLater();
    done(response, results);
}
