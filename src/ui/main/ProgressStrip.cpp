/*
 * Shows the progress of a file list: operations drive the strip's visibility, the files gauge and
 * the detail widgets, while ShowPart fills in the counter, part gauge and speed. Begin resets the
 * gauges and shows the strip, Step advances by one file, and End hides it.
 */
#include "ui/main/ProgressStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <limits>

#include "ui/kit/ActivityIndicator.h"

namespace {

QLabel* StripLabel(QWidget* parent, int width, const QString& style, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setStyleSheet(style);
    return label;
}

QProgressBar* Gauge(QWidget* parent) {
    auto* gauge = new QProgressBar(parent);
    gauge->setFixedWidth(100);
    gauge->setTextVisible(false);
    // A range of 0 to 0 makes QProgressBar show a busy bar instead of a share.
    gauge->setRange(0, 0);
    gauge->setValue(0);
    return gauge;
}

// QProgressBar counts in int: a file past 2 GiB is shown in proportion.
std::pair<int, int> GaugeRange(qint64 position, qint64 maximum) {
    constexpr qint64 limit = std::numeric_limits<int>::max();
    // Adding 1 rounds the divisor up so that the result fits an int. For 5 GiB, 5368709120 /
    // 2147483647 gives 2, so the divisor is 3 and the maximum 1789569706; a position of 2.5 GiB
    // becomes 894784853, still half.
    const qint64 divisor = maximum > limit ? maximum / limit + 1 : 1;
    return {static_cast<int>(qBound<qint64>(0, position, maximum) / divisor), static_cast<int>(maximum / divisor)};
}

}  // namespace

ProgressStrip::ProgressStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(4);
    AI_Busy = new ActivityIndicator(this, QColor(0x1E, 0x6F, 0xD9));
    AI_Busy->setFixedSize(26, 20);
    LB_Store = StripLabel(this, 129, QStringLiteral("color: #FF1493; font-weight: bold;"), Qt::AlignHCenter);
    PB_Files = Gauge(this);
    LB_Part = StripLabel(this, 60, QStringLiteral("color: blue; font-weight: bold;"), Qt::AlignHCenter);
    PB_Part = Gauge(this);
    LB_Speed = StripLabel(this, 500, QStringLiteral("color: #800000;"), Qt::AlignLeft);
    for (QWidget* w : std::initializer_list<QWidget*>{AI_Busy, LB_Store, PB_Files, LB_Part, PB_Part, LB_Speed}) {
        row->addWidget(w);
    }
    row->addStretch();
    hide();
}

void ProgressStrip::Operation(ProgressOp operation, int fileCount) {
    switch (operation) {
        case ProgressOp::Begin:
            Begin(fileCount);
            break;
        case ProgressOp::End:
            AI_Busy->SetAnimating(false);
            hide();
            break;
        case ProgressOp::Step:
            // QProgressBar ignores a value beyond its maximum, so surplus steps leave a full gauge
            // as it is.
            PB_Files->setValue(PB_Files->value() + 1);
            break;
        case ProgressOp::ShowDetail:
            SetDetailVisible(true);
            break;
        case ProgressOp::HideDetail:
            SetDetailVisible(false);
            break;
        default:
            break;
    }
}

// The store caption and the detail's visibility are left as they were; a count of 0 makes the
// files gauge a busy bar.
void ProgressStrip::Begin(int fileCount) {
    AI_Busy->SetAnimating(true);
    PB_Files->setRange(0, fileCount);
    PB_Files->setValue(0);
    // Busy until the first ShowPart brings a size.
    PB_Part->setRange(0, 0);
    PB_Part->setValue(0);
    LB_Part->clear();
    LB_Speed->clear();
    show();
}

void ProgressStrip::SetDetailVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{LB_Part, PB_Part, LB_Speed}) w->setVisible(visible);
}

void ProgressStrip::SetStoreCaption(const QString& caption) { LB_Store->setText(caption); }

void ProgressStrip::ShowPart(const PartProgressView& view) {
    LB_Part->setText(view.counter);
    const auto [position, maximum] = GaugeRange(view.position, view.maximum);
    // The range must come first: a position beyond the previous part's maximum would be ignored.
    PB_Part->setRange(0, maximum);
    PB_Part->setValue(position);
    LB_Speed->setText(view.speed);
}

bool ProgressStrip::IsAnimating() const { return AI_Busy->IsAnimating(); }

// isHidden reads the label's own flag, so the answer holds even while the whole strip is hidden.
// One label is enough, as SetDetailVisible switches all three together.
bool ProgressStrip::DetailVisible() const { return !LB_Part->isHidden(); }
