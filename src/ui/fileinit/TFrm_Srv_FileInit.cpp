#include "ui/fileinit/TFrm_Srv_FileInit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "db/AccountSetChoices.h"
#include "db/DataModule.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/ClickLabel.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/RowResets.h"
#include "ui/kit/UiServices.h"
#include "ui/kit/WebLinks.h"
#include "ui/wait/WaitOverlays.h"

namespace {

constexpr int kWidth = 394;
constexpr int kHeight = 471;
constexpr int kHeaderHeight = 80;
constexpr int kMaxDropDownLines = 20;
const QString kResetSuccess = QStringLiteral("重置成功！");

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

}  // namespace

TFrm_Srv_FileInit::TFrm_Srv_FileInit(UiServices& services, DialogJobs jobs, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      services_(services),
      jobs_(std::move(jobs)) {
    setObjectName(QStringLiteral("Frm_Srv_FileInit"));
    setWindowTitle(QStringLiteral("重置图文"));
    setWindowIcon(Appearance::Emblem());
    setFont(Appearance::WindowFont());
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    SetupHeader();
    SetupFields();
    SetupButtons();
}

void TFrm_Srv_FileInit::SetupHeader() {
    auto* band = new QWidget(this);
    band->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(band);
    auto* left = new QLabel(band);
    left->setPixmap(Appearance::Picture(QStringLiteral("tool_reset.png")));
    LB_Msg = new QLabel(QStringLiteral("    请您选择正确的账套图文信息......"), band);
    LB_Msg->setObjectName(QStringLiteral("LB_Msg"));
    LB_Msg->setFont(Bold(font()));
    auto* right = new QLabel(band);
    right->setPixmap(Appearance::Picture(QStringLiteral("emblem_64.png")));
    row->addWidget(left);
    row->addWidget(LB_Msg, 1);
    row->addWidget(right);
    static_cast<QVBoxLayout*>(layout())->addWidget(band);
}

void TFrm_Srv_FileInit::SetupFields() {
    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(30, 20, 30, 10);
    grid->setVerticalSpacing(14);
    Label12 = new QLabel(QStringLiteral("账套名称："), fields);
    ComboBox1 = new QComboBox(fields);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMaxVisibleItems(kMaxDropDownLines);
    Label5 = new QLabel(QStringLiteral("重置图文类型："), fields);
    ComboBox2 = new QComboBox(fields);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("重置备份或恢复失败的图文"), fields);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setFont(Bold(font()));
    CheckBox3->setChecked(true);
    grid->addWidget(Label12, 0, 0);
    grid->addWidget(ComboBox1, 1, 0);
    grid->addWidget(Label5, 2, 0);
    grid->addWidget(ComboBox2, 3, 0);
    grid->addWidget(CheckBox3, 4, 0);
    grid->setRowStretch(5, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(fields, 1);
}

void TFrm_Srv_FileInit::SetupButtons() {
    auto* band = new QWidget(this);
    auto* grid = new QGridLayout(band);
    grid->setContentsMargins(30, 0, 30, 0);
    BitBtn1 = new QPushButton(QStringLiteral("确定(&O)"), band);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), band);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* button : {BitBtn1, BitBtn2}) {
        button->setAutoDefault(false);
        button->setMinimumHeight(32);
    }
    LB_CopyRight_S = new ClickLabel(services_.values.copyrightLabel, band);
    LB_CopyRight_S->setStyleSheet(QStringLiteral("color: grey;"));
    LB_CopyRight_S->setCursor(Qt::PointingHandCursor);
    LB_OfficialURL = new ClickLabel(services_.values.webAddress, band);
    LB_OfficialURL->MakeLink(QStringLiteral("点击打开官方网站"));
    grid->addWidget(BitBtn1, 0, 0);
    grid->addWidget(BitBtn2, 0, 1);
    grid->addWidget(LB_CopyRight_S, 1, 0, Qt::AlignLeft);
    grid->addWidget(LB_OfficialURL, 1, 1, Qt::AlignRight);
    static_cast<QVBoxLayout*>(layout())->addWidget(band);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Srv_FileInit::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(LB_CopyRight_S, &ClickLabel::clicked, this, &TFrm_Srv_FileInit::LB_CopyRight_SClick);
    connect(LB_OfficialURL, &ClickLabel::clicked, this, &TFrm_Srv_FileInit::LB_OfficialURLClick);
}

void TFrm_Srv_FileInit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

// A list that cannot be read leaves only the empty item, without a message: the reset
// then answers that no account set was chosen.
void TFrm_Srv_FileInit::FormShow() {
    const std::shared_ptr<RowResets> resets = Resets();
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const QPointer<TFrm_Srv_FileInit> self(this);
    services_.wait.ShowWait(true, services_.values.loadingWaitText, this);
    jobs_.start([resets, self, &services, &handOver] {
        QList<AccountSetChoice> choices;
        try {
            choices = resets->AccountSets();
        } catch (...) {
        }
        handOver.Run([&] {
            if (!self) return;
            self->ComboBox1->clear();
            self->ComboBox1->addItem(QString(), 0);
            for (const AccountSetChoice& choice : choices)
                self->ComboBox1->addItem(choice.accountname, choice.sysinfoid);
            self->ComboBox2->clear();
            self->ComboBox2->addItems({QStringLiteral("备份"), QStringLiteral("恢复")});
            self->ComboBox2->setCurrentIndex(0);
            services.wait.ShowWait(false, QString(), self.data());
        });
    });
}

void TFrm_Srv_FileInit::BitBtn1Click() {
    if (ComboBox1->currentText().isEmpty()) {
        services_.info.ShowInfo(QStringLiteral("账套名称不能为空，请重新选择！"));
        ComboBox1->setFocus();
        return;
    }
    if (!services_.info.AskYesNo(QStringLiteral("是否确定重置账套图文数据？"))) return;
    // A worker that was switched off but has not ended would write its outcomes back over
    // the reset rows.
    if (jobs_.WorkerStillEnding()) {
        services_.info.ShowInfo(DialogJobs::kWorkerStillEndingText);
        return;
    }
    StartReset();
}

void TFrm_Srv_FileInit::StartReset() {
    const std::shared_ptr<RowResets> resets = Resets();
    const qint32 sysinfoid = ComboBox1->currentData().toInt();
    const bool backup = ComboBox2->currentIndex() != 1;
    const bool failedOnly = CheckBox3->isChecked();
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const QPointer<TFrm_Srv_FileInit> self(this);
    services_.wait.ShowWait(true, QStringLiteral("正在重置数据，请稍候......"), this);
    jobs_.start([=, &services, &handOver] {
        const QString outcome = resets->Reset(sysinfoid, backup, failedOnly);
        handOver.Run([&] {
            // A closed dialog took its overlay along; the menu comes back all the same.
            services.wait.ShowWait(false, QString(), self.data());
            if (!self) return;
            services.info.ShowInfo(outcome);
            if (self && outcome == kResetSuccess) self->accept();
        });
    });
}

std::shared_ptr<RowResets> TFrm_Srv_FileInit::Resets() {
    if (jobs_.resets) return jobs_.resets;
    return std::make_shared<InProcessResets>(services_);
}

void TFrm_Srv_FileInit::LB_CopyRight_SClick() { services_.info.ShowInfo(services_.values.copyrightLine); }

void TFrm_Srv_FileInit::LB_OfficialURLClick() { WebLinks::OpenWebSite(services_); }
