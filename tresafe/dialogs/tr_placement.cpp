#include "tr_placement.h"

#include <QScreen>
#include <QWidget>

namespace {
constexpr int kOffset = 50;
}

QPoint DialogPosition(QPoint ownerTopLeft, QSize dialogSize, const QRect& workArea) {
    int left = ownerTopLeft.x() + kOffset;
    int top = ownerTopLeft.y() + kOffset;
    // The work area's right and bottom are exclusive edges here (x + width).
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    if (left > workRight - dialogSize.width() - kOffset)
        left = workRight - dialogSize.width() - kOffset;
    if (top + dialogSize.height() > workBottom - kOffset)
        top = workBottom - dialogSize.height() - kOffset;
    return {left, top};
}

void PlaceDialog(QWidget* dialog, QWidget* owner) {
    if (!dialog || !owner)
        return;
    QWidget* ownerWindow = owner->window();
    QScreen* screen = ownerWindow->screen();
    if (!screen)
        return;
    // A dialog that chose its size (a stored one, or one its columns need)
    // keeps it; the others get the size their layout asks for.
    if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
    const QSize frame = dialog->frameGeometry().size();
    dialog->move(DialogPosition(ownerWindow->frameGeometry().topLeft(), frame, screen->availableGeometry()));
}
