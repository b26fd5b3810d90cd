/*
 * Shows start time, running time, account set and service state in fixed panels, with two further
 * labels that stay hidden while their text is empty. Start sets the time base and the timer; each
 * tick then recomputes the running time and asks the bandwidth source for its text.
 */
#include "ui/main/MainStatusBar.h"

#include <QLabel>

#include "base/DateText.h"
#include "transfer/StatusTexts.h"

namespace {
// The position here is the panel number used by the setters and PanelText.
const QList<int> kPanelWidths{220, 220, 180, 500};
constexpr int kGivenUpPanelWidth = 120;
constexpr int kHeight = 21;
constexpr int kRefreshMs = 1000;
}  // namespace

MainStatusBar::MainStatusBar(QWidget* parent, NowFunction now) : QStatusBar(parent), now_(std::move(now)) {
    setFixedHeight(kHeight);
    setSizeGripEnabled(true);
    setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    for (int width : kPanelWidths) {
        auto* panel = new QLabel(this);
        panel->setTextFormat(Qt::PlainText);  // account set names from the business database
        panel->setFixedWidth(width);
        panel->setContentsMargins(4, 0, 4, 0);
        addWidget(panel);
        panels_.append(panel);
    }
    givenUp_ = new QLabel(this);
    givenUp_->setTextFormat(Qt::PlainText);
    givenUp_->setFixedWidth(kGivenUpPanelWidth);
    givenUp_->setContentsMargins(4, 0, 4, 0);
    // Red like a failure entry of the list: these rows need the user.
    givenUp_->setStyleSheet(QStringLiteral("color: red;"));
    // Index 3 pushes the state panel to the right; the bandwidth label then goes in at 4 and the
    // state ends at 5. panels_ is not touched, so panels_[3] is still the state.
    insertWidget(3, givenUp_);
    givenUp_->hide();
    bandwidth_ = new QLabel(this);
    bandwidth_->setTextFormat(Qt::PlainText);
    bandwidth_->setContentsMargins(4, 0, 4, 0);
    insertWidget(4, bandwidth_);
    bandwidth_->hide();
    Timer_RunTime.setInterval(kRefreshMs);
    connect(&Timer_RunTime, &QTimer::timeout, this, &MainStatusBar::RefreshRunningTime);
}

QDateTime MainStatusBar::Now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

void MainStatusBar::Start(const QDateTime& startTime) {
    startTime_ = startTime;
    panels_[0]->setText(StatusTexts::StartTimeText(DateText::DateTime(startTime)));
    // Fills panel 1 at once instead of leaving it empty until the first tick.
    RefreshRunningTime();
    Timer_RunTime.start();
}

void MainStatusBar::RefreshRunningTime() {
    // Before Start there is no time base, so a bandwidth source set earlier first shows when Start
    // refreshes.
    if (!startTime_.isValid()) return;
    // Taken from the clock and not by counting ticks, so late or missed ticks add no error.
    panels_[1]->setText(StatusTexts::RunningTimeText(startTime_.secsTo(Now())));
    if (!bandwidthSource_) return;
    const QString text = bandwidthSource_();
    bandwidth_->setText(text);
    bandwidth_->setVisible(!text.isEmpty());
}

void MainStatusBar::SetBandwidthSource(std::function<QString()> source) {
    bandwidthSource_ = std::move(source);
    RefreshRunningTime();
}

void MainStatusBar::SetPanels(const QString& accountPanel, const QString& statusPanel) {
    // Updates are held back so that both texts are painted together.
    setUpdatesEnabled(false);
    panels_[2]->setText(accountPanel);
    panels_[3]->setText(statusPanel);
    setUpdatesEnabled(true);
}

void MainStatusBar::SetStatusPanel(const QString& statusPanel) { panels_[3]->setText(statusPanel); }

void MainStatusBar::SetGivenUpPanel(const QString& text, const QString& hint) {
    givenUp_->setText(text);
    givenUp_->setToolTip(hint);
    givenUp_->setVisible(!text.isEmpty());
}

QString MainStatusBar::PanelText(int panel) const {
    // Covers the four fixed panels only: -1 or 4 gives an empty string.
    return panel >= 0 && panel < panels_.size() ? panels_.at(panel)->text() : QString();
}
