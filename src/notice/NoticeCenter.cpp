#include "notice/NoticeCenter.h"

#include <QDateTime>
#include <QFile>

#include "config/PrivateFiles.h"
#include "logs/LogWriter.h"
#include "notice/NoticeBacklog.h"
#include "notice/NoticeChannels.h"
#include "notice/NoticeDelivery.h"
#include "notice/NoticeHeartbeat.h"
#include "notice/NoticeSettings.h"

struct NoticeCenter::Running {
    Running(NoticeChannelList channels, Clock& clock, const QString& backlogPath, const LogWriter* log,
            const NoticeSettings& settings, std::function<NoticeIdentity()> identity)
        : delivery(std::move(channels), clock, backlogPath, log, Limits(settings)),
          events(delivery, clock, std::move(identity), settings.outageMinutes) {}

    static NoticeDelivery::Limits Limits(const NoticeSettings& settings) {
        NoticeDelivery::Limits limits;
        limits.maxPerMinute = settings.maxPerMinute;
        return limits;
    }

    NoticeDelivery delivery;
    NoticeEvents events;
    std::unique_ptr<NoticeHeartbeat> heartbeat;  // null: no address
};

NoticeCenter::NoticeCenter(QString programFolder, const SetupSettings& setup, Clock& clock, const LogWriter* log,
                           std::function<NoticeIdentity()> identity)
    : programFolder_(std::move(programFolder)),
      setup_(setup),
      clock_(clock),
      log_(log),
      identity_(std::move(identity)) {}

NoticeCenter::~NoticeCenter() { Stop(); }

void NoticeCenter::Reload() {
    Stop();
    const NoticeSettings settings = LoadNoticeSettings(programFolder_, log_);
    auto running = std::make_shared<Running>(MakeNoticeChannels(settings, setup_), clock_,
                                             NoticeBacklogPath(programFolder_), log_, settings, identity_);
    if (!settings.heartbeatUrl.trimmed().isEmpty())
        running->heartbeat = std::make_unique<NoticeHeartbeat>(setup_, settings.heartbeatUrl, clock_, log_);
    running->delivery.Start();
    std::lock_guard lock(mutex_);
    running_ = std::move(running);
}

void NoticeCenter::Stop(int stopBoundMs) {
    std::shared_ptr<Running> running;
    {
        std::lock_guard lock(mutex_);
        running = std::exchange(running_, nullptr);
    }
    if (running) running->delivery.Stop(stopBoundMs);
}

std::shared_ptr<NoticeCenter::Running> NoticeCenter::Current() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void NoticeCenter::RowGivenUp(const GivenUpRowNotice& row) {
    if (auto running = Current()) running->events.RowGivenUp(row);
}

void NoticeCenter::StoreFailed(const QString& storeName, bool backup, const QString& reason) {
    if (auto running = Current()) running->events.StoreFailed(storeName, backup, reason);
}

void NoticeCenter::StoreSucceeded(const QString& storeName) {
    if (auto running = Current()) running->events.StoreSucceeded(storeName);
}

void NoticeCenter::FolderAway(const QString& folderWord, const QString& folder) {
    if (auto running = Current()) running->events.FolderAway(folderWord, folder);
}

void NoticeCenter::FolderBack(const QString& folderWord) {
    if (auto running = Current()) running->events.FolderBack(folderWord);
}

void NoticeCenter::Poll() {
    auto running = Current();
    if (!running) return;
    running->events.Poll();
    if (running->heartbeat) running->heartbeat->Alive();
}

QString NoticeCenter::RunningMarkerPath() const { return programFolder_ + QStringLiteral("/notices-running"); }

bool NoticeCenter::ProgramStarted() {
    const bool uncleanEnd = QFile::exists(RunningMarkerPath());
    SafeSaveFile marker(RunningMarkerPath());
    const QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1();
    if (!marker.open(QIODevice::WriteOnly) || marker.write(text) != text.size() || !marker.commit()) {
        if (log_)
            log_->WriteErrorLog(
                0, 0, -1, kNoticeLocationCode,
                QStringLiteral("无法写入运行标记：%1（%2）").arg(RunningMarkerPath(), marker.errorString()));
    }
    if (auto running = Current()) running->events.ProgramStarted(uncleanEnd);
    return uncleanEnd;
}

void NoticeCenter::ProgramStopped() {
    if (auto running = Current()) running->events.ProgramStopped();
    QFile::remove(RunningMarkerPath());
}

QString NoticeCenter::LastFailure(const QString& channelKey) const {
    auto running = Current();
    if (!running) return {};
    if (channelKey == kHeartbeatKey) return running->heartbeat ? running->heartbeat->LastFailure() : QString();
    return running->delivery.LastFailure(channelKey);
}

int NoticeCenter::Pending(const QString& channelKey) const {
    auto running = Current();
    return running ? running->delivery.Pending(channelKey) : 0;
}

bool NoticeCenter::WaitUntilEmpty(int boundMs) {
    auto running = Current();
    return !running || running->delivery.WaitUntilEmpty(boundMs);
}
