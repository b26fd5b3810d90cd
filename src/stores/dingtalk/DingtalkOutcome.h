#pragma once

#include <QString>

#include "transfer/StoreResult.h"

// How one DingTalk step ended. The store driver turns it into the texts the user sees:
// a failed file step carries the message that follows "序号n" (for example
// "：初始化文件分片上传失败！"), a failed preparation the whole message. The kind says why
// a step failed (Network, Authorization, Refused, Stopped) whatever its text.
struct DingtalkOutcome {
    OutcomeKind kind = OutcomeKind::Done;
    QString detail;
    QString note = {};     // of a success: what the transfer list says besides (EntryResult::note)
    bool existed = false;  // an upload refused: the folder holds a file of that name

    static DingtalkOutcome Ok() { return {}; }
    static DingtalkOutcome NotOnStore() { return {OutcomeKind::NotOnStore, {}}; }
    static DingtalkOutcome Stopped() { return {OutcomeKind::Stopped, {}}; }
    static DingtalkOutcome Failed(OutcomeKind kind, QString detail) { return {kind, std::move(detail)}; }
    static DingtalkOutcome Refused(QString detail) { return {OutcomeKind::Refused, std::move(detail)}; }

    bool IsSuccess() const { return kind == OutcomeKind::Done; }
    bool IsFailure() const { return kind != OutcomeKind::Done && kind != OutcomeKind::NotOnStore; }
};

// What one request of a step gives back: its value, or, where the value is empty, why.
template <typename Value>
struct DingtalkAnswer {
    Value value{};
    OutcomeKind failure = OutcomeKind::Refused;
};
