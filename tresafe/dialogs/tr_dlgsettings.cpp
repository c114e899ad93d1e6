/*
 * Keeps what dialogs remember in one settings file that the program registers through
 * SetDialogSettings. Every read and write goes through that shared pointer. While it is null,
 * reads return the caller's default and writes do nothing. Writes swallow EIniFileException, so a
 * file that cannot be written never reaches a dialog. The size and column helpers build on the
 * same file. They use the keys Width, Height and ColumnN inside the caller's section and bracket
 * several writes with BeginUpdate/EndUpdate.
 */
#include "tr_dlgsettings.h"

#include "tl_ini.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// Not owned here; the caller keeps the file alive and clears it before the file goes.
TIniFile* gSettings = nullptr;

const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

// ColumnKey(2) gives "Column2".
QString ColumnKey(int column) {
    return QStringLiteral("Column%1").arg(column);
}

} // namespace

void SetDialogSettings(TIniFile* settings) {
    gSettings = settings;
}

TIniFile* DialogSettings() {
    return gSettings;
}

int ReadDialogInteger(const QString& section, const QString& key, int def) {
    return gSettings ? gSettings->ReadInteger(section, key, def) : def;
}

bool ReadDialogBool(const QString& section, const QString& key, bool def) {
    return gSettings ? gSettings->ReadBool(section, key, def) : def;
}

void WriteDialogInteger(const QString& section, const QString& key, int value) {
    if (!gSettings)
        return;
    try {
        gSettings->WriteInteger(section, key, value);
    } catch (const EIniFileException&) {
    }
}

void WriteDialogBool(const QString& section, const QString& key, bool value) {
    if (!gSettings)
        return;
    try {
        gSettings->WriteBool(section, key, value);
    } catch (const EIniFileException&) {
    }
}

void RestoreDialogSize(QWidget* dialog, const QString& section, QSize defaultSize) {
    QSize size(ReadDialogInteger(section, kWidth, defaultSize.width()),
               ReadDialogInteger(section, kHeight, defaultSize.height()));
    // The minimum comes first and the screen bound last, so the screen wins when both disagree.
    // For example, stored 300x200 with a minimum hint of 400x250 on a 1920x1040 area gives
    // 400x250.
    size = size.expandedTo(dialog->minimumSizeHint());
    // A size stored on a larger screen must still fit this one.
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    // With neither a widget screen nor a primary screen, the size stays unbounded.
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size);
}

void StoreDialogSize(const QWidget* dialog, const QString& section) {
    if (!gSettings)
        return;
    try {
        gSettings->BeginUpdate();
        gSettings->WriteInteger(section, kWidth, dialog->width());
        gSettings->WriteInteger(section, kHeight, dialog->height());
        gSettings->EndUpdate();
    } catch (const EIniFileException&) {
    }
}

void RestoreColumnWidths(QHeaderView* header, const QString& section) {
    for (int column = 0; column < header->count(); ++column) {
        // -1 marks "nothing stored". Zero is skipped as well, and a positive width below the
        // header's minimum section size is raised to that minimum.
        const int width = ReadDialogInteger(section, ColumnKey(column), -1);
        // A column dragged to nothing cannot be found again by the person.
        if (width > 0)
            header->resizeSection(column, std::max(width, header->minimumSectionSize()));
    }
}

void StoreColumnWidths(const QHeaderView* header, const QString& section) {
    if (!gSettings)
        return;
    try {
        gSettings->BeginUpdate();
        // Every section is written, including the stretched last one.
        for (int column = 0; column < header->count(); ++column)
            gSettings->WriteInteger(section, ColumnKey(column), header->sectionSize(column));
        gSettings->EndUpdate();
    } catch (const EIniFileException&) {
    }
}
