// Layout of the storage dialog: tab "基本配置" (direction, folders, netdisk, FTP), tab
// "钉盘配置", the hidden tab "企业微信配置", and the bottom band with the buttons and links.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/ProcessValues.h"
#include "ui/filecfg/TFrm_Srv_FileCfg.h"
#include "ui/kit/ClickLabel.h"
#include "ui/kit/UiServices.h"

namespace {

QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* Heading(const QString& text, QWidget* parent, bool starred = false) {
    auto* label = new QLabel(parent);
    label->setText(starred ? text + QStringLiteral("<span style=\"color:red\">*</span>") : text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QGridLayout* NewGrid(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(5);
    grid->setColumnStretch(1, 1);
    return grid;
}

QPushButton* VerifyButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

QLineEdit* TFrm_Srv_FileCfg::AddEdit(QGridLayout* grid, int row, const QString& caption, const QString& objectName,
                                     const QString& hint, bool masked) {
    QWidget* page = grid->parentWidget();
    auto* edit = new QLineEdit(page);
    edit->setObjectName(objectName);
    if (!hint.isEmpty()) {
        edit->setPlaceholderText(hint);
        edit->setToolTip(hint);
    }
    if (masked) edit->setEchoMode(QLineEdit::Password);
    edit->installEventFilter(this);
    if (!caption.isEmpty()) grid->addWidget(Caption(caption, page), row, 0);
    grid->addWidget(edit, row, 1, 1, 2);
    return edit;
}

QLineEdit* TFrm_Srv_FileCfg::FolderEdit(QGridLayout* grid, int row, const QString& caption, const QString& objectName) {
    QLineEdit* edit = AddEdit(grid, row, caption, objectName, QStringLiteral("*服务器电脑目录"));
    edit->setReadOnly(true);
    QAction* button = edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    button->setObjectName(objectName + QStringLiteral("_Button"));
    connect(button, &QAction::triggered, this,
            objectName == QStringLiteral("Edit_BakPath") ? &TFrm_Srv_FileCfg::Edit_BakPathRightButtonClick
                                                         : &TFrm_Srv_FileCfg::Edit_RestorePathRightButtonClick);
    return edit;
}

QWidget* TFrm_Srv_FileCfg::SetupBasicTab() {
    auto* page = new QWidget;
    QGridLayout* grid = NewGrid(page);
    int row = 0;
    SetupDirection(grid, row);
    SetupBaidu(grid, row);
    SetupFtp(grid, row);
    grid->setRowStretch(row, 1);
    return page;
}

void TFrm_Srv_FileCfg::SetupDirection(QGridLayout* grid, int& row) {
    QWidget* page = grid->parentWidget();
    grid->addWidget(Heading(QStringLiteral("配置方式："), page, true), row, 0);
    RadioButton1 = new QRadioButton(QStringLiteral("备份图文"), page);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("恢复图文"), page);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);
    radios->addStretch();
    grid->addLayout(radios, row++, 1, 1, 2);
    grid->addWidget(Heading(QStringLiteral("图文目录："), page), row++, 0);
    Edit_BakPath = FolderEdit(grid, row++, QStringLiteral("备份目录："), QStringLiteral("Edit_BakPath"));
    Edit_RestorePath = FolderEdit(grid, row++, QStringLiteral("恢复目录："), QStringLiteral("Edit_RestorePath"));
}

void TFrm_Srv_FileCfg::SetupBaidu(QGridLayout* grid, int& row) {
    QWidget* page = grid->parentWidget();
    CheckBox3 = new QCheckBox(QStringLiteral("备份/恢复百度网盘"), page);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    B_VerifyBaidu = VerifyButton(QStringLiteral("验证百度网盘"), page);
    B_VerifyBaidu->setObjectName(QStringLiteral("B_VerifyBaidu"));
    grid->addWidget(CheckBox3, row, 0, 1, 2);
    grid->addWidget(B_VerifyBaidu, row++, 2);
    Edit1 = AddEdit(grid, row++, QStringLiteral("网盘账号："), QStringLiteral("Edit1"), QStringLiteral("选填"));
    Edit2 = AddEdit(grid, row++, QStringLiteral("网盘密码："), QStringLiteral("Edit2"), QStringLiteral("选填"), true);
    LB_Authorize = new ClickLabel(QStringLiteral("获取授权码："), page);
    LB_Authorize->MakeLink(QStringLiteral("点击获取授权码"));
    LB_AuthorizeHelp = new ClickLabel(QStringLiteral("？"), page);
    LB_AuthorizeHelp->MakeLink(QStringLiteral("点击获取授权码"));
    Edit3 = AddEdit(grid, row, QString(), QStringLiteral("Edit3"), QStringLiteral("请先获取授权码"), true);
    grid->addWidget(LB_Authorize, row, 0, Qt::AlignRight);
    grid->addWidget(Edit3, row, 1);
    grid->addWidget(LB_AuthorizeHelp, row++, 2);
    Edit14 = AddEdit(grid, row, QStringLiteral("网盘存放目录："), QStringLiteral("Edit14"), QStringLiteral("网盘目录"));
    LB_FolderHelp = new ClickLabel(QStringLiteral("？"), page);
    LB_FolderHelp->MakeLink(QStringLiteral("点击查看如何设置网盘存放目录"));
    grid->addWidget(Edit14, row, 1);
    grid->addWidget(LB_FolderHelp, row++, 2);
    connect(B_VerifyBaidu, &QPushButton::clicked, this, [this] { B_VerifyClick(StoreKind::Baidu); });
    connect(LB_Authorize, &ClickLabel::clicked, this, &TFrm_Srv_FileCfg::LB_AuthorizeClick);
    connect(LB_AuthorizeHelp, &ClickLabel::clicked, this, &TFrm_Srv_FileCfg::LB_AuthorizeClick);
    connect(LB_FolderHelp, &ClickLabel::clicked, this, &TFrm_Srv_FileCfg::LB_FolderHelpClick);
}

void TFrm_Srv_FileCfg::SetupFtp(QGridLayout* grid, int& row) {
    QWidget* page = grid->parentWidget();
    CheckBox4 = new QCheckBox(QStringLiteral("备份/恢复ftp服务器"), page);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    B_VerifyFtp = VerifyButton(QStringLiteral("验证ftp服务器"), page);
    B_VerifyFtp->setObjectName(QStringLiteral("B_VerifyFtp"));
    grid->addWidget(CheckBox4, row, 0, 1, 2);
    grid->addWidget(B_VerifyFtp, row++, 2);
    Edit5 = AddEdit(grid, row, QStringLiteral("ftp服务器："), QStringLiteral("Edit5"));
    Edit8 = new QLineEdit(page);
    Edit8->setObjectName(QStringLiteral("Edit8"));
    Edit8->installEventFilter(this);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(Edit5, 3);
    portRow->addWidget(Caption(QStringLiteral("端口号："), page));
    portRow->addWidget(Edit8, 1);
    grid->removeWidget(Edit5);
    grid->addLayout(portRow, row++, 1, 1, 2);
    Edit9 = AddEdit(grid, row++, QStringLiteral("用户名："), QStringLiteral("Edit9"));
    Edit10 = AddEdit(grid, row++, QStringLiteral("密码："), QStringLiteral("Edit10"), QString(), true);
    Edit11 = AddEdit(grid, row++, QStringLiteral("ftp存放目录："), QStringLiteral("Edit11"),
                     QStringLiteral("完整的ftp目录"));
    connect(B_VerifyFtp, &QPushButton::clicked, this, [this] { B_VerifyClick(StoreKind::Ftp); });
}

QWidget* TFrm_Srv_FileCfg::SetupDingtalkTab() {
    auto* page = new QWidget;
    QGridLayout* grid = NewGrid(page);
    CheckBox1 = new QCheckBox(QStringLiteral("备份/恢复钉盘"), page);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    B_VerifyDingtalk = VerifyButton(QStringLiteral("验证钉盘"), page);
    B_VerifyDingtalk->setObjectName(QStringLiteral("B_VerifyDingtalk"));
    grid->addWidget(CheckBox1, 0, 0, 1, 2);
    grid->addWidget(B_VerifyDingtalk, 0, 2);
    Edit12 = AddEdit(grid, 1, QStringLiteral("Client ID："), QStringLiteral("Edit12"));
    Edit18 = AddEdit(grid, 2, QStringLiteral("Client Secret："), QStringLiteral("Edit18"), QString(), true);
    Edit15 = AddEdit(grid, 3, QStringLiteral("员工UserID："), QStringLiteral("Edit15"));
    Edit16 = AddEdit(grid, 4, QStringLiteral("空间名称："), QStringLiteral("Edit16"));
    Edit13 = AddEdit(grid, 5, QStringLiteral("钉盘存放目录："), QStringLiteral("Edit13"), QStringLiteral("钉盘目录"));
    grid->setRowStretch(6, 1);
    connect(B_VerifyDingtalk, &QPushButton::clicked, this, [this] { B_VerifyClick(StoreKind::Dingtalk); });
    return page;
}

QWidget* TFrm_Srv_FileCfg::SetupBottom() {
    auto* band = new QWidget(this);
    auto* grid = new QGridLayout(band);
    grid->setContentsMargins(10, 4, 10, 8);
    B_Save = new QPushButton(QStringLiteral("保存(&S)"), band);
    B_Save->setObjectName(QStringLiteral("B_Save"));
    B_Cancel = new QPushButton(QStringLiteral("取消(&C)"), band);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    for (QPushButton* button : {B_Save, B_Cancel}) {
        button->setAutoDefault(false);
        button->setMinimumHeight(30);
    }
    LB_Copyright = new ClickLabel(services_.values.copyrightLabel, band);
    LB_Copyright->setStyleSheet(QStringLiteral("color: grey;"));
    LB_Copyright->setCursor(Qt::PointingHandCursor);
    LB_Web = new ClickLabel(services_.values.webAddress, band);
    LB_Web->MakeLink(QStringLiteral("点击打开官方网站"));
    grid->addWidget(B_Save, 0, 0);
    grid->addWidget(B_Cancel, 0, 1);
    grid->addWidget(LB_Copyright, 1, 0, Qt::AlignLeft);
    grid->addWidget(LB_Web, 1, 1, Qt::AlignRight);
    connect(B_Save, &QPushButton::clicked, this, &TFrm_Srv_FileCfg::B_SaveClick);
    connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LB_Copyright, &ClickLabel::clicked, this, &TFrm_Srv_FileCfg::LB_CopyrightClick);
    connect(LB_Web, &ClickLabel::clicked, this, &TFrm_Srv_FileCfg::LB_WebClick);
    return band;
}
