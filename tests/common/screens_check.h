// The screenshot check shared by the library's and the program's dialogs: a
// dialog is shown on a real X server, its picture saved to
// $TRESORIA_SCREENSHOTS (or the temporary folder), and no caption may be cut
// off and no control may lie outside the window.
#pragma once

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace screens {
inline QString ShotFolder() {
    QString folder = qEnvironmentVariable("TRESORIA_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir::temp().filePath("tresoria-screens");
    QDir().mkpath(folder);
    return folder;
}

inline QString Plain(QString caption) {
    return caption.remove(u'&');
}

// Single-line captions fit their control; every control lies inside the window.
inline void CheckFits(QWidget* window) {
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(window))
            continue;
        const QRect inWindow(child->mapTo(window, QPoint(0, 0)), child->size());
        QVERIFY2(window->rect().contains(inWindow),
                 qPrintable(child->objectName() + " outside at " + QString::number(inWindow.x()) + "," +
                            QString::number(inWindow.width())));
        const QFontMetrics fm(child->font());
        if (auto* button = qobject_cast<QPushButton*>(child)) {
            QVERIFY2(fm.horizontalAdvance(Plain(button->text())) + 8 <= button->width(),
                     qPrintable(button->text() + " cut off"));
        } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
            QVERIFY2(fm.horizontalAdvance(Plain(check->text())) + 20 <= check->width(),
                     qPrintable(check->text() + " cut off"));
        } else if (auto* label = qobject_cast<QLabel*>(child)) {
            if (label->pixmap().isNull() && !label->wordWrap() && !label->text().isEmpty())
                QVERIFY2(fm.horizontalAdvance(Plain(label->text())) <= label->width(),
                         qPrintable(label->text() + " cut off"));
            if (label->wordWrap())
                QVERIFY2(label->heightForWidth(label->width()) <= std::max(label->height(), 45) ||
                             label->objectName() == "txMessage",
                         qPrintable(label->text() + " too high"));
        }
    }
}

inline void Shoot(QWidget* window, const QString& name) {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(50);
    QVERIFY(window->grab().save(QDir(ShotFolder()).filePath(name + ".png")));
    CheckFits(window);
}
} // namespace screens
