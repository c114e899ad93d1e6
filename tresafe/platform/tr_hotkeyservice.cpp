#include "tr_hotkeyservice.h"

#include "tr_portalhotkeys.h"
#include "tr_x11hotkeys.h"

#include <QGuiApplication>

std::unique_ptr<THotKeyService> THotKeyService::Create(TStore store, QObject* parent) {
    // A Wayland session whose X11 compatibility server runs us keeps the X11
    // path: its grabs then work while one of its windows has the focus.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        QGuiApplication::platformName() == QLatin1String("wayland"))
        return std::make_unique<TPortalHotKeyService>(std::move(store), parent);
    return std::make_unique<TX11HotKeyService>(parent);
}
