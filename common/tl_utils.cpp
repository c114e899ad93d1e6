/*
 * Small shared helpers: path joining, screen geometry, the dialog font, the main-window lookup,
 * and beeps and address opening through replaceable hooks. Each hook is a function-local static,
 * made on first use. Beep and OpenUrl call the hook when one is set and the Qt default otherwise.
 * The Set functions swap in a new hook and return the old one so that it can be put back.
 */
#include "tl_utils.h"

#include <algorithm>

#include "tr_codepage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace {
std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}
std::function<void(const QString&)>& UrlOpenHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

QString JoinPath(const QString& dir, const QString& name) {
    if (dir.isEmpty())
        return name;
    if (dir.endsWith(u'/') || name.startsWith(u'/'))
        return dir + name;
    return dir + u'/' + name;
}

QRect DesktopWorkArea(const QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a fixed 1024 x 768 area stands in.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect FitIntoWorkAreas(QPoint topLeft, QSize size, const QList<QRect>& areas) {
    const QList<QRect> known = areas.isEmpty() ? QList<QRect>{QRect(0, 0, 1024, 768)} : areas;
    // Distances in 64 bits: stored values may be anything an int holds.
    const auto distance = [&](const QRect& area) {
        const qint64 x = topLeft.x(), y = topLeft.y();
        // Distance is the sum of the horizontal and vertical gaps to the area, and 0 inside it.
        // Example: point (-50, 100) and area (0, 0, 1920, 1080) give 50 + 0 = 50.
        const qint64 dx = x < area.left() ? area.left() - x : x > area.right() ? x - area.right() : 0;
        const qint64 dy = y < area.top() ? area.top() - y : y > area.bottom() ? y - area.bottom() : 0;
        return dx + dy;
    };
    const QRect* area = &known.front();
    // The comparison is strict, so on a tie the earlier area is kept.
    for (const QRect& candidate : known)
        if (distance(candidate) < distance(*area))
            area = &candidate;
    const int width = std::clamp(size.width(), 1, std::max(1, area->width()));
    const int height = std::clamp(size.height(), 1, std::max(1, area->height()));
    // Example: a window of 2000 x 500 stored at (1900, 10) in a 1920 x 1080 area becomes 1920
    // wide, and left = clamp(1900, 0, 0) = 0.
    const int left = std::clamp(topLeft.x(), area->left(), area->left() + area->width() - width);
    const int top = std::clamp(topLeft.y(), area->top(), area->top() + area->height() - height);
    return QRect(left, top, width, height);
}

QFont DialogFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

QWidget* ApplicationMainForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    return nullptr;
}

void Beep() {
    // An empty std::function tests false, so clearing the hook brings back QApplication::beep.
    if (BeepHook())
        BeepHook()();
    else
        QApplication::beep();
}

std::function<void()> SetBeepHook(std::function<void()> hook) {
    return std::exchange(BeepHook(), std::move(hook));
}

void OpenUrl(const QString& address) {
    if (UrlOpenHook())
        UrlOpenHook()(address);
    else
        QDesktopServices::openUrl(QUrl(address));
}

std::function<void(const QString&)> SetUrlOpenHook(std::function<void(const QString&)> hook) {
    return std::exchange(UrlOpenHook(), std::move(hook));
}

bool IsAnsiText(const QString& text) {
    return IsAnsiRepresentable(text.toStdString());
}

QValidator::State TtvAnsiValidator::validate(QString& input, int&) const {
    if (IsAnsiText(input))
        return Acceptable;
    // The beep marks the refused keystroke, and the edit keeps its previous text.
    Beep();
    return Invalid;
}
