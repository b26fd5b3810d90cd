// The storage dialog's checks: Save's in their order, and each store's own, which its verify
// button runs too. The first failing check shows its message, switches to its tab and
// focuses its field; nothing is written.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "base/InfoBox.h"
#include "system/MappedDrive.h"
#include "system/SystemServices.h"
#include "ui/filecfg/BandwidthTab.h"
#include "ui/filecfg/TFrm_Srv_FileCfg.h"
#include "ui/kit/UiServices.h"

namespace {

QString Missing(const QString& what) { return what + QStringLiteral("不能为空，请重新输入！"); }

}  // namespace

QList<TFrm_Srv_FileCfg::Check> TFrm_Srv_FileCfg::BaiduChecks() const {
    return {{Blank(Edit3), Missing(QStringLiteral("授权码")), kBasicTab, Edit3},
            {Edit14->text().isEmpty(), Missing(QStringLiteral("百度网盘存放目录")), kBasicTab, Edit14}};
}

QList<TFrm_Srv_FileCfg::Check> TFrm_Srv_FileCfg::FtpChecks() const {
    return {{Edit5->text().isEmpty(), Missing(QStringLiteral("ftp服务器")), kBasicTab, Edit5},
            {Edit9->text().isEmpty(), Missing(QStringLiteral("用户名")), kBasicTab, Edit9},
            {Blank(Edit10), Missing(QStringLiteral("密码")), kBasicTab, Edit10},
            {Edit11->text().isEmpty(), Missing(QStringLiteral("ftp存放目录")), kBasicTab, Edit11}};
}

QList<TFrm_Srv_FileCfg::Check> TFrm_Srv_FileCfg::DingtalkChecks() const {
    return {{Edit12->text().isEmpty(), Missing(QStringLiteral("Client ID")), kDingtalkTab, Edit12},
            {Blank(Edit18), Missing(QStringLiteral("Client Secret")), kDingtalkTab, Edit18},
            {Edit15->text().isEmpty(), Missing(QStringLiteral("员工UserID")), kDingtalkTab, Edit15},
            {Edit16->text().isEmpty(), Missing(QStringLiteral("空间名称")), kDingtalkTab, Edit16},
            {Edit13->text().isEmpty(), Missing(QStringLiteral("钉盘存放目录")), kDingtalkTab, Edit13}};
}

// Built step by step: the port is put right between the netdisk's checks and the FTP ones.
QList<TFrm_Srv_FileCfg::Check> TFrm_Srv_FileCfg::SaveChecks() {
    QList<Check> checks;
    if (RadioButton1->isChecked())
        checks.append({Edit_BakPath->text().isEmpty(), QStringLiteral("备份目录不能为空，请重新输入！"), kBasicTab,
                       Edit_BakPath});
    if (RadioButton2->isChecked()) {
        checks.append({Edit_RestorePath->text().isEmpty(), QStringLiteral("恢复目录不能为空，请重新输入！"), kBasicTab,
                       Edit_RestorePath});
        checks.append({CheckBox3->isChecked() && CheckBox4->isChecked(),
                       QStringLiteral("恢复图文时，只能选择百度网盘或ftp服务器其中一个进行恢复！"), -1, nullptr});
    }
    if (CheckBox3->isChecked()) checks.append(BaiduChecks());
    const QString bandwidthProblem = bandwidthTab_->Problem();
    checks.append({!bandwidthProblem.isEmpty(), bandwidthProblem, kBandwidthTab, bandwidthTab_->Edit()});
    return checks;
}

QList<TFrm_Srv_FileCfg::Check> TFrm_Srv_FileCfg::StoreChecks(StoreKind kind) {
    switch (kind) {
        case StoreKind::Baidu:
            return BaiduChecks();
        case StoreKind::Ftp:
            Edit8Exit();
            return FtpChecks();
        case StoreKind::Dingtalk:
            return DingtalkChecks();
    }
    return {};
}

bool TFrm_Srv_FileCfg::PassChecks(const QList<Check>& checks) {
    for (const Check& check : checks) {
        if (!check.fails) continue;
        services_.info.ShowInfo(check.message);
        if (check.tab >= 0) PageControl1->setCurrentIndex(check.tab);
        if (check.focus) check.focus->setFocus();
        return false;
    }
    return true;
}

// The service does the transfers in a session of its own, where a drive the user mapped is not
// there: the folder of the direction goes through the share's own path when the user agrees.
void TFrm_Srv_FileCfg::OfferSharePath() {
    const SystemServices& system = services_.system ? *services_.system : MachineServices();
    if (!system.serviceInstalled || !system.serviceInstalled() || !system.driveConnection) return;
    QLineEdit* edit = RadioButton1->isChecked() ? Edit_BakPath : Edit_RestorePath;
    const std::optional<MappedDrive::Proposal> proposal =
        MappedDrive::ProposalFor(edit->text(), system.driveConnection);
    if (!proposal) return;
    if (services_.info.AskYesNo(MappedDrive::Question(edit->text(), *proposal))) edit->setText(proposal->folder);
}

void TFrm_Srv_FileCfg::B_SaveClick() {
    if (RefuseWhileBusy()) return;
    if (!PassChecks(SaveChecks())) return;
    OfferSharePath();
    Edit8Exit();
    if (CheckBox4->isChecked() && !PassChecks(FtpChecks())) return;
    if (CheckBox1->isChecked() && !PassChecks(DingtalkChecks())) return;
    StartSave();
}

void TFrm_Srv_FileCfg::B_VerifyClick(StoreKind kind) {
    if (RefuseWhileBusy()) return;
    if (!PassChecks(StoreChecks(kind))) return;
    const QString question = kind == StoreKind::Baidu ? QStringLiteral("是否确定验证百度网盘？")
                             : kind == StoreKind::Ftp ? QStringLiteral("是否确定验证ftp服务器？")
                                                      : QStringLiteral("是否确定验证钉盘？");
    if (!services_.info.AskYesNo(question)) return;
    probing_ = kind;
    QCheckBox* box = kind == StoreKind::Baidu ? CheckBox3 : kind == StoreKind::Ftp ? CheckBox4 : CheckBox1;
    box->setChecked(true);
    StartProbe(kind);
}
