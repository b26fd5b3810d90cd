#include "ui/status/TFrm_ServiceStatus.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "service/ServiceStatusText.h"
#include "ui/kit/Appearance.h"

namespace {

QString SectionHtml(const StatusSection& section) {
    QString html = QStringLiteral("<p><b>%1</b>").arg(section.title.toHtmlEscaped());
    if (!section.summary.isEmpty()) html += QStringLiteral("：") + section.summary.toHtmlEscaped();
    html += QStringLiteral("</p>");
    if (section.lines.isEmpty()) return html;
    html += QStringLiteral("<ul>");
    for (const QString& line : section.lines) html += QStringLiteral("<li>%1</li>").arg(line.toHtmlEscaped());
    return html + QStringLiteral("</ul>");
}

void Colour(QLabel& label, const char* colour) {
    label.setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(QLatin1String(colour)));
}

}  // namespace

TFrm_ServiceStatus::TFrm_ServiceStatus(StatusSource source, QWidget* parent)
    : QDialog(parent),
      source_(std::move(source)),
      headline_(new QLabel(this)),
      body_(new QTextBrowser(this)),
      timer_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("服务状态"));
    setFont(Appearance::WindowFont());
    resize(640, 520);
    headline_->setWordWrap(true);
    body_->setOpenLinks(false);
    auto* buttons = new QDialogButtonBox(this);
    connect(buttons->addButton(QStringLiteral("刷新"), QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
            &TFrm_ServiceStatus::Refresh);
    connect(buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole), &QPushButton::clicked, this,
            &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline_);
    layout->addWidget(body_, 1);
    layout->addWidget(buttons);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &TFrm_ServiceStatus::Refresh);
}

void TFrm_ServiceStatus::Refresh() {
    const StatusReading reading = source_();
    if (reading.document) {
        ShowDocument(*reading.document);
    } else {
        ShowAbsent(reading.absent);
    }
}

QString TFrm_ServiceStatus::BodyText() const { return body_->toPlainText(); }

void TFrm_ServiceStatus::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Refresh();
    timer_->start();
}

void TFrm_ServiceStatus::hideEvent(QHideEvent* event) {
    timer_->stop();
    QDialog::hideEvent(event);
}

void TFrm_ServiceStatus::ShowAbsent(const QString& why) {
    headline_->setText(why);
    Colour(*headline_, "#808080");
    body_->clear();
}

void TFrm_ServiceStatus::ShowDocument(const ServiceStatusDocument& status) {
    const bool ok = status.problems.isEmpty();
    headline_->setText(
        QStringLiteral("%1，传输%2。自%3起运行，版本%4。")
            .arg(ok ? QStringLiteral("一切正常") : QStringLiteral("有%1项需要处理").arg(status.problems.size()),
                 status.transfersOn ? QStringLiteral("已启动") : QStringLiteral("已停止"),
                 ServiceStatusText::Time(status.runningSince), status.version));
    Colour(*headline_, ok ? "#1a7f37" : "#c0392b");
    QString html;
    for (const StatusSection& section : ServiceStatusText::Sections(status)) html += SectionHtml(section);
    if (status.written.isValid())
        html += QStringLiteral("<p style=\"color:#808080\">更新于%1</p>").arg(ServiceStatusText::Time(status.written));
    body_->setHtml(html);
}
