// The pictures of the message dialog, drawn in code at 32 x 32 pixels:
// 0 warning triangle, 1 error disc with cross, 2 information bubble, 3 question
// bubble, 4 two keys with a padlock, 5 green disc with tick, 6 red disc with bar.
#pragma once

#include <QPixmap>

constexpr int kMessageIconCount = 7;
QPixmap MessageIcon(int index);
