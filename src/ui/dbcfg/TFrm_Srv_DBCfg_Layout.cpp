// Layout of the database dialog: the artwork on the left, the grid of boxes on the right.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "base/ProcessValues.h"
#include "platform/database_defaults.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/ClickLabel.h"
#include "ui/kit/UiServices.h"

namespace {

constexpr int kArtworkWidth = 388;
constexpr int kFieldRowHeight = 30;
constexpr int kMaxDropDownLines = 20;
const QList<int> kColumnPercents{7, 18, 18, 18, 18, 18, 3};
const QList<int> kTailRowHeights{10, 40, 40, 10};  // rows 14 to 17

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

}  // namespace

void TFrm_Srv_DBCfg::SetupArtwork() {
    Img_Left = new QLabel(this);
    Img_Left->setObjectName(QStringLiteral("Img_Left"));
    Img_Left->setPixmap(Appearance::Picture(QStringLiteral("dbcfg_artwork.png")));
    Img_Left->setScaledContents(true);
    Img_Left->setFixedWidth(kArtworkWidth);
    LB_Ver = new QLabel(Img_Left);
    LB_Ver->setFont(Appearance::VersionFont());
    LB_Ver->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    LB_Ver->move(8, 6);
}

QLabel* TFrm_Srv_DBCfg::FieldLabel(const QString& text) {
    auto* label = new QLabel(text, GP_Right);
    label->setFont(Bold(font()));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->installEventFilter(this);
    return label;
}

QWidget* TFrm_Srv_DBCfg::SetupGrid() {
    GP_Right = new QWidget(this);
    GP_Right->setAutoFillBackground(true);
    QPalette palette = GP_Right->palette();
    palette.setColor(QPalette::Window, Qt::white);
    GP_Right->setPalette(palette);
    GP_Right->installEventFilter(this);
    auto* grid = new QGridLayout(GP_Right);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    for (int column = 0; column < kColumnPercents.size(); ++column)
        grid->setColumnStretch(column, kColumnPercents[column]);
    for (int row = 0; row < 14; ++row) grid->setRowMinimumHeight(row, kFieldRowHeight);
    for (int i = 0; i < kTailRowHeights.size(); ++i) grid->setRowMinimumHeight(14 + i, kTailRowHeights[i]);
    grid->setRowStretch(15, 1);

    LB_Title = new QLabel(QStringLiteral("    请您输入正确的数据库配置......"), GP_Right);
    LB_Title->setFont(Bold(font()));
    grid->addWidget(LB_Title, 0, 0, 1, 6);
    Img_Logo = new QLabel(GP_Right);
    Img_Logo->setPixmap(Appearance::Picture(QStringLiteral("dbcfg_logo.png")));
    Img_Logo->setAlignment(Qt::AlignCenter);
    Img_Logo->installEventFilter(this);
    grid->addWidget(Img_Logo, 1, 3, 2, 1, Qt::AlignCenter);
    SetupFields(grid);
    SetupButtons(grid);
    SetupLinks(grid);
    return GP_Right;
}

void TFrm_Srv_DBCfg::SetupFields(QGridLayout* grid) {
    const QFont boxFont = Bold(font());
    LB_Server = FieldLabel(QStringLiteral("服   务  器："));
    CB_Server = new QComboBox(GP_Right);
    CB_Server->setEditable(true);
    CB_Server->setCompleter(nullptr);
    CB_Server->setMaxVisibleItems(kMaxDropDownLines);
    CB_Server->lineEdit()->setPlaceholderText(QStringLiteral("*安装sql server的主机"));
    LB_Soft = FieldLabel(QStringLiteral("软件名称："));
    CB_Soft = new QComboBox(GP_Right);
    CB_Soft->setView(new QListView(CB_Soft));  // items of one fixed height
    CB_Soft->setPlaceholderText(QStringLiteral("*当前使用软件名称"));
    LB_DB = FieldLabel(QStringLiteral(" 数据库名："));
    Edit_DB = new QLineEdit(GP_Right);
    LB_User = FieldLabel(QStringLiteral("用   户  名："));
    Edit_User = new QLineEdit(GP_Right);
    Edit_User->setPlaceholderText(QStringLiteral("*默认为sa"));
    Edit_User->setToolTip(QStringLiteral("*默认为sa"));
    LB_Pwd = FieldLabel(QStringLiteral("密         码："));
    Edit_Pwd = new QLineEdit(GP_Right);
    Edit_Pwd->setEchoMode(QLineEdit::Password);
    Edit_Pwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    Edit_Pwd->setPlaceholderText(QStringLiteral("*sql server的登陆密码"));
    Edit_Pwd->setToolTip(QStringLiteral("*sql server的登陆密码"));
    const QList<std::pair<QLabel*, QWidget*>> rows{
        {LB_Server, CB_Server}, {LB_Soft, CB_Soft}, {LB_DB, Edit_DB}, {LB_User, Edit_User}, {LB_Pwd, Edit_Pwd}};
    int row = 3;
    for (const auto& [label, box] : rows) {
        box->setFont(boxFont);
        box->installEventFilter(this);
        grid->addWidget(label, row, 0, 1, 2);
        grid->addWidget(box, row, 2, 1, 4);
        row += 2;
    }
    LB_ServiceLogin = new QLabel(kServiceLoginHintText, GP_Right);
    LB_ServiceLogin->setStyleSheet(QStringLiteral("color: grey;"));
    LB_ServiceLogin->setHidden(true);
    grid->addWidget(LB_ServiceLogin, row - 1, 0, 1, 6);
    CB_Server->lineEdit()->installEventFilter(this);
    connect(CB_Soft, &QComboBox::currentIndexChanged, this, &TFrm_Srv_DBCfg::CB_SoftChange);
}

void TFrm_Srv_DBCfg::SetServiceForm(bool serviceForm) {
    LB_ServiceLogin->setHidden(!(serviceForm && platform::HasOsAuthentication()));
}

void TFrm_Srv_DBCfg::SetupButtons(QGridLayout* grid) {
    B_Connect = new QPushButton(QStringLiteral("连接数据库(&O)"), GP_Right);
    B_Cancel = new QPushButton(QStringLiteral("取消(&C)"), GP_Right);
    for (QPushButton* button : {B_Connect, B_Cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumHeight(32);
    }
    grid->addWidget(B_Connect, 13, 1, 2, 2);
    grid->addWidget(B_Cancel, 13, 4, 2, 2);
    B_Connect->installEventFilter(this);
    connect(B_Connect, &QPushButton::clicked, this, &TFrm_Srv_DBCfg::B_ConnectClick);
    connect(B_Cancel, &QPushButton::clicked, this, &TFrm_Srv_DBCfg::reject);
}

void TFrm_Srv_DBCfg::SetupLinks(QGridLayout* grid) {
    LB_Copyright = new ClickLabel(services_.values.copyrightLabel, GP_Right);
    LB_Copyright->setStyleSheet(QStringLiteral("color: grey;"));
    LB_Copyright->setCursor(Qt::PointingHandCursor);
    LB_Web = new ClickLabel(services_.values.webAddress, GP_Right);
    LB_Web->MakeLink(QStringLiteral("点击打开官方网站"));
    grid->addWidget(LB_Copyright, 16, 1, 1, 2);
    grid->addWidget(LB_Web, 16, 3, 1, 3);
    connect(LB_Copyright, &ClickLabel::clicked, this, &TFrm_Srv_DBCfg::LB_CopyrightClick);
    connect(LB_Web, &ClickLabel::clicked, this, &TFrm_Srv_DBCfg::LB_WebClick);
}
