#pragma once

#include <QString>

// How one DingTalk step ended. The store driver turns it into the texts the user sees:
// a failed file step carries the message that follows "序号n" (for example
// "：初始化文件分片上传失败！"), a failed preparation the whole message.
enum class DingtalkResult {
    Success,
    NotOnStore,  // restore: the storage folder does not hold the entry
    Stopped,     // the service asked to stop while the step ran
    Failed,
};

struct DingtalkOutcome {
    DingtalkResult result = DingtalkResult::Success;
    QString detail;

    static DingtalkOutcome Ok() { return {}; }
    static DingtalkOutcome NotOnStore() { return {DingtalkResult::NotOnStore, {}}; }
    static DingtalkOutcome Stopped() { return {DingtalkResult::Stopped, {}}; }
    static DingtalkOutcome Failed(QString detail) { return {DingtalkResult::Failed, std::move(detail)}; }

    bool IsSuccess() const { return result == DingtalkResult::Success; }
};

// What kind of failure a DingTalk message reports, for the row's attempt count: a lost
// connection keeps the HTTP client's "Error sending data: (n) ..." text, an authorization
// failure names the token ("获取Token失败！...").
namespace DingtalkFailure {
inline bool IsNetwork(const QString& message) { return message.contains(QStringLiteral("Error sending data")); }
inline bool IsAuthorization(const QString& message) { return message.contains(QStringLiteral("Token")); }
}  // namespace DingtalkFailure
