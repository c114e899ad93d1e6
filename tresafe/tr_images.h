// The pictures of commands and category tree nodes by their number in the
// window's image list (ilImages): 17 keys, 18 TAN lists, 19 category,
// 20 TAN list, 33 welcome, the others belong to the commands (37 closes the
// task bar strip, 38 copies the one-time code).
#pragma once

#include <QIcon>

inline constexpr int kImageCount = 39;

// An empty icon for numbers outside the list.
QIcon ImagesIcon(int picture);
// The program's icon.
QIcon ProgramIcon();
