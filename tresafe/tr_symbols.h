// The key symbols (ilSymbols): small pictures a key can carry, chosen in the
// key dialog and shown in the key list. A key stores the symbol's number.
#pragma once

#include <QIcon>

class QPainter;
class QRect;

// Number of symbols; numbers 0 ... count - 1 have a picture.
int KeySymbolCount();
// The picture of symbol n; an empty icon for a number without one (key files
// may carry numbers beyond this set).
QIcon KeySymbol(int n);
// Draws symbol n (enabled) with its top left corner at the rectangle's.
void DrawKeySymbol(QPainter& painter, const QRect& rect, int n);
