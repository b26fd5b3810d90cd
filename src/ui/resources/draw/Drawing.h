#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

// Helpers of the picture generator: every picture of the program is drawn here with QPainter
// and saved as PNG into src/ui/resources/pictures, from where the resource file compiles it in.
namespace Drawing {

// A transparent ARGB canvas with antialiasing switched on by Paint().
QImage Canvas(int width, int height);

class Paint : public QPainter {
public:
    explicit Paint(QImage& image);
};

// Saves the image as PNG; prints the error and returns false when it cannot be written.
bool Save(const QImage& image, const QString& folder, const QString& name);

// A round badge with a vertical gradient from the light to the dark colour and a thin rim.
void Badge(QPainter& p, const QRectF& r, const QColor& light, const QColor& dark);

// A white stroke pen of the width, with round caps and joins.
QPen WhitePen(qreal width);

// The program's emblem: a blue album with a picture on its page and an arrow up into a cloud.
void Emblem(QPainter& p, const QRectF& r);

// Picture sets (DrawIcons.cpp, DrawArtwork.cpp).
bool DrawStatusIcons(const QString& folder);
bool DrawToolIcons(const QString& folder);
bool DrawEmblems(const QString& folder);
bool DrawArtwork(const QString& folder);

}  // namespace Drawing
