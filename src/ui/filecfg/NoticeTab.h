#pragma once

#include <QWidget>
#include <memory>

#include "config/SettingName.h"
#include "notice/NoticeSettings.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class StorageAccess;
struct DialogJobs;
struct UiServices;

// The tab 通知 of the storage dialog: the notice channels of Notice_Cfg, a 发送测试通知 button
// per channel that sends a real message with the fields as they are (not yet saved) and shows
// the answer as plain text, and each channel's last failure. Saved with the dialog.
//
// Controls carry object names: E_DingtalkUrl, B_TestDingtalk, ..., M_NoticeAnswer.
class NoticeTab : public QWidget {
public:
    // The test messages go out through `storage` (in this process, or from the service).
    NoticeTab(UiServices& services, DialogJobs& jobs, std::shared_ptr<StorageAccess> storage, QWidget* parent);

    // The channels as stored; a secret among `kept` is set but not shown (left empty, it is
    // kept), one among `unreadable` must be typed again.
    void SetValues(const NoticeSettings& s, const SettingNames& kept, const SettingNames& unreadable);
    NoticeSettings Values() const;

    // Sends the test message on a job; "dingtalk", "wecom", "mail", "webhook".
    void SendTest(const QString& channelKey);
    bool Testing() const { return testing_; }
    QString AnswerText() const;

private:
    QLineEdit* Edit(QFormLayout* form, const QString& caption, const QString& name, bool masked = false,
                    const QString& hint = {});
    QComboBox* LevelBox(QFormLayout* form, const QString& name);
    void TestButton(QFormLayout* form, const QString& channelKey, const QString& name);
    void ShowLastFailures();
    void MarkSecrets(const SettingNames& names, const QString& hint);

    UiServices& services_;
    DialogJobs& jobs_;
    std::shared_ptr<StorageAccess> storage_;
    bool testing_ = false;
    QLineEdit* dingtalkUrl_ = nullptr;
    QLineEdit* dingtalkSecret_ = nullptr;
    QComboBox* dingtalkLevel_ = nullptr;
    QLineEdit* wecomUrl_ = nullptr;
    QComboBox* wecomLevel_ = nullptr;
    QLineEdit* mailHost_ = nullptr;
    QSpinBox* mailPort_ = nullptr;
    QComboBox* mailSecurity_ = nullptr;
    QLineEdit* mailUser_ = nullptr;
    QLineEdit* mailPassword_ = nullptr;
    QLineEdit* mailFrom_ = nullptr;
    QLineEdit* mailTo_ = nullptr;
    QComboBox* mailLevel_ = nullptr;
    QLineEdit* webhookUrl_ = nullptr;
    QComboBox* webhookLevel_ = nullptr;
    QLineEdit* heartbeatUrl_ = nullptr;
    QSpinBox* maxPerMinute_ = nullptr;
    QTimeEdit* dailyAt_ = nullptr;
    QSpinBox* outageMinutes_ = nullptr;
    QLabel* lastFailures_ = nullptr;
    QPlainTextEdit* answer_ = nullptr;
};
