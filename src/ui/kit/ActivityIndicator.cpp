/*
 * Draws a ring of fading strokes that a timer turns by advancing step_ and repainting; the timer's
 * running state is also the animation flag.
 */
#include "ui/kit/ActivityIndicator.h"

#include <QPainter>
#include <algorithm>

namespace {
constexpr int kSectors = 12;
// Twelve steps of 80 ms make one turn in 960 ms.
constexpr int kStepMs = 80;
}  // namespace

ActivityIndicator::ActivityIndicator(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSectors;
        update();
    });
}

void ActivityIndicator::SetAnimating(bool on) {
    // Starting a running timer again would restart its interval and delay the next step.
    if (on == timer_.isActive()) return;
    if (on) {
        timer_.start();
    } else {
        timer_.stop();
    }
    update();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2 - 1;
    const qreal inner = outer * 0.55;
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSectors; ++i) {
        QColor c = colour_;
        // The sector at the current step is brightest; the ones behind it fade out.
        const int age = (step_ - i + kSectors) % kSectors;
        // With step_ 3, sector 3 has age 0 and alpha 1.0, sector 2 age 1 and about 0.93, sector 4
        // age 11 and about 0.22.
        c.setAlphaF(timer_.isActive() ? 1.0 - age / static_cast<double>(kSectors) * 0.85 : 0.35);
        p.setPen(QPen(c, std::max(1.5, side / 10), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        p.rotate(360.0 / kSectors);
    }
}
