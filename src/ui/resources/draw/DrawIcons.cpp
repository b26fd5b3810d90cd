// Status images of the transfer list (24 px) and the tool bar's large images (32 px).
#include <QPainterPath>

#include "Drawing.h"

namespace Drawing {
namespace {

constexpr int kStatus = 24;
constexpr int kTool = 32;

// Inset(24, 1.5) gives a 21 x 21 square starting at (1.5, 1.5), which leaves room for the badge's
// rim inside the canvas.
QRectF Inset(int size, qreal margin) { return QRectF(margin, margin, size - 2 * margin, size - 2 * margin); }

void Check(QPainter& p, int size, qreal width) {
    // The mark is laid out on a 24-unit grid and u converts it to the wanted size, stroke width
    // included, so the proportions hold for other sizes.
    const qreal u = size / 24.0;
    p.setPen(WhitePen(width * u));
    p.drawPolyline(QPolygonF({QPointF(7 * u, 12.5 * u), QPointF(10.5 * u, 16 * u), QPointF(17 * u, 8.5 * u)}));
}

void Cross(QPainter& p, int size, qreal width) {
    const qreal u = size / 24.0;
    p.setPen(WhitePen(width * u));
    p.drawLine(QPointF(8 * u, 8 * u), QPointF(16 * u, 16 * u));
    p.drawLine(QPointF(16 * u, 8 * u), QPointF(8 * u, 16 * u));
}

// At size 32 u is 1.333, so the left edge lies at x = 12.67 and the tip at (23.33, 16). The
// triangle sits right of the middle in its box, but its centre of gravity, x = 12.17 on the grid,
// is nearly central.
void Play(QPainter& p, int size) {
    const qreal u = size / 24.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(9.5 * u, 7 * u), QPointF(17.5 * u, 12 * u), QPointF(9.5 * u, 17 * u)}));
}

void Square(QPainter& p, int size) {
    const qreal u = size / 24.0;
    // Badge leaves its rim pen on the painter; without this reset the square would be outlined in
    // the dark colour.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(8 * u, 8 * u, 8 * u, 8 * u), 1.2 * u, 1.2 * u);
}

QImage Reminder() {
    QImage image = Canvas(kStatus, kStatus);
    Paint p(image);
    Badge(p, Inset(kStatus, 1.5), QColor(0x5A, 0xAE, 0xFF), QColor(0x1C, 0x64, 0xD0));
    p.setPen(WhitePen(2.6));
    // The round cap adds 1.3 above the upper end, so the stroke begins at 9.2 while the dot ends
    // at 8.6; a wider pen would close that gap.
    p.drawLine(QPointF(12, 10.5), QPointF(12, 17));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 7), 1.6, 1.6);
    return image;
}

QImage Warning() {
    QImage image = Canvas(kStatus, kStatus);
    Paint p(image);
    QPainterPath triangle;
    triangle.moveTo(12, 2);
    triangle.lineTo(22.5, 21);
    triangle.lineTo(1.5, 21);
    triangle.closeSubpath();
    // The gradient is given in canvas coordinates, so its ends 2 and 21 have to follow the top and
    // the base of the triangle.
    QLinearGradient fill(0, 2, 0, 21);
    fill.setColorAt(0, QColor(0xFF, 0xC8, 0x3D));
    fill.setColorAt(1, QColor(0xF0, 0x8A, 0x00));
    p.setPen(QPen(QColor(0xC0, 0x6A, 0x00), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(triangle);
    p.setPen(WhitePen(2.4));
    p.drawLine(QPointF(12, 8.5), QPointF(12, 14));
    // With the 2.4 pen still set, the dot would grow by 1.2 all round and touch the stroke above
    // it.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 17.6), 1.4, 1.4);
    return image;
}

// The mark is a plain function pointer, so only functions and lambdas without captures fit. Play
// and Square are passed directly, while Check and Cross need a lambda to supply their stroke
// width.
QImage Round(const QColor& light, const QColor& dark, void (*mark)(QPainter&, int)) {
    QImage image = Canvas(kStatus, kStatus);
    Paint p(image);
    Badge(p, Inset(kStatus, 1.5), light, dark);
    mark(p, kStatus);
    return image;
}

bool SaveStatus(const QString& folder) {
    const QColor green(0x4C, 0xC7, 0x5E), darkGreen(0x1E, 0x8C, 0x3A);
    const QColor red(0xFF, 0x6B, 0x6B), darkRed(0xC6, 0x1F, 0x1F);
    // Saving stops at the first failure, so the later pictures of the set are then not written.
    return Save(Reminder(), folder, QStringLiteral("status_reminder.png")) &&
           Save(Warning(), folder, QStringLiteral("status_error.png")) &&
           Save(Round(green, darkGreen, [](QPainter& p, int s) { Check(p, s, 2.6); }), folder,
                QStringLiteral("status_success.png")) &&
           Save(Round(red, darkRed, [](QPainter& p, int s) { Cross(p, s, 2.6); }), folder,
                QStringLiteral("status_failure.png")) &&
           Save(Round(QColor(0x3F, 0xD0, 0xB0), QColor(0x0E, 0x8A, 0x74), Play), folder,
                QStringLiteral("status_start.png")) &&
           Save(Round(QColor(0xA0, 0xA8, 0xB8), QColor(0x5A, 0x62, 0x72), Square), folder,
                QStringLiteral("status_stop.png"));
}

}  // namespace

bool DrawStatusIcons(const QString& folder) { return SaveStatus(folder); }

namespace {

QImage ServiceOn() {
    QImage image = Canvas(kTool, kTool);
    Paint p(image);
    Badge(p, Inset(kTool, 1.5), QColor(0x5F, 0xD8, 0x6E), QColor(0x1E, 0x8C, 0x3A));
    Play(p, kTool);
    return image;
}

QImage ServiceOff() {
    QImage image = Canvas(kTool, kTool);
    Paint p(image);
    Badge(p, Inset(kTool, 1.5), QColor(0xFF, 0x8A, 0x80), QColor(0xC6, 0x28, 0x28));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The two bars span 11 to 15 and 17 to 21, which places the pair evenly about the centre, 16.
    p.drawRoundedRect(QRectF(11, 10, 4, 12), 1, 1);
    p.drawRoundedRect(QRectF(17, 10, 4, 12), 1, 1);
    return image;
}

QImage Database() {
    QImage image = Canvas(kTool, kTool);
    Paint p(image);
    const QColor top(0x6C, 0xB4, 0xFF), side(0x1F, 0x6F, 0xD0);
    QLinearGradient body(4, 0, 28, 0);
    body.setColorAt(0, side);
    body.setColorAt(0.5, top);
    body.setColorAt(1, side);
    p.setPen(QPen(side.darker(140), 1));
    p.setBrush(body);
    // The cylinder depends on the drawing order. The lower ellipse covers most of the rectangle's
    // bottom edge, the rectangle without a pen then wipes out the ellipse's upper outline, and the
    // lid comes last to hide the top edge.
    p.drawRect(QRectF(5, 7, 22, 19));
    p.drawEllipse(QRectF(5, 21, 22, 8));
    p.setPen(Qt::NoPen);
    // Half a unit narrower on each side than the outlined rectangle, so that the side lines
    // survive.
    p.drawRect(QRectF(5.5, 7, 21, 18));
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.2));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree and run counter-clockwise from three o'clock;
    // starting at 180 and spanning 180 gives the lower half, the visible front of a ring.
    p.drawArc(QRectF(5, 11, 22, 8), 180 * 16, 180 * 16);
    p.drawArc(QRectF(5, 16.5, 22, 8), 180 * 16, 180 * 16);
    p.setPen(QPen(side.darker(140), 1));
    p.setBrush(top.lighter(115));
    p.drawEllipse(QRectF(5, 3, 22, 8));
    return image;
}

QImage Pictures() {
    QImage image = Canvas(kTool, kTool);
    Paint p(image);
    p.setPen(QPen(QColor(0x8A, 0x5A, 0x00), 1));
    p.setBrush(QColor(0xFF, 0xE0, 0x8A));
    p.drawRoundedRect(QRectF(7, 4, 22, 18), 2, 2);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x3A, 0x6E, 0xC0), 1.2));
    // The front card lies 4 to the left of and 5 below the back one and is drawn over it, leaving
    // only a strip at the top and right.
    p.drawRoundedRect(QRectF(3, 9, 22, 19), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8E, 0xC8, 0xFF));
    p.drawRect(QRectF(5, 11, 18, 15));
    p.setBrush(QColor(0xF5, 0xA6, 0x23));
    p.drawEllipse(QRectF(16, 13, 4, 4));
    p.setBrush(QColor(0x2E, 0xA0, 0x5A));
    p.drawPolygon(QPolygonF({QPointF(5, 26), QPointF(11, 17), QPointF(17, 26)}));
    p.setBrush(QColor(0x23, 0x86, 0x4A));
    p.drawPolygon(QPolygonF({QPointF(12, 26), QPointF(17, 20), QPointF(23, 26)}));
    return image;
}

QImage Reset() {
    QImage image = Canvas(kTool, kTool);
    Paint p(image);
    Badge(p, Inset(kTool, 1.5), QColor(0xFF, 0xB7, 0x4D), QColor(0xE0, 0x72, 0x00));
    p.setPen(WhitePen(2.6));
    p.setBrush(Qt::NoBrush);
    // From 60 degrees over 280 to 340, leaving an 80-degree gap on the right. The arrowhead below
    // is placed by hand on the end at 60 degrees, about (19.5, 9.9), and points clockwise;
    // changing the start angle means moving it.
    p.drawArc(QRectF(9, 9, 14, 14), 60 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(17.5, 5.5), QPointF(23.5, 9.5), QPointF(17, 13)}));
    return image;
}

QImage Exit() {
    QImage image = Canvas(kTool, kTool);
    Paint p(image);
    Badge(p, Inset(kTool, 1.5), QColor(0x9A, 0xA4, 0xB5), QColor(0x4A, 0x52, 0x62));
    p.setPen(WhitePen(2.6));
    p.setBrush(Qt::NoBrush);
    // From 120 degrees over 300 to 60, so the gap is centred at the top, where the vertical line
    // at x = 16 passes through it.
    p.drawArc(QRectF(9, 9.5, 14, 14), 120 * 16, 300 * 16);
    p.drawLine(QPointF(16, 7.5), QPointF(16, 15));
    return image;
}

}  // namespace

bool DrawToolIcons(const QString& folder) {
    return Save(ServiceOn(), folder, QStringLiteral("tool_service_on.png")) &&
           Save(ServiceOff(), folder, QStringLiteral("tool_service_off.png")) &&
           Save(Database(), folder, QStringLiteral("tool_database.png")) &&
           Save(Pictures(), folder, QStringLiteral("tool_pictures.png")) &&
           Save(Reset(), folder, QStringLiteral("tool_reset.png")) &&
           Save(Exit(), folder, QStringLiteral("tool_exit.png"));
}

}  // namespace Drawing
