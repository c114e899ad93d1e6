// Draws the pictures of the start pages into the current folder. Run once when
// a picture changes; the PNGs are committed, the program never runs this.
//   g++ -std=c++20 -fPIC draw_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/draw_pictures
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// A vertical gradient strip, reduced to an indexed picture of at most `colours` colours.
QImage Strip(int width, int height, QColor top, QColor bottom, QColor line, int colours) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    if (line.isValid()) {
        painter.setPen(line);
        painter.drawLine(0, height - 1, width - 1, height - 1);
    }
    painter.end();
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i) {
        const qreal t = colours == 1 ? 0 : qreal(i) / (colours - 1);
        table << qRgb(top.red() + (bottom.red() - top.red()) * t,
                      top.green() + (bottom.green() - top.green()) * t,
                      top.blue() + (bottom.blue() - top.blue()) * t);
    }
    if (line.isValid())
        table.back() = line.rgb();
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

QImage Padlock() {
    QImage image(128, 128, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Soft shadow under the lock.
    QRadialGradient shadow(QPointF(64, 118), 48, QPointF(64, 118));
    shadow.setColorAt(0, QColor(0, 0, 0, 60));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(64, 118), 48, 7);

    // Shackle: a thick steel arch whose legs go into the body.
    QPainterPath shackle;
    shackle.moveTo(36, 64);
    shackle.lineTo(36, 40);
    shackle.arcTo(QRectF(36, 12, 56, 56), 180, -180);
    shackle.lineTo(92, 64);
    QLinearGradient steel(30, 0, 98, 0);
    steel.setColorAt(0, QColor(0x6E, 0x76, 0x80));
    steel.setColorAt(0.35, QColor(0xE8, 0xEC, 0xF0));
    steel.setColorAt(0.7, QColor(0x9A, 0xA2, 0xAC));
    steel.setColorAt(1, QColor(0x5A, 0x62, 0x6C));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x44, 0x4A, 0x52), 15, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);
    p.setPen(QPen(QBrush(steel), 11, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);

    // Body: a rounded brass block.
    const QRectF body(20, 58, 88, 60);
    QLinearGradient brass(0, body.top(), 0, body.bottom());
    brass.setColorAt(0, QColor(0xFF, 0xE0, 0x7A));
    brass.setColorAt(0.45, QColor(0xE8, 0xB0, 0x2E));
    brass.setColorAt(1, QColor(0xA8, 0x72, 0x10));
    p.setPen(QPen(QColor(0x7A, 0x50, 0x08), 2));
    p.setBrush(brass);
    p.drawRoundedRect(body, 10, 10);
    // Highlight along the top edge.
    p.setPen(QPen(QColor(255, 255, 255, 140), 2));
    p.drawLine(QPointF(30, 62), QPointF(98, 62));

    // Keyhole.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A, 0x26, 0x04));
    p.drawEllipse(QPointF(64, 82), 8, 8);
    QPainterPath slot;
    slot.moveTo(59, 85);
    slot.lineTo(69, 85);
    slot.lineTo(72, 104);
    slot.lineTo(56, 104);
    slot.closeSubpath();
    p.drawPath(slot);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    bool ok = Padlock().save("lock.png");
    ok &= Strip(16, 70, QColor(0xF7, 0xFA, 0xFD), QColor(0xD9, 0xE7, 0xF6), QColor(0xAF, 0xCE, 0xED), 256)
              .save("header.png");
    ok &=
        Strip(23, 39, QColor(0xE8, 0xF1, 0xFA), QColor(0xFF, 0xFF, 0xFF), QColor(), 256).save("header2.png");
    ok &= Strip(17, 60, QColor(0xDD, 0xDD, 0xDD), QColor(0xEE, 0xEE, 0xEE), QColor(), 16).save("header3.png");
    ok &= Strip(17, 60, QColor(0xC8, 0xDD, 0xF2), QColor(0xE5, 0xEF, 0xF9), QColor(), 16).save("header4.png");
    return ok ? 0 : 1;
}
