/*
 * Loads the key symbol pictures from resources once, as ":/symbols/00.png", "01.png" and so on, up
 * to the first missing number. The count and all lookups use that one cached vector. Numbers
 * outside it give an empty icon or draw nothing.
 */
#include "tr_symbols.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QVector>

namespace {

const QVector<QPixmap>& Pixmaps() {
    static const QVector<QPixmap> pixmaps = [] {
        QVector<QPixmap> list;
        for (int i = 0;; ++i) {
            // The number is padded to two digits with zeros. From 100 on it simply has three
            // digits.
            const QString name = QString(":/symbols/%1.png").arg(i, 2, 10, QChar('0'));
            if (!QFile::exists(name))
                break;
            list.append(QPixmap(name));
        }
        return list;
    }();
    return pixmaps;
}

} // namespace

int KeySymbolCount() {
    return Pixmaps().size();
}

QIcon KeySymbol(int n) {
    if (n < 0 || n >= Pixmaps().size())
        return {};
    return QIcon(Pixmaps().at(n));
}

void DrawKeySymbol(QPainter& painter, const QRect& rect, int n) {
    if (n < 0 || n >= Pixmaps().size())
        return;
    // The pixmap is drawn at its own size; only the rectangle's corner is used, not its size.
    painter.drawPixmap(rect.topLeft(), Pixmaps().at(n));
}
