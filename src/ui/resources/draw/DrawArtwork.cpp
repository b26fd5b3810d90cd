// The emblem in its sizes (tray, window, dialog logo), the database dialog's artwork and the
// About box's header.
#include <QFont>
#include <QPainterPath>
#include <QRadialGradient>

#include "Drawing.h"

namespace Drawing {
namespace {

// The fonts the artwork is lettered with; fontconfig picks a CJK face for the Chinese text.
QFont Lettering(int pixelSize, bool bold) {
    // The size is set in pixels, not points, so the lettering keeps its proportion to the fixed
    // canvas whatever the DPI.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Each size is drawn afresh from the vector shapes instead of being scaled down from a larger
// picture.
QImage EmblemImage(int size) {
    QImage image = Canvas(size, size);
    Paint p(image);
    Emblem(p, QRectF(0, 0, size, size));
    return image;
}

void Sky(QPainter& p, const QRectF& r) {
    QLinearGradient sky(r.topLeft(), r.bottomRight());
    sky.setColorAt(0, QColor(0x2B, 0x8C, 0xF0));
    sky.setColorAt(0.6, QColor(0x17, 0x5C, 0xC8));
    sky.setColorAt(1, QColor(0x0E, 0x3A, 0x8C));
    p.fillRect(r, sky);
    // The radius follows the width alone. On the 388 x 518 dialog picture the glow is centred at
    // (310.4, 77.7) with radius 271.6; beyond that it is fully transparent and leaves the first
    // gradient as it was.
    QRadialGradient glow(r.left() + r.width() * 0.8, r.top() + r.height() * 0.15, r.width() * 0.7);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, glow);
}

// The point is the top left corner of a box of 66 x 32 units times the scale, so scale 1.2 at (40,
// 150) reaches to (119.2, 188.4).
void Cloud(QPainter& p, QPointF at, qreal scale, int alpha) {
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QRectF(at.x(), at.y() + 10 * scale, 30 * scale, 22 * scale));
    cloud.addEllipse(QRectF(at.x() + 16 * scale, at.y(), 34 * scale, 32 * scale));
    cloud.addEllipse(QRectF(at.x() + 40 * scale, at.y() + 12 * scale, 26 * scale, 20 * scale));
    cloud.addRoundedRect(QRectF(at.x() + 8 * scale, at.y() + 20 * scale, 52 * scale, 12 * scale), 6 * scale, 6 * scale);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, alpha));
    // The four shapes are merged and filled in one go. Drawn one by one, the translucent white
    // would add up to brighter patches where they overlap.
    p.drawPath(cloud.simplified());
}

// Thin lines from the album to the clouds: the copies travelling to the stores.
void Links(QPainter& p, QPointF from, const QList<QPointF>& to) {
    QPen pen(QColor(255, 255, 255, 120), 1.5, Qt::DashLine, Qt::RoundCap);
    p.setPen(pen);
    for (const QPointF& target : to) p.drawLine(from, target);
    // Without this the end dots would get a dashed outline from the line pen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    for (const QPointF& target : to) p.drawEllipse(target, 3, 3);
}

QImage DialogArtwork() {
    const QRectF r(0, 0, 388, 518);
    QImage image = Canvas(388, 518);
    Paint p(image);
    Sky(p, r);
    Cloud(p, QPointF(40, 150), 1.2, 200);
    Cloud(p, QPointF(250, 110), 1.4, 220);
    Cloud(p, QPointF(230, 300), 1.0, 160);
    // The lines start at (150, 290), the centre of the emblem's rectangle, and end inside the
    // three clouds. The emblem is drawn afterwards and covers their common start; moving a cloud
    // or the emblem means moving these points too.
    Links(p, QPointF(150, 290), {QPointF(100, 185), QPointF(300, 150), QPointF(262, 320)});
    Emblem(p, QRectF(110, 250, 80, 80));
    p.setPen(Qt::white);
    p.setFont(Lettering(30, true));
    p.drawText(QRectF(0, 380, 388, 44), Qt::AlignCenter, QStringLiteral("澄枫映册助手"));
    p.setPen(QColor(255, 255, 255, 210));
    p.setFont(Lettering(15, false));
    p.drawText(QRectF(0, 424, 388, 28), Qt::AlignCenter, QStringLiteral("图文备份 · 多端存储 · 安全无忧"));
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // Six parallel lines, 9 px apart, each rising 15 px to the right. The highest point, 455,
    // stays below the text, which ends at 452, and the lowest, 515, is still on the canvas.
    for (int i = 0; i < 6; ++i) p.drawLine(QPointF(0, 470 + i * 9), QPointF(388, 455 + i * 9));
    return image;
}

QImage AboutHeader() {
    const QRectF r(0, 0, 546, 190);
    QImage image = Canvas(546, 190);
    Paint p(image);
    Sky(p, r);
    Cloud(p, QPointF(360, 30), 1.5, 200);
    Cloud(p, QPointF(440, 100), 1.0, 150);
    Emblem(p, QRectF(60, 55, 84, 84));
    p.setPen(Qt::white);
    p.setFont(Lettering(30, true));
    p.drawText(QRectF(165, 58, 300, 42), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("澄枫映册助手"));
    p.setPen(QColor(255, 255, 255, 210));
    p.setFont(Lettering(14, false));
    p.drawText(QRectF(167, 102, 320, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("图文附件的远程备份与恢复"));
    return image;
}

}  // namespace

// The chain stops at the first picture that cannot be written; those saved before it stay in the
// folder.
bool DrawEmblems(const QString& folder) {
    return Save(EmblemImage(16), folder, QStringLiteral("emblem_16.png")) &&
           Save(EmblemImage(32), folder, QStringLiteral("emblem_32.png")) &&
           Save(EmblemImage(64), folder, QStringLiteral("emblem_64.png"));
}

bool DrawArtwork(const QString& folder) {
    return Save(DialogArtwork(), folder, QStringLiteral("dbcfg_artwork.png")) &&
           Save(EmblemImage(56), folder, QStringLiteral("dbcfg_logo.png")) &&
           Save(AboutHeader(), folder, QStringLiteral("about_header.png"));
}

}  // namespace Drawing
