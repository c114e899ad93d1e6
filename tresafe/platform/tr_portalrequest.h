// One call of a desktop portal method that answers later through a Request
// object: the caller names the object's last path element (handle_token), we
// listen on that path before the call goes out so no answer can slip by, and
// the Response signal (0 granted, 1 cancelled by the user, 2 failed) ends it.
#pragma once

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The answers a Request object gives, plus one for a call the portal never took.
enum TPortalResponse : uint { prGranted = 0, prCancelled = 1, prFailed = 2, prNoPortal = 3 };

class TPortalRequest : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(uint response, const QVariantMap& results)>;

    // Calls interface.method with the arguments; the last argument is the
    // options map, to which the handle_token is added. done runs exactly
    // once, from the event loop, unless context goes first.
    static void Call(const QString& interface, const QString& method, QVariantList arguments,
                     QObject* context, TDone done);
    // A fresh token that is a valid object path element.
    static QString NewToken();
    // The session handle of a CreateSession answer: GlobalShortcuts gives it
    // as a string, RemoteDesktop as an object path.
    static QString SessionHandle(const QVariantMap& results);

private slots:
    void Response(uint response, const QVariantMap& results);

private:
    TPortalRequest(QObject* context, TDone done);
    void Listen(const QString& path);
    void Finish(uint response, const QVariantMap& results);

    TDone FDone;
    QString FPath;
};
