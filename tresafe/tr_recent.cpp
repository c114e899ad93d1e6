/*
 * Keeps recently used paths newest first. Add and SetMaxCount share one trimming step, so the list
 * never grows past the current maximum.
 */
#include "tr_recent.h"

#include <algorithm>

void TRecentFiles::Add(const QString& path) {
    if (path.isEmpty())
        return;
    // Every match that differs only in case is removed first. Adding "/A/x" and then "/a/X" leaves
    // a single entry spelled "/a/X".
    FItems.removeIf([&](const QString& item) { return item.compare(path, Qt::CaseInsensitive) == 0; });
    FItems.prepend(path);
    // SetMaxCount is reused here to drop the oldest entries from the end.
    SetMaxCount(FMaxCount);
}

void TRecentFiles::SetMaxCount(int count) {
    FMaxCount = std::clamp(count, 0, kLargestMaxCount);
    while (FItems.size() > FMaxCount)
        FItems.removeLast();
}

QString TRecentFiles::MenuCaption(int index, const QString& path) {
    QString access;
    // Index 0 gets "&1", index 8 gets "&9", index 9 gets "&A" and index 34 gets "&Z". From index
    // 35 on, the caption has no access character.
    if (index >= 0 && index < 9)
        access = QString::number(index + 1);
    else if (index >= 9 && index < 9 + 26)
        access = QChar(u'A' + (index - 9));
    QString shown = path;
    shown.replace(u'&', QStringLiteral("&&"));
    return access.isEmpty() ? shown : u'&' + access + u' ' + shown;
}
