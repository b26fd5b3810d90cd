#include "app/ChannelHost.h"

#include <mutex>

#include "channel/ChannelFrames.h"
#include "channel/ChannelMessages.h"
#include "channel/ChannelServer.h"
#include "config/TransfersChoice.h"
#include "platform/local_channel.h"
#include "service/TransferService.h"
#include "transfer/UiSink.h"

namespace {

class SilentSink final : public UiSink {
public:
    void AddListEntry(const ListEntry&) override {}
    void SetStoreCaption(const QString&) override {}
    void ProgressPanel(int, int) override {}
    void ShowPartProgress(const PartProgressView&) override {}
    void SetStatusPanels(const QString&, const QString&) override {}
    void SetStatusPanel(const QString&) override {}
    void SetServiceSwitch(const QString&, int) override {}
    void ShowWait(const QString&) override {}
    void HideWait() override {}
    void ShowInfo(const QString&) override {}
    void ShowTrayNotice(const QString&, const QString&) override {}
    void SetGivenUpPanel(const QString&, const QString&) override {}
};

}  // namespace

// The requests over the transfer service, run one at a time: two windows pressing the switch
// at once are served in turn, as two presses of one window would be.
class ChannelHost::Requests final : public ServiceRequests {
public:
    void Serve(TransferService& service, const QString& programFolder) {
        std::lock_guard lock(mutex_);
        service_ = &service;
        programFolder_ = programFolder;
    }
    void Leave() {
        std::lock_guard lock(mutex_);
        service_ = nullptr;
    }

    ChannelAnswer Handle(const QString& name, const QJsonObject& fields) override {
        std::lock_guard lock(mutex_);
        if (!service_) return {false, QStringLiteral("服务尚未就绪，请稍候再试！"), {}};
        if (name == ServiceRequest::kSwitch) return Switch(fields.value(QStringLiteral("on")).toBool());
        return UnknownRequestAnswer(name);
    }

private:
    ChannelAnswer Switch(bool on) {
        // Kept first: a choice that cannot be kept is not made at all.
        SaveTransfersOn(programFolder_, on);
        service_->SetRunning(on);
        service_->UpdateService();
        return {true, QString(), {}};
    }

    std::mutex mutex_;
    TransferService* service_ = nullptr;
    QString programFolder_;
};

QString ChannelHost::AccessRefusalText(const std::string& groupName) {
    return QStringLiteral("本账户不是组%1的成员，无权连接服务！请管理员将本账户加入该组，重新登录后再试。")
        .arg(QString::fromStdString(groupName));
}

ChannelHost::ChannelHost(const std::string& address, const std::string& groupName,
                         std::function<void(const QString&)> log)
    : requests_(std::make_unique<Requests>()), silent_(std::make_unique<SilentSink>()) {
    platform::ChannelAccess access;
    access.groupName = groupName;
    access.refusalBytes = EncodeFrame(RefusedMessage(AccessRefusalText(groupName))).toStdString();
    access.onRefused = [log](const std::string& why) {
        log(QStringLiteral("拒绝了窗口的连接：%1").arg(QString::fromStdString(why)));
    };
    std::string error;
    auto listener = platform::ListenOnChannel(address, access, error);
    if (!listener) {
        error_ = QStringLiteral("窗口的连接通道无法打开：%1").arg(QString::fromStdString(error));
        log(error_);
        return;
    }
    server_ = std::make_unique<ChannelServer>(std::move(listener), *requests_, log);
}

ChannelHost::~ChannelHost() { Stop(); }

UiSink& ChannelHost::Sink() { return server_ ? server_->Sink() : *silent_; }

void ChannelHost::Serve(TransferService& service, const QString& programFolder) {
    requests_->Serve(service, programFolder);
}

void ChannelHost::Stop() {
    if (server_) server_->Stop();
    requests_->Leave();
}
