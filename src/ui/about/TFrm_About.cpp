#include "ui/about/TFrm_About.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/ClickLabel.h"
#include "ui/kit/ShellOpener.h"
#include "ui/kit/UiServices.h"
#include "ui/kit/VersionLabel.h"
#include "ui/kit/WebLinks.h"

namespace {

// The fixed parts fit the height: 190 for the header, 5 for the empty grid row and 5 * 30 for the
// text rows make 345 of 358, and the stretch takes the other 13.
constexpr int kWidth = 546;
constexpr int kHeight = 358;
constexpr int kHeaderHeight = 190;
constexpr int kRowHeight = 30;

// The values come from setup.ini: shown as they are, never read as markup.
void Prepare(QLabel* label, Qt::Alignment horizontal) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(horizontal | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace

TFrm_About::TFrm_About(UiServices& services, QWidget* owner) : QDialog(owner), services_(services) {
    setWindowTitle(QStringLiteral("关于我们"));
    // Replaces the whole set of flags, so a title bar button not named here is not asked for.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(Appearance::WindowFont());
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QLabel(this);
    header->setPixmap(Appearance::Picture(QStringLiteral("about_header.png")));
    header->setScaledContents(true);
    header->setFixedHeight(kHeaderHeight);
    column->addWidget(header);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // Creates LB_Web, which the setText below needs.
    SetupRows(grid);
    column->addLayout(grid);
    column->addStretch();

    LB_Web->setText(services_.values.webAddress);
}

QLabel* TFrm_About::RowCaption(const QString& text) {
    auto* label = new QLabel(text, this);
    Prepare(label, Qt::AlignRight);
    return label;
}

void TFrm_About::SetupRows(QGridLayout* grid) {
    // Captions get 30 parts and values, spanning two columns, 70: about 164 and 382 of the 546
    // pixels.
    grid->setColumnStretch(0, 30);
    grid->setColumnStretch(1, 35);
    grid->setColumnStretch(2, 35);
    grid->setRowMinimumHeight(0, 5);
    for (int row = 1; row <= 5; ++row) grid->setRowMinimumHeight(row, kRowHeight);

    LB_Copyright = new QLabel(this);
    Prepare(LB_Copyright, Qt::AlignHCenter);
    // Starts from the dialog's font, so setFont has to run before SetupRows.
    QFont bold = font();
    bold.setBold(true);
    LB_Copyright->setFont(bold);
    grid->addWidget(LB_Copyright, 1, 0, 1, 3);

    LB_Ver = new QLabel(this);
    LB_Phone = new QLabel(services_.setup.phone, this);
    LB_QQ = new ClickLabel(services_.setup.qq, this);
    LB_QQ->MakeLink(QStringLiteral("点击联系我们"));
    LB_Web = new ClickLabel(QString(), this);
    LB_Web->MakeLink(QStringLiteral("访问官方网站"));
    const QList<std::pair<QString, QLabel*>> rows{{QStringLiteral("版本："), LB_Ver},
                                                  {QStringLiteral("联系电话："), LB_Phone},
                                                  {QStringLiteral("QQ："), LB_QQ},
                                                  {QStringLiteral("官方网站："), LB_Web}};
    int row = 2;
    for (const auto& [caption, value] : rows) {
        Prepare(value, Qt::AlignLeft);
        grid->addWidget(RowCaption(caption), row, 0);
        grid->addWidget(value, row, 1, 1, 2);
        ++row;
    }
    connect(LB_QQ, &ClickLabel::clicked, this, &TFrm_About::LB_QQClick);
    connect(LB_Web, &ClickLabel::clicked, this, &TFrm_About::LB_WebClick);
}

void TFrm_About::showEvent(QShowEvent* event) {
    LB_Copyright->setText(services_.values.copyrightLine);
    LB_Ver->setText(FullVersionLabel(services_.values));
    QDialog::showEvent(event);
}

void TFrm_About::LB_QQClick() {
    services_.clipboard.SetText(LB_QQ->text());
    WebLinks::OpenQqContact(services_);
}

void TFrm_About::LB_WebClick() {
    services_.clipboard.SetText(LB_Web->text());
    WebLinks::OpenWebSite(services_);
}
