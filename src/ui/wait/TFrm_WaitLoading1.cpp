/*
 * Draws a wait overlay that fills its host widget and follows the host's size through an event
 * filter. Both roles build the same panel, but the shield hides it and paints a faint tint
 * instead. A timer rewrites the text with a growing run of dots, working from whatever the label
 * holds at that moment. Any change of the overlay's or the panel's size has to end in PlacePanel,
 * which centres the panel and cuts its rounded corners.
 */
#include "ui/wait/TFrm_WaitLoading1.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "ui/kit/ActivityIndicator.h"

namespace {

const QColor kCornflowerBlue(0x64, 0x95, 0xED);
constexpr int kMaxMarks = 6;
// Out of 255, so about 3 percent opaque.
constexpr int kShieldAlpha = 8;

}  // namespace

TFrm_WaitLoading1::TFrm_WaitLoading1(QWidget* host, Role role) : QWidget(host), role_(role) {
    // Mouse events the overlay leaves unhandled would otherwise travel on to the host, its parent.
    setAttribute(Qt::WA_NoMousePropagation);
    // Has to come first: the resize handling and StartAnimation below use panel_ and spinner_.
    SetupPanel();
    panel_->setVisible(role == Role::Panel);
    Timer_Wait.setInterval(kTickMs);
    connect(&Timer_Wait, &QTimer::timeout, this, &TFrm_WaitLoading1::TimerTick);
    setGeometry(host->rect());
    host->installEventFilter(this);
    StartAnimation();
}

void TFrm_WaitLoading1::SetupPanel() {
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("WaitPanel"));
    panel_->setAutoFillBackground(true);
    QPalette palette = panel_->palette();
    palette.setColor(QPalette::Window, kCornflowerBlue);
    panel_->setPalette(palette);
    panel_->resize(kPanelWidth, kPanelHeight);
    auto* grid = new QGridLayout(panel_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The stretches add up to 100, so they read as percentages of the width; the rows below do the
    // same with 60 and 40.
    for (auto [column, stretch] : {std::pair{0, 25}, {1, 28}, {2, 28}, {3, 19}})
        grid->setColumnStretch(column, stretch);
    grid->setRowStretch(0, 60);
    grid->setRowStretch(1, 40);
    spinner_ = new ActivityIndicator(panel_);
    spinner_->setFixedSize(48, 48);
    grid->addWidget(spinner_, 0, 0, 2, 1, Qt::AlignCenter);
    LB_Content = new QLabel(QStringLiteral("正在加载数据，请稍候......"), panel_);
    LB_Content->setTextFormat(Qt::PlainText);  // whatever its caller says, as it is
    LB_Content->setWordWrap(true);
    LB_Content->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    LB_Content->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 12pt;"));
    grid->addWidget(LB_Content, 0, 1, 1, 2);
    B_Close = new QToolButton(panel_);
    B_Close->setText(QStringLiteral("X"));
    B_Close->setAutoRaise(true);
    B_Close->setStyleSheet(QStringLiteral("QToolButton { color: white; font-weight: bold; border: none; }"));
    connect(B_Close, &QToolButton::clicked, this, &TFrm_WaitLoading1::closeClicked);
    grid->addWidget(B_Close, 0, 3, 2, 1, Qt::AlignTop | Qt::AlignRight);
}

// A host of 500x100 is only too low and gets 450x50. One of 400x300 is too narrow and gets
// 320x144: the integer division runs first, so 182 / 5 * 4 is 36 * 4. The width test comes second
// and its height replaces the one set before.
QSize TFrm_WaitLoading1::PanelSizeFor(QSize hostClient) {
    QSize size(kPanelWidth, kPanelHeight);
    if (hostClient.height() < kDesignHeight) size.setHeight(hostClient.height() / 2);
    if (hostClient.width() < kDesignWidth) {
        size.setHeight(kDesignHeight / 5 * 4);
        size.setWidth(hostClient.width() / 5 * 4);
    }
    return size;
}

void TFrm_WaitLoading1::StartAnimation() {
    spinner_->SetAnimating(true);
    marks_.clear();
    Timer_Wait.start();
}

bool TFrm_WaitLoading1::IsAnimating() const { return Timer_Wait.isActive() && spinner_->IsAnimating(); }

void TFrm_WaitLoading1::SetContentText(const QString& text) { LB_Content->setText(text); }

void TFrm_WaitLoading1::SetPanelSize(QSize size) {
    panel_->resize(size);
    // Resizing the child sends no resize event to the overlay itself, so position and mask are
    // renewed here.
    PlacePanel();
}

void TFrm_WaitLoading1::TimerTick() {
    QString textWithoutMarks = LB_Content->text();
    textWithoutMarks.remove(u'.');
    // A text that is empty or holds nothing but dots is left as it is.
    if (textWithoutMarks.isEmpty()) return;
    // Grows by one dot a tick and starts over after six: "Loading......" becomes "Loading." on the
    // first tick, has six dots again on the sixth and one on the seventh.
    marks_ = marks_.size() < kMaxMarks ? marks_ + u'.' : QStringLiteral(".");
    LB_Content->setText(textWithoutMarks + marks_);
}

bool TFrm_WaitLoading1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The event is only observed; the base class returns false, so the host still handles its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

void TFrm_WaitLoading1::paintEvent(QPaintEvent*) {
    // In the panel role nothing is painted around the panel, and the host stays visible there.
    if (role_ != Role::Shield) return;
    QPainter p(this);
    QColor face = palette().color(QPalette::Button);
    face.setAlpha(kShieldAlpha);
    p.fillRect(rect(), face);
}

void TFrm_WaitLoading1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlacePanel();
}

void TFrm_WaitLoading1::PlacePanel() {
    const QSize size = panel_->size();
    // In an overlay of 800x600 a panel of 450x180 goes to (175, 210).
    panel_->move((width() - size.width()) / 2, (height() - size.height()) / 2);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
    // The mask is in the panel's own coordinates and fits one size only, so it is rebuilt on each
    // call.
    panel_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}
