#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

#include "config/ServiceSettings.h"

// The access token of a store whose files go on several connections at once. Every lane
// works on settings of its own (StartLane), so that no lane reads the token while another
// writes it; the row's settings hold the newest, and only under this gate are they read or
// written. A token is had by one lane at a time: the others wait, then take it. A service
// may answer a new request with the token it gave before: what tells a lane that another had
// one since is the count of renewals, not the token's text.
//
// Outside a row on several lanes (not Open) every call just runs its step.
class SharedToken {
public:
    // Copies the store's own section of the settings (its keys, tokens and learned ids).
    using CopySection = std::function<void(const ServiceSettings& from, ServiceSettings& to)>;
    using TokenOf = std::function<QString(const ServiceSettings&)>;

    SharedToken(CopySection copySection, TokenOf tokenOf);

    // On the thread of the row, before its lanes start and after they ended.
    void Open(ServiceSettings& row);
    void Close();
    bool IsOpen() const { return row_ != nullptr; }

    // A lane's settings: the row's, with the store's section as it is now.
    void StartLane(ServiceSettings& lane);

    // The step (the token check of a run, which may ask for a new one) with the newest
    // section, alone; what it learned becomes the row's.
    void Alone(ServiceSettings& lane, const std::function<void()>& step);

    // After an answer refused the lane's token: when another lane has had a new one since,
    // the lane takes it and false is returned; else renew runs alone, what it learned becomes
    // the row's, and true is returned.
    bool RenewOrTake(ServiceSettings& lane, const std::function<void()>& renew);

private:
    const CopySection copySection_;
    const TokenOf tokenOf_;

    void Take(ServiceSettings& lane);
    void Give(ServiceSettings& lane);

    std::mutex mutex_;
    ServiceSettings* row_ = nullptr;
    quint64 renewals_ = 0;
    QHash<const ServiceSettings*, quint64> renewalsSeen_;  // by each lane's settings
};
