#pragma once

#include <QWidget>

#include "notice/NoticeSettings.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
struct DialogJobs;
struct UiServices;

// The tab 通知 of the storage dialog: the notice channels of Notice_Cfg, a 发送测试通知 button
// per channel that sends a real message with the fields as they are (not yet saved) and shows
// the answer as plain text, and each channel's last failure. Saved with the dialog.
//
// Controls carry object names: E_DingtalkUrl, B_TestDingtalk, ..., M_NoticeAnswer.
class NoticeTab : public QWidget {
public:
    NoticeTab(UiServices& services, DialogJobs& jobs, QWidget* parent);

    void ReadValues();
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

    UiServices& services_;
    DialogJobs& jobs_;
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
