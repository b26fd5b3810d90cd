#include "ui/filecfg/BandwidthTab.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "config/BandwidthTimetable.h"

BandwidthTab::BandwidthTab(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    auto* caption = new QLabel(QStringLiteral("限速时间表（空：不限速）："), this);
    Edit_Bandwidth = new QLineEdit(this);
    Edit_Bandwidth->setObjectName(QStringLiteral("Edit_Bandwidth"));
    Edit_Bandwidth->setPlaceholderText(QStringLiteral("08:00,512 12:00,off 13:00,512 18:00,off"));
    auto* help = new QLabel(
        QStringLiteral("每项“时间,值”，以空格分开；时间前可加星期（Mon-08:00 … Sun-08:00）。值：上传 KiB/s（512），"
                       "上传:下载（512:2048），off 不限速，pause 暂停传输。每项一直有效到下一项。"),
        this);
    help->setWordWrap(true);
    LB_BandwidthPreview = new QLabel(this);
    LB_BandwidthPreview->setObjectName(QStringLiteral("LB_BandwidthPreview"));
    LB_BandwidthPreview->setTextFormat(Qt::PlainText);
    LB_BandwidthPreview->setWordWrap(true);
    column->addWidget(caption);
    column->addWidget(Edit_Bandwidth);
    column->addWidget(help);
    column->addWidget(LB_BandwidthPreview);
    column->addStretch(1);
    connect(Edit_Bandwidth, &QLineEdit::textChanged, this, &BandwidthTab::ShowPreview);
    ShowPreview();
}

void BandwidthTab::SetText(const QString& text) { Edit_Bandwidth->setText(text); }

QString BandwidthTab::Text() const { return Edit_Bandwidth->text().simplified(); }

QString BandwidthTab::Problem() const {
    QString error;
    BandwidthTimetable::Parse(Text(), &error);
    return error;
}

QString BandwidthTab::PreviewText() const { return LB_BandwidthPreview->text(); }

void BandwidthTab::ShowPreview() {
    QString error;
    const std::optional<BandwidthTimetable> table = BandwidthTimetable::Parse(Text(), &error);
    LB_BandwidthPreview->setStyleSheet(table ? QString() : QStringLiteral("color: red;"));
    LB_BandwidthPreview->setText(table ? table->WeekPreview() : error);
}
