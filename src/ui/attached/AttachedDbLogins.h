#pragma once

#include "ui/dbcfg/DbLogins.h"

class ChannelClient;

// The database dialog's login, read, tested and saved by the system's service.
class AttachedDbLogins final : public DbLogins {
public:
    static constexpr int kReadBoundMs = 10000;
    // The service's test connection may take its whole login time-out (15 s) before the save.
    static constexpr int kConnectBoundMs = 40000;

    explicit AttachedDbLogins(ChannelClient& client) : client_(client) {}
    SavedLoginView Saved() override;
    QString Connect(const DbBoxes& boxes) override;

private:
    ChannelClient& client_;
};
