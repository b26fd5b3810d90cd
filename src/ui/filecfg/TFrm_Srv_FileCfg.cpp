#include "ui/filecfg/TFrm_Srv_FileCfg.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "base/AppError.h"
#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/FolderPath.h"
#include "config/SecretText.h"
#include "config/StorageDialogRules.h"
#include "transfer/StoreMakers.h"
#include "ui/filecfg/BandwidthTab.h"
#include "ui/filecfg/NoticeTab.h"
#include "ui/filecfg/StorageAccess.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/ShellOpener.h"
#include "ui/kit/UiServices.h"
#include "ui/kit/WebLinks.h"
#include "ui/wait/WaitOverlays.h"

namespace {

constexpr int kWidth = 394;
constexpr int kHeight = 582;

QString SystemFolderChooser(QWidget* parent, const QString& title) {
    const QString folder = QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
    return QDir::toNativeSeparators(folder);
}

}  // namespace

TFrm_Srv_FileCfg::TFrm_Srv_FileCfg(UiServices& services, DialogJobs jobs, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      services_(services),
      jobs_(std::move(jobs)),
      storage_(jobs_.storage ? jobs_.storage : std::make_shared<InProcessStorage>(services_, jobs_.sink)),
      chooseFolder_(SystemFolderChooser) {
    setObjectName(QStringLiteral("Frm_Srv_FileCfg"));
    setWindowTitle(QStringLiteral("图文配置"));
    setWindowIcon(Appearance::Emblem());
    setFont(Appearance::WindowFont());
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 0);
    column->setSpacing(0);
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(SetupBasicTab(), QStringLiteral("基本配置"));
    PageControl1->addTab(SetupDingtalkTab(), QStringLiteral("钉盘配置"));
    PageControl1->addTab(new QWidget, QStringLiteral("企业微信配置"));
    PageControl1->addTab(noticeTab_ = new NoticeTab(services_, jobs_, storage_, this), QStringLiteral("通知"));
    PageControl1->addTab(bandwidthTab_ = new BandwidthTab(this), QStringLiteral("传输限速"));
    column->addWidget(PageControl1, 1);
    column->addWidget(SetupBottom());
}

void TFrm_Srv_FileCfg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    PageControl1->setTabVisible(kWeComTab, false);
    PageControl1->setCurrentIndex(kBasicTab);
    if (storage_->ReadsThroughService())
        ReadThroughService();
    else
        ReadValues();
}

void TFrm_Srv_FileCfg::ReadValues() {
    try {
        ShowValues(storage_->Read());
    } catch (const std::exception& e) {
        services_.info.ShowInfo(QStringLiteral("读取设置失败！详细信息：") + ErrorText(e));
    }
}

// The service answers on a job; until then the dialog is covered and saves nothing.
void TFrm_Srv_FileCfg::ReadThroughService() {
    const std::shared_ptr<StorageAccess> storage = storage_;
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const QPointer<TFrm_Srv_FileCfg> self(this);
    services_.wait.ShowWait(true, QStringLiteral("正在读取设置，请稍候......"), this);
    jobRunning_ = true;
    jobs_.start([storage, self, &services, &handOver] {
        std::optional<StoredStorage> stored;
        QString error;
        try {
            stored = storage->Read();
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        handOver.Run([&] {
            services.wait.ShowWait(false, QString(), self.data());
            if (!self) return;
            self->jobRunning_ = false;
            if (!stored) {
                services.info.ShowInfo(QStringLiteral("读取设置失败！详细信息：") + error);
                if (self) self->reject();
                return;
            }
            self->ShowValues(*stored);
        });
    });
}

void TFrm_Srv_FileCfg::ShowValues(const StoredStorage& stored) {
    const ServiceSettings& s = stored.settings;
    productCodeText_ = stored.productCodeText;
    customerName_ = stored.customerName;
    RadioButton1->setChecked(s.M_flag0 != 0);
    if (s.M_flag1 != 0) RadioButton2->setChecked(true);
    if (s.M_flag0 == 0 && s.M_flag1 == 0) {
        // Neither direction: both buttons stay clear.
        RadioButton1->setAutoExclusive(false);
        RadioButton1->setChecked(false);
        RadioButton1->setAutoExclusive(true);
    }
    Edit_BakPath->setText(s.Bak_path);
    Edit_RestorePath->setText(s.Restore_path);
    CheckBox3->setChecked(s.baidu.B_N_flag != 0);
    Edit1->setText(s.baidu.B_N_username);
    Edit2->setText(s.baidu.B_N_password);
    Edit3->setText(s.baidu.B_N_code);
    Edit14->setText(s.baidu.B_N_folder);
    CheckBox4->setChecked(s.ftp.F_flag != 0);
    Edit5->setText(s.ftp.F_host);
    Edit8->setText(QString::number(s.ftp.F_port));
    Edit9->setText(s.ftp.F_username);
    Edit10->setText(s.ftp.F_password);
    Edit11->setText(s.ftp.F_folder);
    CheckBox1->setChecked(s.dingtalk.D_flag != 0);
    Edit12->setText(s.dingtalk.D_clientid);
    Edit18->setText(s.dingtalk.D_clientsecret);
    Edit15->setText(s.dingtalk.D_userid);
    Edit16->setText(s.dingtalk.D_spacename);
    Edit13->setText(s.dingtalk.D_folder);
    bandwidthTab_->SetText(s.T_bandwidth_limit);
    MarkUnreadable(stored.unreadable);
    MarkKept(stored.kept);
    noticeTab_->SetValues(stored.notices, stored.kept, stored.unreadable);
    FillDefaults();
    FocusAtEnd(Edit_BakPath);
}

// A saved secret that does not open here shows empty and asks to be typed again; until then the
// file keeps it (SaveDialogSettings).
void TFrm_Srv_FileCfg::MarkUnreadable(const SettingNames& unreadable) {
    const std::pair<QStringView, QLineEdit*> fields[] = {
        {u"B_N_password", Edit2}, {u"B_N_code", Edit3}, {u"F_password", Edit10}, {u"D_clientsecret", Edit18}};
    for (const SettingName& name : unreadable) {
        for (const auto& [key, edit] : fields) {
            if (name.key != key) continue;
            edit->setPlaceholderText(kRetypeSecretText);
            edit->setToolTip(QStringLiteral("已保存的值无法读取，") + kRetypeSecretText);
        }
    }
}

// The service keeps a set secret to itself: its field stays empty and says that it is kept.
void TFrm_Srv_FileCfg::MarkKept(const SettingNames& kept) {
    const std::pair<QStringView, QLineEdit*> fields[] = {
        {u"B_N_password", Edit2}, {u"B_N_code", Edit3}, {u"F_password", Edit10}, {u"D_clientsecret", Edit18}};
    keptSecrets_.clear();
    for (const SettingName& name : kept) {
        for (const auto& [key, edit] : fields) {
            if (name.key != key) continue;
            edit->setPlaceholderText(kKeptSecretText);
            edit->setToolTip(kKeptSecretText);
            keptSecrets_.append(edit);
        }
    }
}

bool TFrm_Srv_FileCfg::Blank(const QLineEdit* edit) const {
    return edit->text().isEmpty() && !keptSecrets_.contains(edit);
}

void TFrm_Srv_FileCfg::FillDefaults() {
    for (QLineEdit* edit : {Edit_BakPath, Edit_RestorePath}) {
        if (edit->text().isEmpty()) edit->setText(StorageDialogRules::DefaultLocalFolder(productCodeText_));
    }
    for (QLineEdit* edit : {Edit11, Edit14}) {
        if (edit->text().isEmpty())
            edit->setText(StorageDialogRules::DefaultRemoteFolder(productCodeText_, customerName_));
    }
}

ServiceSettings TFrm_Srv_FileCfg::Boxes() const {
    ServiceSettings s;
    s.M_flag0 = RadioButton1->isChecked() ? 1 : 0;
    s.M_flag1 = RadioButton2->isChecked() ? 1 : 0;
    // Saved and verified with their last separator, however they were typed.
    s.Bak_path = FolderPath::WithSeparator(Edit_BakPath->text());
    s.Restore_path = FolderPath::WithSeparator(Edit_RestorePath->text());
    s.baidu.B_N_flag = CheckBox3->isChecked() ? 1 : 0;
    s.baidu.B_N_username = Edit1->text();
    s.baidu.B_N_password = Edit2->text();
    s.baidu.B_N_code = Edit3->text();
    s.baidu.B_N_folder = Edit14->text();
    s.ftp.F_flag = CheckBox4->isChecked() ? 1 : 0;
    s.ftp.F_host = Edit5->text();
    s.ftp.F_port = Edit8->text().toInt();
    s.ftp.F_username = Edit9->text();
    s.ftp.F_password = Edit10->text();
    s.ftp.F_folder = Edit11->text();
    s.dingtalk.D_flag = CheckBox1->isChecked() ? 1 : 0;
    s.dingtalk.D_clientid = Edit12->text();
    s.dingtalk.D_clientsecret = Edit18->text();
    s.dingtalk.D_userid = Edit15->text();
    s.dingtalk.D_spacename = Edit16->text();
    s.dingtalk.D_folder = Edit13->text();
    s.T_bandwidth_limit = bandwidthTab_->Text();
    return s;
}

void TFrm_Srv_FileCfg::FocusAtEnd(QLineEdit* edit) {
    edit->setFocus();
    edit->end(false);
}

void TFrm_Srv_FileCfg::Edit8Exit() { Edit8->setText(StorageDialogRules::NormalizePortText(Edit8->text())); }

void TFrm_Srv_FileCfg::Edit_BakPathRightButtonClick() {
    ChooseFolder(Edit_BakPath, QStringLiteral("请选择备份目录："), QStringLiteral("备份目录不能为空，请重新选择！"),
                 QStringLiteral("备份目录太长，请重新选择！"));
}

void TFrm_Srv_FileCfg::Edit_RestorePathRightButtonClick() {
    ChooseFolder(Edit_RestorePath, QStringLiteral("请选择恢复目录："), QStringLiteral("恢复目录不能为空，请重新选择！"),
                 QStringLiteral("恢复目录太长，请重新选择！"));
}

void TFrm_Srv_FileCfg::ChooseFolder(QLineEdit* edit, const QString& title, const QString& emptyMessage,
                                    const QString& longMessage) {
    constexpr int kMaxFolderLength = 500;
    const QString folder = chooseFolder_(this, title);
    if (folder.isEmpty() || folder.size() > kMaxFolderLength) {
        services_.info.ShowInfo(folder.isEmpty() ? emptyMessage : longMessage);
        PageControl1->setCurrentIndex(kBasicTab);
        return;
    }
    edit->setText(folder + QDir::separator());
    FocusAtEnd(edit);
}

void TFrm_Srv_FileCfg::LB_AuthorizeClick() {
    const QString address = services_.stores.authorizeAddress(StoreKind::Baidu, services_.setup);
    if (!services_.shell.Open(QUrl(address))) services_.info.ShowInfo(QStringLiteral("无法打开：") + address);
}

void TFrm_Srv_FileCfg::LB_FolderHelpClick() {
    QString site = services_.values.webAddress.trimmed();
    if (site.isEmpty()) {
        services_.info.ShowInfo(QStringLiteral("未设置官方网站地址！"));
        return;
    }
    while (site.endsWith(u'/')) site.chop(1);
    const QString address = site + QStringLiteral("/unews/uqa/199.html");
    if (!services_.shell.Open(QUrl::fromUserInput(address)))
        services_.info.ShowInfo(QStringLiteral("无法打开：") + address);
}

void TFrm_Srv_FileCfg::LB_CopyrightClick() { services_.info.ShowInfo(services_.values.copyrightLine); }

void TFrm_Srv_FileCfg::LB_WebClick() { WebLinks::OpenWebSite(services_); }

bool TFrm_Srv_FileCfg::FocusNextField(QObject* field) {
    const QList<std::pair<QObject*, QWidget*>> chain{{Edit_BakPath, Edit_RestorePath},
                                                     {Edit_RestorePath, Edit1},
                                                     {Edit1, Edit2},
                                                     {Edit2, Edit3},
                                                     {Edit3, Edit14},
                                                     {Edit14, Edit5},
                                                     {Edit5, Edit8},
                                                     {Edit8, Edit9},
                                                     {Edit9, Edit10},
                                                     {Edit10, Edit11},
                                                     {Edit11, B_Save},
                                                     {Edit12, Edit18},
                                                     {Edit18, Edit15},
                                                     {Edit15, Edit16},
                                                     {Edit16, Edit13},
                                                     {Edit13, B_Save}};
    for (const auto& [from, to] : chain) {
        if (from != field) continue;
        to->setFocus();
        return true;
    }
    return false;
}

bool TFrm_Srv_FileCfg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FocusNextField(watched)) return true;
    } else if (event->type() == QEvent::FocusOut && watched == Edit8) {
        Edit8Exit();
    }
    return QDialog::eventFilter(watched, event);
}
