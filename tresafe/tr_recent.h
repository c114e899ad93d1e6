// The list of recently used files: full paths, newest first, at most a
// maximum number of entries.
#pragma once

#include <QStringList>

class TRecentFiles {
public:
    static constexpr int kDefaultMaxCount = 4;
    // The most entries the list ever holds (the settings dialog's range).
    static constexpr int kLargestMaxCount = 10;

    // Puts the path at the top. A path already listed (compared without regard
    // to case) moves up and takes the new spelling; the oldest entries beyond
    // the maximum fall off.
    void Add(const QString& path);
    void Clear() { FItems.clear(); }

    // Cuts the list when it is longer than the new maximum; a maximum outside
    // 0 ... kLargestMaxCount (a hand-edited settings file) is brought into it.
    void SetMaxCount(int count);
    int MaxCount() const { return FMaxCount; }

    const QStringList& Items() const { return FItems; }
    int Count() const { return static_cast<int>(FItems.size()); }
    QString Item(int index) const { return FItems.value(index); }

    // Menu caption of entry index: access character 1 ... 9, then A ... Z, a
    // blank and the path (ampersands doubled so the menu shows them).
    static QString MenuCaption(int index, const QString& path);

private:
    QStringList FItems;
    int FMaxCount = kDefaultMaxCount;
};
