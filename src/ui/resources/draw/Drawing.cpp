// Picture generator: draws every picture of the program and writes them as PNG files.
//   draw_ui_pictures <output folder>
// Run it (target draw_ui_pictures) after changing a drawing; the PNG files are kept in the
// source tree so that a build needs no generator run.
#include "Drawing.h"

#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainterPath>
#include <cstdio>

namespace Drawing {

QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage does not initialise its pixels; without the fill, untouched areas would hold leftover
    // memory contents.
    image.fill(Qt::transparent);
    return image;
}

Paint::Paint(QImage& image) : QPainter(&image) {
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setRenderHint(QPainter::SmoothPixmapTransform);
}

// The folder is expected to exist, which main sees to before drawing; the format is named
// explicitly, so it does not hang on the file suffix.
bool Save(const QImage& image, const QString& folder, const QString& name) {
    const QString path = folder + u'/' + name;
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "draw_ui_pictures: cannot write %s\n", qUtf8Printable(path));
    return false;
}

void Badge(QPainter& p, const QRectF& r, const QColor& light, const QColor& dark) {
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    // The rim grows with the badge: 0.875 wide for the 21-unit status badge, about 1.2 for the
    // 29-unit tool badge. Pen and brush stay set afterwards, so a mark drawn on top has to choose
    // its own.
    p.setPen(QPen(dark.darker(130), r.width() / 24.0));
    p.setBrush(fill);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

QPen WhitePen(qreal width) { return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

namespace {

void EmblemCloud(QPainter& p, const QRectF& r) {
    // Same 64-unit grid as Emblem, so both have to be given the same rectangle for the cloud to
    // sit right.
    const qreal u = r.width() / 64.0;
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QRectF(r.left() + 30 * u, r.top() + 6 * u, 16 * u, 14 * u));
    cloud.addEllipse(QRectF(r.left() + 40 * u, r.top() + 3 * u, 18 * u, 18 * u));
    cloud.addEllipse(QRectF(r.left() + 50 * u, r.top() + 9 * u, 12 * u, 12 * u));
    cloud.addRoundedRect(QRectF(r.left() + 34 * u, r.top() + 13 * u, 26 * u, 8 * u), 4 * u, 4 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawPath(cloud.simplified());
    p.setPen(QPen(QColor(0x1E, 0x6F, 0xD9), 2.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Foot of the arrow at (46, 19) on the grid. As y grows downwards, subtracting moves up: the
    // tip is at (46, 9.5) and the ends of the head at (42, 14) and (50, 14).
    const QPointF base(r.left() + 46 * u, r.top() + 19 * u);
    p.drawLine(base, base - QPointF(0, 9 * u));
    p.drawPolyline(
        QPolygonF({base - QPointF(4 * u, 5 * u), base - QPointF(0, 9.5 * u), base - QPointF(-4 * u, 5 * u)}));
}

}  // namespace

void Emblem(QPainter& p, const QRectF& r) {
    // Only the width sets the scale, so the rectangle should be square. An 80-px emblem has u =
    // 1.25, a 16-px one 0.25, and its thin strokes shrink below one pixel.
    const qreal u = r.width() / 64.0;
    QLinearGradient back(r.topLeft(), r.bottomRight());
    back.setColorAt(0, QColor(0x3A, 0x9B, 0xF5));
    back.setColorAt(1, QColor(0x14, 0x4E, 0xB8));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(r.adjusted(u, u, -u, -u), 13 * u, 13 * u);
    // The album: two pages, a picture on the right one.
    const QRectF page(r.left() + 8 * u, r.top() + 22 * u, 40 * u, 32 * u);
    p.setBrush(QColor(0xF4, 0xF8, 0xFF));
    p.drawRoundedRect(page, 3 * u, 3 * u);
    p.setPen(QPen(QColor(0x9C, 0xB8, 0xE0), 1.4 * u));
    p.drawLine(QPointF(page.center().x(), page.top() + 2 * u), QPointF(page.center().x(), page.bottom() - 2 * u));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0xA6, 0x23));
    // The picture's parts are placed relative to the page, not the emblem, so they move along when
    // the page does.
    p.drawEllipse(QRectF(page.left() + 25 * u, page.top() + 6 * u, 6 * u, 6 * u));
    p.setBrush(QColor(0x2E, 0xA0, 0x5A));
    p.drawPolygon(QPolygonF({QPointF(page.left() + 22 * u, page.bottom() - 4 * u),
                             QPointF(page.left() + 29 * u, page.top() + 14 * u),
                             QPointF(page.right() - 3 * u, page.bottom() - 4 * u)}));
    p.setPen(QPen(QColor(0x9C, 0xB8, 0xE0), 1.6 * u, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 4; ++line) {
        // Gives lines at 8, 14, 20 and 26 units below the page's top. They end 16 units from its
        // left edge, short of the fold at 20.
        const qreal y = page.top() + (8 + line * 6) * u;
        p.drawLine(QPointF(page.left() + 4 * u, y), QPointF(page.left() + 16 * u, y));
    }
    EmblemCloud(p, r);
}

}  // namespace Drawing

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin when constructed;
    // offscreen lets the generator run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the construction because Qt takes the options it knows out of argc and argv;
    // what remains should be the program name and the folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_ui_pictures <output folder>\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds when the folder is already there, so repeated runs overwrite the
    // pictures in place.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "draw_ui_pictures: cannot create %s\n", argv[1]);
        return 1;
    }
    // A failing set keeps the later ones from being drawn, and the exit code 1 tells the calling
    // build step.
    const bool ok = Drawing::DrawStatusIcons(folder) && Drawing::DrawToolIcons(folder) &&
                    Drawing::DrawEmblems(folder) && Drawing::DrawArtwork(folder);
    return ok ? 0 : 1;
}
