/*
 * Draws the message dialog's pictures at run time into transparent 32 x 32 pixmaps with
 * antialiasing. MessageIcon picks the picture by index and uses three painting helpers: Disc for
 * the round backgrounds, Bubble for the speech bubbles with a mark, and Key for the rotated keys.
 * The helpers paint in the pixmap's own coordinates on the painter they are given. Only Key saves
 * and restores the painter, so Disc and Bubble leave their pen, brush and font set.
 */
#include "tl_msgbx_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void Disc(QPainter& p, const QColor& light, const QColor& dark) {
    // The focus lies up and left of the disc's centre (16, 16), so the light colour sits at the
    // upper left. The lower right rim is more than 22 pixels away and gets the plain dark colour.
    QRadialGradient fill(QPointF(12, 10), 22);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(130), 1));
    p.setBrush(fill);
    // The 1.5 inset keeps the outline inside the pixmap: 1.5 + 29 = 30.5, plus half the 1-pixel
    // pen.
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
}

void Bubble(QPainter& p, QChar mark) {
    QPainterPath bubble;
    // The bubble is only 24 high, which leaves room below for the tail down to y 30.5.
    bubble.addEllipse(QRectF(1.5, 1.5, 29, 24));
    QPainterPath tail;
    tail.moveTo(8, 20);
    tail.lineTo(5, 30.5);
    tail.lineTo(16, 24);
    tail.closeSubpath();
    // United into one shape, so the outline runs around bubble and tail without a stroke where
    // they join.
    bubble = bubble.united(tail);
    p.setPen(QPen(QColor(90, 110, 140), 1));
    p.setBrush(Qt::white);
    p.drawPath(bubble);
    QFont font(QStringLiteral("Serif"));
    font.setBold(true);
    font.setPixelSize(19);
    p.setFont(font);
    p.setPen(QColor(0, 70, 200));
    // The text box matches the ellipse rather than the whole path, so the mark is centred in the
    // bubble and not pulled toward the tail.
    p.drawText(QRectF(1.5, 2, 29, 24), Qt::AlignCenter, QString(mark));
}

// The head's centre goes at head, and the shaft runs along the rotated x axis with its bits
// hanging below.
void Key(QPainter& p, QPointF head, double angle, const QColor& colour) {
    p.save();
    p.translate(head);
    p.rotate(angle);
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    QPainterPath key;
    key.addEllipse(QRectF(-5, -5, 10, 10));
    key.addRect(QRectF(4, -1.5, 14, 3));
    key.addRect(QRectF(13, 1.5, 2, 3));
    key.addRect(QRectF(16, 1.5, 2, 4));
    // Winding fill plus simplified() merges ring, shaft and bits into one outline, so no inner
    // edges are stroked.
    key.setFillRule(Qt::WindingFill);
    p.drawPath(key.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(-2, -2, 4, 4));
    // Restoring undoes the translation, rotation, pen and brush, so the second Key call starts
    // again from pixmap coordinates.
    p.restore();
}

} // namespace

// An index outside 0 to 6 falls to the default case and returns the empty transparent pixmap.
QPixmap MessageIcon(int index) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen white(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (index) {
    case 0: { // warning triangle
        QPainterPath triangle;
        triangle.moveTo(16, 2);
        triangle.lineTo(30.5, 29);
        triangle.lineTo(1.5, 29);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(150, 110, 0), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 210, 0));
        p.drawPath(triangle);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(14.5, 10, 3, 11), 1.2, 1.2);
        p.drawEllipse(QRectF(14.3, 23, 3.4, 3.4));
        break;
    }
    case 1: // error disc with cross
        Disc(p, QColor(255, 110, 100), QColor(200, 20, 20));
        p.setPen(white);
        p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
        p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
        break;
    case 2:
        Bubble(p, u'i');
        break;
    case 3:
        Bubble(p, u'?');
        break;
    case 4: { // two keys and a padlock
        Key(p, QPointF(7, 8), 35, QColor(230, 190, 60));
        Key(p, QPointF(6, 19), -10, QColor(190, 190, 200));
        p.setPen(QPen(QColor(90, 90, 90), 2.2));
        p.setBrush(Qt::NoBrush);
        // Arc angles count in sixteenths of a degree: 0 to 180 * 16 is the upper half, the
        // shackle.
        p.drawArc(QRectF(19, 12, 10, 12), 0, 180 * 16);
        p.drawLine(QPointF(19, 18), QPointF(19, 20));
        p.drawLine(QPointF(29, 18), QPointF(29, 20));
        QLinearGradient body(0, 19, 0, 31);
        body.setColorAt(0, QColor(250, 200, 60));
        body.setColorAt(1, QColor(190, 130, 20));
        p.setPen(QPen(QColor(120, 80, 10), 1));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(16.5, 19.5, 15, 11), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 45, 5));
        p.drawEllipse(QRectF(22.5, 22.5, 3, 3));
        p.drawRect(QRectF(23.3, 24.5, 1.4, 3.5));
        break;
    }
    case 5: // green disc with tick
        Disc(p, QColor(120, 220, 110), QColor(20, 140, 30));
        p.setPen(white);
        p.drawPolyline(QPolygonF({QPointF(9, 16.5), QPointF(14, 21.5), QPointF(23, 11)}));
        break;
    case 6: // red disc with bar
        Disc(p, QColor(255, 110, 100), QColor(200, 20, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 14, 16, 4));
        break;
    default:
        break;
    }
    return pixmap;
}
