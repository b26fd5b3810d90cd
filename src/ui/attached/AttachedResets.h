#pragma once

#include "ui/kit/RowResets.h"

class ChannelClient;

// The reset dialog's account sets and reset, asked of the system's service.
class AttachedResets final : public RowResets {
public:
    // A reset is one transaction that a business application's lock may hold up to the
    // query time-out (60 s): the answer is waited for a little longer.
    static constexpr int kListBoundMs = 30000;
    static constexpr int kResetBoundMs = 90000;

    explicit AttachedResets(ChannelClient& client) : client_(client) {}
    QList<AccountSetChoice> AccountSets() override;
    QString Reset(qint32 sysinfoid, bool backup, bool failedOnly) override;

private:
    ChannelClient& client_;
};
