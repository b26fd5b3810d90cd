// Building the update dialog: header band, version labels, release notes, progress, buttons.
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/ProcessValues.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/ClickLabel.h"
#include "ui/kit/UiServices.h"
#include "ui/update/TFrm_PC_UpdateVer.h"

namespace {

// The labels show the update server's title: as it is, never read as markup.
QLabel* BoldLabel(const QString& text, QWidget* parent, const QColor& color = Qt::black) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// Creates the widgets that the check and download code later fills, so it has to run in the
// constructor before the dialog is shown. The widgets belong to the dialog or to a row inside it
// and are destroyed with it.
void TFrm_PC_UpdateVer::SetupControls() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->addWidget(SetupHeader());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    LB_OldVer = BoldLabel(QStringLiteral("当前版本："), this);
    LB_OldVer->setAlignment(Qt::AlignCenter);
    LB_NewVer = BoldLabel(QStringLiteral("最新版本："), this, Qt::red);
    LB_NewVer->setAlignment(Qt::AlignCenter);
    LB_Title = BoldLabel(QStringLiteral("升级内容："), this, Qt::red);
    LB_Content = new QTextBrowser(this);
    LB_Content->setReadOnly(true);
    // Otherwise QTextBrowser would follow a clicked link itself and replace the notes.
    // anchorClicked is still emitted, and its slot hands the address to the shell.
    LB_Content->setOpenLinks(false);
    LB_Content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(LB_Content, &QTextBrowser::anchorClicked, this, &TFrm_PC_UpdateVer::LB_ContentLinkClick);
    PB_Progress = new QProgressBar(this);
    PB_Progress->setTextVisible(false);
    // A hidden widget takes no room in the layout. ShowDownloadStart shows the bar, and as the
    // dialog's size is fixed the notes give up the height for it.
    PB_Progress->hide();
    LB_Progress = new QLabel(this);
    LB_Progress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette green = LB_Progress->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    LB_Progress->setPalette(green);
    for (QWidget* widget : std::initializer_list<QWidget*>{LB_OldVer, LB_NewVer, LB_Title}) body->addWidget(widget);
    // The only stretch in this column, so the notes take all height the other rows leave.
    body->addWidget(LB_Content, 1);
    body->addWidget(PB_Progress);
    body->addWidget(LB_Progress);
    body->addWidget(SetupButtons());
    column->addLayout(body, 1);
}

QWidget* TFrm_PC_UpdateVer::SetupHeader() {
    auto* band = new QWidget(this);
    band->setFixedHeight(64);
    // A plain child widget doesn't paint its background by itself; without this the band colour
    // set below would not appear.
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, QColor(235, 243, 252));
    band->setPalette(palette);
    auto* row = new QHBoxLayout(band);
    auto* emblem = new QLabel(band);
    emblem->setPixmap(Appearance::Emblem().pixmap(32, 32));
    row->addWidget(emblem);
    // Placeholder text: ShowResult replaces it once a check has ended.
    LB_Msg = BoldLabel(QStringLiteral("    发现新版本，请您及时升级......"), band);
    row->addWidget(LB_Msg, 1);
    return band;
}

QWidget* TFrm_PC_UpdateVer::SetupButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 0);
    // Must come before the addWidget calls below, because it creates the two link labels they
    // place.
    SetupLinks(row);
    BitBtn1 = new QPushButton(QStringLiteral("立即升级(&U)"), row);
    QFont bold = BitBtn1->font();
    bold.setBold(true);
    BitBtn1->setFont(bold);
    QPalette red = BitBtn1->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    BitBtn1->setPalette(red);
    // Push buttons in a QDialog are auto-default, so Enter could press one. With this off on both
    // buttons, Enter neither starts a download nor cancels one.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), row);
    BitBtn2->setAutoDefault(false);
    layout->addWidget(LB_CopyRight_S);
    // The stretch goes to the address label, which pushes both buttons to the right edge.
    layout->addWidget(LB_OfficialURL, 1);
    layout->addWidget(BitBtn1);
    layout->addWidget(BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_PC_UpdateVer::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_PC_UpdateVer::BitBtn2Click);
    return row;
}

// Creates and connects the labels only; SetupButtons puts them into the layout. The row is their
// parent and so owns them.
void TFrm_PC_UpdateVer::SetupLinks(QWidget* row) {
    LB_CopyRight_S = new ClickLabel(services_.values.copyrightLabel, row);
    LB_CopyRight_S->MakeLink(services_.values.copyrightLine);
    LB_OfficialURL = new ClickLabel(services_.values.webAddress, row);
    LB_OfficialURL->MakeLink(services_.values.webAddress);
    connect(LB_CopyRight_S, &ClickLabel::clicked, this, &TFrm_PC_UpdateVer::LB_CopyRight_SClick);
    connect(LB_OfficialURL, &ClickLabel::clicked, this, &TFrm_PC_UpdateVer::LB_OfficialURLClick);
}
