// How the window manager is to treat the task bar strip on X11: as a dock
// window, the type desktop panels and bars use. The window manager then keeps
// it above ordinary windows, draws no frame, leaves it where the program puts
// it and lists it in no task bar or pager. Without X11 nothing happens; the
// window's own flags (frameless, stays on top) still apply.
#pragma once

#include <QStringList>

class QWidget;

// Sets the window type and the states above, sticky, skip task bar and skip
// pager on the window's native X11 window. Call it before the window is first
// shown: window managers read these properties when a window is mapped.
void MarkAsDockWindow(QWidget* window);

// The names of the window's X11 window type and states as the window manager
// sees them (for the tests; empty without X11).
QStringList WindowTypeNames(const QWidget* window);
QStringList WindowStateNames(const QWidget* window);
