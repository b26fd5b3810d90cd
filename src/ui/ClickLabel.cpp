/*
 * Makes a plain label react to clicks, with an optional link look that does not affect whether it
 * can be clicked.
 */
#include "ui/ClickLabel.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickLabel::MakeLink(const QString& hint) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
    setToolTip(hint);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press released outside the label does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}
