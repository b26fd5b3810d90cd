#pragma once

#include "ui/main/ServiceLink.h"

class TransferService;

// The desktop form: the window's own transfer service, switched on at the first showing.
class InProcessLink final : public ServiceLink {
public:
    explicit InProcessLink(TransferService& service) : service_(service) {}

    bool TransfersOn() const override;
    void RequestTransfers(bool on) override;
    void Begin() override;
    void Exit() override;
    bool WorkerStillEnding() const override;
    bool AttachedToService() const override { return false; }

private:
    TransferService& service_;
};
