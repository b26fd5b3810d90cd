#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "channel/ChannelClient.h"
#include "transfer/UiSink.h"
#include "ui/attached/AttachedSecretMove.h"
#include "ui/main/ServiceLink.h"

// The window of the system's service: attaches over the channel and shows what the service's
// sink is told (through `window`, the main window's own sink), says in the status bar when
// the service is not there and attaches again when it is back; the switch is a request, sent
// by a job of the window so the window thread never waits for the answer. At the first
// attachment the user's secrets move into the service's scope (AttachedSecretMove). The exit
// only detaches: the service goes on.
class AttachedLink final : public ServiceLink, private UiSink {
public:
    // How long a request may wait for the service's answer: within the exit's 15 s, so a
    // request never holds the window's end.
    static constexpr int kRequestBoundMs = 10000;

    AttachedLink(ChannelClient::Options options, UiSink& window, std::function<void(std::function<void()>)> startJob);
    ~AttachedLink() override;

    bool TransfersOn() const override { return transfersOn_.load(); }
    void RequestTransfers(bool on) override;
    void Begin() override { client_.Start(); }
    void Exit() override { client_.Stop(); }
    bool WorkerStillEnding() const override { return false; }
    bool AttachedToService() const override { return true; }
    std::shared_ptr<RowResets> Resets() override;
    std::shared_ptr<BackupVerifier> Verifier() override;
    std::shared_ptr<PictureRestorer> Restorer() override;
    std::shared_ptr<StorageAccess> Storage() override;
    std::shared_ptr<DbLogins> DatabaseLogins() override;
    std::shared_ptr<ClockRefreshes> ClockRefresh() override;
    std::shared_ptr<UpdateChecks> Updates() override;

    bool Attached() const { return client_.Attached(); }

private:
    void Changed(ChannelState state, const QString& text);

    // The service's events, passed on to the window; the switch is noted on the way.
    void AddListEntry(const ListEntry& entry) override { window_.AddListEntry(entry); }
    void SetStoreCaption(const QString& caption) override { window_.SetStoreCaption(caption); }
    void ProgressPanel(ProgressOp operation, int fileCount) override { window_.ProgressPanel(operation, fileCount); }
    void ShowPartProgress(const PartProgressView& view) override { window_.ShowPartProgress(view); }
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override {
        window_.SetStatusPanels(accountPanel, statusPanel);
    }
    void SetStatusPanel(const QString& statusPanel) override { window_.SetStatusPanel(statusPanel); }
    void SetServiceSwitch(const QString& caption, int imageIndex) override;
    void ShowWait(const QString& text) override { window_.ShowWait(text); }
    void HideWait() override { window_.HideWait(); }
    // A box would hold the channel until someone closes it: the list entry that goes with
    // each box says the same, and the tray notice reaches the user at once.
    void ShowInfo(const QString& text) override { window_.ShowTrayNotice(QString(), text); }
    void ShowTrayNotice(const QString& title, const QString& text) override { window_.ShowTrayNotice(title, text); }
    void SetGivenUpPanel(const QString& text, const QString& hint) override { window_.SetGivenUpPanel(text, hint); }

    UiSink& window_;
    std::function<void(std::function<void()>)> startJob_;
    std::atomic<bool> transfersOn_{false};
    ChannelClient client_;
    // After the client: it ends (and its requests with it) before the client goes.
    AttachedSecretMove secretMove_{client_, window_};
};
