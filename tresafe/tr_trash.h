// Moving a file to the user's trash the way desktop file managers do, so it
// can be restored from there: the file goes to "files" of a trash folder and
// a ".trashinfo" beside it in "info" says where it came from and when. Files
// on the home file system go to $XDG_DATA_HOME/Trash (~/.local/share/Trash);
// files on another file system go to that file system's own trash
// ($topdir/.Trash/<uid> when an administrator set it up safely, otherwise
// $topdir/.Trash-<uid>), never copied across file systems.
#pragma once

#include <QString>

// False, and the file untouched, when no trash could take it.
bool MoveToTrash(const QString& path);
