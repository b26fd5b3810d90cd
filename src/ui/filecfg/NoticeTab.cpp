#include "ui/filecfg/NoticeTab.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "config/SecretText.h"
#include "notice/NoticeCenter.h"
#include "ui/filecfg/StorageAccess.h"
#include "ui/kit/DialogJobs.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/UiServices.h"

namespace {

QLabel* Section(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* Note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: grey;"));
    return label;
}

void Choose(QComboBox* box, const QString& data) {
    const int index = box->findData(data);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

}  // namespace

NoticeTab::NoticeTab(UiServices& services, DialogJobs& jobs, std::shared_ptr<StorageAccess> storage, QWidget* parent)
    : QWidget(parent), services_(services), jobs_(jobs), storage_(std::move(storage)) {
    setObjectName(QStringLiteral("NoticeTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    auto* form = new QFormLayout(page);
    form->setContentsMargins(8, 6, 8, 6);
    form->setVerticalSpacing(4);

    form->addRow(Section(QStringLiteral("钉钉群机器人"), page));
    dingtalkUrl_ = Edit(form, QStringLiteral("Webhook："), QStringLiteral("E_DingtalkUrl"), false,
                        QStringLiteral("https://oapi.dingtalk.com/robot/send?access_token=…"));
    dingtalkSecret_ = Edit(form, QStringLiteral("加签密钥："), QStringLiteral("E_DingtalkSecret"), true,
                           QStringLiteral("机器人未设加签时留空"));
    form->addRow(
        Note(QStringLiteral("使用“自定义关键词”安全设置时，关键词可设为“澄枫映册助手”或客户名称：每条通知都含有它们。"),
             page));
    dingtalkLevel_ = LevelBox(form, QStringLiteral("C_DingtalkLevel"));
    TestButton(form, QStringLiteral("dingtalk"), QStringLiteral("B_TestDingtalk"));

    form->addRow(Section(QStringLiteral("企业微信群机器人"), page));
    wecomUrl_ = Edit(form, QStringLiteral("Webhook："), QStringLiteral("E_WecomUrl"), false,
                     QStringLiteral("https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=…"));
    wecomLevel_ = LevelBox(form, QStringLiteral("C_WecomLevel"));
    TestButton(form, QStringLiteral("wecom"), QStringLiteral("B_TestWecom"));

    form->addRow(Section(QStringLiteral("邮件"), page));
    mailHost_ = Edit(form, QStringLiteral("SMTP服务器："), QStringLiteral("E_MailHost"));
    mailPort_ = new QSpinBox(page);
    mailPort_->setObjectName(QStringLiteral("S_MailPort"));
    mailPort_->setRange(1, 65535);
    form->addRow(QStringLiteral("端口："), mailPort_);
    mailSecurity_ = new QComboBox(page);
    mailSecurity_->setObjectName(QStringLiteral("C_MailSecurity"));
    mailSecurity_->addItem(QStringLiteral("SSL/TLS"), kMailSsl);
    mailSecurity_->addItem(QStringLiteral("STARTTLS"), kMailStartTls);
    mailSecurity_->addItem(QStringLiteral("不加密"), kMailNone);
    form->addRow(QStringLiteral("加密："), mailSecurity_);
    mailUser_ = Edit(form, QStringLiteral("登录名："), QStringLiteral("E_MailUser"));
    mailPassword_ = Edit(form, QStringLiteral("密码："), QStringLiteral("E_MailPassword"), true);
    mailFrom_ =
        Edit(form, QStringLiteral("发件人："), QStringLiteral("E_MailFrom"), false, QStringLiteral("留空时用登录名"));
    mailTo_ =
        Edit(form, QStringLiteral("收件人："), QStringLiteral("E_MailTo"), false, QStringLiteral("多个地址用逗号分隔"));
    mailLevel_ = LevelBox(form, QStringLiteral("C_MailLevel"));
    TestButton(form, QStringLiteral("mail"), QStringLiteral("B_TestMail"));

    form->addRow(Section(QStringLiteral("Webhook"), page));
    webhookUrl_ = Edit(form, QStringLiteral("地址："), QStringLiteral("E_WebhookUrl"), false,
                       QStringLiteral("POST JSON：event、level、time、computer、customer、text、counts"));
    webhookLevel_ = LevelBox(form, QStringLiteral("C_WebhookLevel"));
    TestButton(form, QStringLiteral("webhook"), QStringLiteral("B_TestWebhook"));

    form->addRow(Section(QStringLiteral("心跳"), page));
    heartbeatUrl_ = Edit(form, QStringLiteral("心跳地址："), QStringLiteral("E_HeartbeatUrl"));
    form->addRow(
        Note(QStringLiteral("服务运行时每5分钟访问（GET）一次此地址；心跳监控服务在心跳停止时提醒您。"), page));

    form->addRow(Section(QStringLiteral("发送规则"), page));
    maxPerMinute_ = new QSpinBox(page);
    maxPerMinute_->setObjectName(QStringLiteral("S_MaxPerMinute"));
    maxPerMinute_->setRange(1, 20);
    form->addRow(QStringLiteral("每渠道每分钟至多："), maxPerMinute_);
    outageMinutes_ = new QSpinBox(page);
    outageMinutes_->setObjectName(QStringLiteral("S_OutageMinutes"));
    outageMinutes_->setRange(1, 24 * 60);
    outageMinutes_->setSuffix(QStringLiteral(" 分钟"));
    form->addRow(QStringLiteral("存储连续失败超过："), outageMinutes_);
    dailyAt_ = new QTimeEdit(page);
    dailyAt_->setObjectName(QStringLiteral("T_DailyAt"));
    dailyAt_->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("每日汇总时间："), dailyAt_);
    form->addRow(Note(QStringLiteral("每天此时发送前一天的汇总；程序当时未运行时，当天稍后补发。"), page));
    lastFailures_ = Note(QString(), page);
    lastFailures_->setObjectName(QStringLiteral("L_LastFailures"));
    form->addRow(lastFailures_);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    answer_ = new QPlainTextEdit(this);
    answer_->setObjectName(QStringLiteral("M_NoticeAnswer"));
    answer_->setReadOnly(true);
    answer_->setMaximumHeight(80);
    answer_->setPlaceholderText(QStringLiteral("测试通知的回答显示在这里"));
    outer->addWidget(answer_);
}

QLineEdit* NoticeTab::Edit(QFormLayout* form, const QString& caption, const QString& name, bool masked,
                           const QString& hint) {
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    form->addRow(caption, edit);
    return edit;
}

QComboBox* NoticeTab::LevelBox(QFormLayout* form, const QString& name) {
    auto* box = new QComboBox(form->parentWidget());
    box->setObjectName(name);
    box->addItem(QStringLiteral("全部通知"), kLevelAll);
    box->addItem(QStringLiteral("只通知问题"), kLevelProblems);
    form->addRow(QStringLiteral("通知："), box);
    return box;
}

void NoticeTab::TestButton(QFormLayout* form, const QString& channelKey, const QString& name) {
    auto* button = new QPushButton(QStringLiteral("发送测试通知"), form->parentWidget());
    button->setObjectName(name);
    button->setAutoDefault(false);
    form->addRow(QString(), button);
    connect(button, &QPushButton::clicked, this, [this, channelKey] { SendTest(channelKey); });
}

void NoticeTab::SetValues(const NoticeSettings& s, const SettingNames& kept, const SettingNames& unreadable) {
    dingtalkUrl_->setText(s.dingtalkUrl);
    dingtalkSecret_->setText(s.dingtalkSecret);
    Choose(dingtalkLevel_, s.dingtalkLevel);
    wecomUrl_->setText(s.wecomUrl);
    Choose(wecomLevel_, s.wecomLevel);
    mailHost_->setText(s.mailHost);
    mailPort_->setValue(s.mailPort);
    Choose(mailSecurity_, s.mailSecurity);
    mailUser_->setText(s.mailUser);
    mailPassword_->setText(s.mailPassword);
    mailFrom_->setText(s.mailFrom);
    mailTo_->setText(s.mailTo);
    Choose(mailLevel_, s.mailLevel);
    webhookUrl_->setText(s.webhookUrl);
    Choose(webhookLevel_, s.webhookLevel);
    heartbeatUrl_->setText(s.heartbeatUrl);
    maxPerMinute_->setValue(s.maxPerMinute);
    outageMinutes_->setValue(s.outageMinutes);
    dailyAt_->setTime(s.DailyTime());
    MarkSecrets(kept, kKeptSecretText);
    MarkSecrets(unreadable, kRetypeSecretText);
    ShowLastFailures();
}

void NoticeTab::MarkSecrets(const SettingNames& names, const QString& hint) {
    const std::pair<QStringView, QLineEdit*> fields[] = {
        {u"N_dingtalk_url", dingtalkUrl_},   {u"N_dingtalk_secret", dingtalkSecret_},
        {u"N_wecom_url", wecomUrl_},         {u"N_webhook_url", webhookUrl_},
        {u"N_mail_password", mailPassword_}, {u"N_heartbeat_url", heartbeatUrl_}};
    for (const SettingName& name : names) {
        if (name.section != kNoticeSection) continue;
        for (const auto& [key, edit] : fields) {
            if (name.key != key) continue;
            edit->setPlaceholderText(hint);
            edit->setToolTip(hint);
        }
    }
}

NoticeSettings NoticeTab::Values() const {
    NoticeSettings s;
    s.dingtalkUrl = dingtalkUrl_->text().trimmed();
    s.dingtalkSecret = dingtalkSecret_->text().trimmed();
    s.dingtalkLevel = dingtalkLevel_->currentData().toString();
    s.wecomUrl = wecomUrl_->text().trimmed();
    s.wecomLevel = wecomLevel_->currentData().toString();
    s.mailHost = mailHost_->text().trimmed();
    s.mailPort = mailPort_->value();
    s.mailSecurity = mailSecurity_->currentData().toString();
    s.mailUser = mailUser_->text().trimmed();
    s.mailPassword = mailPassword_->text();
    s.mailFrom = mailFrom_->text().trimmed();
    s.mailTo = mailTo_->text().trimmed();
    s.mailLevel = mailLevel_->currentData().toString();
    s.webhookUrl = webhookUrl_->text().trimmed();
    s.webhookLevel = webhookLevel_->currentData().toString();
    s.heartbeatUrl = heartbeatUrl_->text().trimmed();
    s.maxPerMinute = maxPerMinute_->value();
    s.outageMinutes = outageMinutes_->value();
    s.dailyAt = dailyAt_->time().toString(QStringLiteral("HH:mm"));
    return s;
}

QString NoticeTab::AnswerText() const { return answer_->toPlainText(); }

void NoticeTab::ShowLastFailures() {
    if (!services_.notices) return;
    QStringList lines;
    const QList<std::pair<QString, QString>> channels{{QStringLiteral("dingtalk"), QStringLiteral("钉钉群机器人")},
                                                      {QStringLiteral("wecom"), QStringLiteral("企业微信群机器人")},
                                                      {QStringLiteral("mail"), QStringLiteral("邮件")},
                                                      {QStringLiteral("webhook"), QStringLiteral("Webhook")},
                                                      {kHeartbeatKey, QStringLiteral("心跳")}};
    for (const auto& [key, name] : channels) {
        const QString failure = services_.notices->LastFailure(key);
        const int pending = services_.notices->Pending(key);
        if (failure.isEmpty() && pending == 0) continue;
        QString line = name + QStringLiteral("：");
        if (pending > 0) line += QStringLiteral("%1条待发送；").arg(pending);
        if (!failure.isEmpty()) line += QStringLiteral("上次失败 ") + failure;
        lines << line;
    }
    lastFailures_->setText(lines.join(u'\n'));
    lastFailures_->setVisible(!lines.isEmpty());
}

void NoticeTab::SendTest(const QString& channelKey) {
    if (testing_) return;
    testing_ = true;
    answer_->setPlainText(QStringLiteral("正在发送测试通知，请稍候……"));
    const NoticeSettings settings = Values();
    const std::shared_ptr<StorageAccess> storage = storage_;
    GuiHandOver& handOver = jobs_.handOver;
    const QPointer<NoticeTab> self(this);
    jobs_.start([settings, storage, channelKey, &handOver, self] {
        const QString text = storage->SendTestNotice(settings, channelKey, [&handOver] { return handOver.IsClosed(); });
        handOver.Run([&] {
            if (!self) return;
            self->testing_ = false;
            self->answer_->setPlainText(text);
        });
    });
}
