#pragma once

#include <QString>

struct NoticeMessage;

// What a channel's service answered to one message.
struct NoticeAnswer {
    enum class Kind {
        Delivered,  // taken by the service
        TooFast,    // the service wants fewer messages for a while: the same message goes later
        Failed,     // refused or not reached; text says why
    };
    Kind kind = Kind::Delivered;
    QString text;  // the service's answer as it is shown (plain text), or the reason of a failure

    bool Delivered() const { return kind == Kind::Delivered; }
    static NoticeAnswer Ok(QString text) { return {Kind::Delivered, std::move(text)}; }
    static NoticeAnswer Slow(QString text) { return {Kind::TooFast, std::move(text)}; }
    static NoticeAnswer Fail(QString text) { return {Kind::Failed, std::move(text)}; }
};

// One way out of the machine (a chat robot, mail, a webhook). Used by one thread at a time;
// Abort may come from any thread and cuts the running request short.
class NoticeChannel {
public:
    virtual ~NoticeChannel() = default;
    // "dingtalk", "wecom", "mail", "webhook": the channel in the settings and the backlog file.
    virtual QString Key() const = 0;
    // "钉钉群机器人" ...: as the dialog and the messages name it.
    virtual QString DisplayName() const = 0;
    virtual NoticeAnswer Send(const NoticeMessage& message) = 0;
    virtual void Abort() = 0;
    // Whether it gets only the messages about problems.
    bool ProblemsOnly() const { return problemsOnly_; }
    void SetProblemsOnly(bool problemsOnly) { problemsOnly_ = problemsOnly; }

private:
    bool problemsOnly_ = false;
};
