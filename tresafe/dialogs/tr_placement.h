// Where a dialog of the windowed program appears: 50 pixels right of and below
// its owner, pulled back so that it keeps 50 pixels from the right and bottom
// edges of the work area.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top left corner for a dialog of the given frame size whose owner's frame
// starts at ownerTopLeft, inside the work area.
QPoint DialogPosition(QPoint ownerTopLeft, QSize dialogSize, const QRect& workArea);

// Moves the dialog there. A dialog without an owner window keeps its position.
// A dialog not yet resized by its code gets its layout's size first.
void PlaceDialog(QWidget* dialog, QWidget* owner);
