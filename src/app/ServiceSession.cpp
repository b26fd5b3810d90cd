#include "app/ServiceSession.h"
#include "app/LoginRetry.h"
#include "app/StatusSnapshot.h"
#include "app/SummarySources.h"

#include <QFile>

#include "base/AppError.h"
#include "config/SecretMove.h"
#include "config/TransfersChoice.h"
#include "db/DataModule.h"
#include "db/DbEncryptionHint.h"
#include "db/DbLoginRefusal.h"
#include "db/DbLoginSteps.h"
#include "db/OdbcOptions.h"
#include "db/ProfileDatabase.h"
#include "db/ProfilePasswordMove.h"
#include "logs/LocationCodes.h"
#include "notice/NoticeSettings.h"
#include "notice/ProgramIdentity.h"
#include "platform/local_channel.h"
#include "platform/service_places.h"
#include "platform/system_log.h"
#include "service/ServiceStatusDocument.h"
#include "service/TransferService.h"
#include "service/WorkerState.h"
#include "system/SystemServices.h"
#include "transfer/Clock.h"

namespace {

constexpr qint64 kStatusEveryMs = 30000;

void Tell(platform::SystemLogLevel level, const QString& text) { platform::WriteSystemLog(level, text.toStdString()); }

}  // namespace

ServiceSession::ServiceSession(const ServicePlaces& places, Clock& clock)
    : places_(places),
      clock_(clock),
      setup_(LoadSetupSettings(places.setupFolder)),
      log_(places.programFolder),
      sink_([this](const QString& text) { Told(text); }),
      channel_(platform::ChannelAddress(places.runtimeFolder.toStdString()), platform::ServiceAdminGroup(),
               [this](const QString& text) { log_.WriteErrorLog(0, 0, -1, LocationCode::kServiceRole, text); }),
      clockRefresh_(MachineServices().clock, setup_, log_),
      logins_(values_, setup_, log_, [this] { loginAsked_.store(true); }),
      updates_(values_, setup_, log_, MachineServices().launcher),
      sinks_{&sink_, &channel_.Sink()},
      notices_(places.programFolder, setup_, clock_, &log_, [this] { return ProgramIdentity(values_); }),
      noticeObserver_(notices_),
      health_(noticeObserver_, [this] { return clock_.WallTime(); }) {
    values_.programFolder = places.programFolder;
    values_.InitGlobalNames(setup_.copyrightLabel, setup_.copyrightLine, setup_.webAddress);
    values_.startupDialog = false;
    values_.customerName = ReadNoticeCustomer(places.programFolder);
    channel_.ServeClock(clockRefresh_);
}

ServiceSession::~ServiceSession() { channel_.Stop(); }

void ServiceSession::Begin() {
    since_ = clock_.WallTime();
    notices_.Reload();
    const bool uncleanEnd = notices_.ProgramStarted();
    Tell(uncleanEnd ? platform::SystemLogLevel::Warning : platform::SystemLogLevel::Info,
         QStringLiteral("服务已启动") + (uncleanEnd ? QStringLiteral("（上次未正常退出）") : QString()) +
             QStringLiteral("：数据文件夹 ") + places_.programFolder);
    if (!channel_.Listening())
        Tell(platform::SystemLogLevel::Error, QStringLiteral("窗口无法连接服务：") + channel_.Error());
    WriteStatus();
}

// The saved login as the database dialog tries it at a start: the profile database, the saved
// row, a test connection with it, then the account sets it leads to.
// Secrets a user's scope still holds (an installation of the desktop form moved into the
// service's folders) are moved into the service's scope while this account can open them;
// what it cannot open stays as it is and is named to be typed again.
void ServiceSession::MoveSecrets() {
    try {
        MoveSecretsHere(places_.programFolder, log_);
        if (const std::optional<LockedSecret> locked = LockedProfilePassword(data_->Pool(), values_.profileDefName))
            StoreMovedProfilePassword(data_->Pool(), values_.profileDefName, *locked, OpenWithUserScope({*locked}));
    } catch (const std::exception& e) {
        log_.WriteErrorLog(0, 0, -1, LocationCode::kSecretValue, QStringLiteral("已保护的值未能迁移：") + ErrorText(e));
    }
}

// The profile database and what is served from it, made once. A profile database that cannot
// be made leaves nothing behind, so the next attempt makes it again.
void ServiceSession::OpenData() {
    auto data = std::make_unique<DataModule>(values_, setup_, log_);
    data->Create();
    data_ = std::move(data);
    MoveSecrets();
    channel_.ServeSecretMove(places_.programFolder, values_.profileDefName, log_, *data_);
    logins_.Open(*data_);
    channel_.ServeLogins(logins_);
    channel_.ServeUpdates(updates_);
    // The daily summary reads its figures through the data module, there from now on.
    notices_.SetSources(ProgramNoticeSources(values_, setup_, *data_, log_));
    notices_.Reload();
}

bool ServiceSession::Login() {
    loginAsked_.store(false);
    QString problem;
    try {
        if (!data_) OpenData();
        const std::optional<SavedConnection> saved = ReadSavedConnection(data_->Pool(), values_.profileDefName, log_);
        if (!saved || saved->database.isEmpty()) {
            problem = QStringLiteral("还没有保存的数据库登录，请在窗口的“数据库配置”中连接数据库");
        } else {
            const DbBoxes boxes{saved->server, saved->database, saved->user, saved->password, -1};
            TestDbLogin(boxes, OdbcOptions::From(setup_));
            values_.db = {saved->server, saved->database, saved->user, saved->password};
            values_.databaseReady = true;
            data_->LoadProfile();
        }
    } catch (const std::exception& e) {
        problem = LoginProblem(e);
    }
    if (problem.isEmpty()) {
        health_.DatabaseReached();
    } else {
        log_.WriteErrorLog(0, 0, -1, LocationCode::kServiceRole,
                           QStringLiteral("无法登录数据库，%1秒后重试：").arg(kLoginRetrySeconds) + problem);
        health_.DatabaseUnreachable(problem);
    }
    WriteStatus();
    return problem.isEmpty();
}

QString ServiceSession::LoginProblem(const std::exception& error) const {
    const QString detail = ErrorText(error);
    if (dynamic_cast<const DbLoginRefused*>(&error))
        return QStringLiteral("数据库拒绝了保存的登录（用户名或密码错误）：") + detail;
    const QString hint = DbEncryptionHint(detail);
    return QStringLiteral("连接数据库失败：") + detail + (hint.isEmpty() ? QString() : u'\n' + hint);
}

void ServiceSession::LoginIfAsked() {
    if (!loginAsked_.load()) return;
    // The account sets and the login change under no request and no transfer: switched on in
    // the meantime, the transfers go on with the login they started with until they are off.
    channel_.Exclusive([this] {
        if (service_ && (service_->Running() || service_->WorkerStillEnding())) return;
        Login();
    });
}

void ServiceSession::StartTransfers() {
    RememberNoticeCustomer(values_.programFolder, values_.customerName, log_);
    drivers_ = MakeStoreDrivers(setup_);
    service_ = std::make_unique<TransferService>(values_, *data_, setup_, sinks_, clock_);
    AttachStoreDrivers(*service_, drivers_);
    service_->SetBandwidthBudget(&bandwidth_);
    service_->SetObserver(&health_);
    channel_.Serve(*service_, values_.programFolder);
    channel_.ServeDatabases(values_, setup_, *data_);
    channel_.ServeStorage(values_, setup_, log_, &notices_);
    if (SavedTransfersOn(values_.programFolder)) {
        service_->SetRunning(true);
        service_->UpdateService(true);
    } else {
        Tell(platform::SystemLogLevel::Info, QStringLiteral("传输按上次的选择保持停止"));
    }
    WriteStatus();
}

void ServiceSession::KeepStatus() {
    const bool running = service_ && service_->Running();
    if (health_.Changes() == statusChanges_ && running == statusRunning_ && Serving() == statusServing_ &&
        clock_.MonotonicMs() - statusWrittenMs_ < kStatusEveryMs)
        return;
    WriteStatus();
}

StatusParts ServiceSession::StatusSnapshot() {
    return {since_, values_.VersionLabel(), service_.get(), health_, notices_, clock_.WallTime()};
}

bool ServiceSession::Serving() const { return service_ && service_->Worker().Serving(); }

void ServiceSession::WriteStatus() {
    statusRunning_ = service_ && service_->Running();
    statusServing_ = Serving();
    statusChanges_ = health_.Changes();
    ServiceStatusDocument document = TakeStatusSnapshot(StatusSnapshot());
    document.written = clock_.WallTime();
    statusWrittenMs_ = clock_.MonotonicMs();
    const QString problem = document.WriteTo(ServiceStatusPath(places_.runtimeFolder));
    // Told once per cause, not at every write.
    if (!problem.isEmpty() && problem != statusProblem_)
        log_.WriteErrorLog(0, 0, -1, LocationCode::kServiceRole, QStringLiteral("无法写入状态文件：") + problem);
    statusProblem_ = problem;
}

QString ServiceSession::End() {
    QString stillRunning;
    channel_.Stop();  // no window asks for anything while the transfers end
    if (service_) {
        service_->ExitSequence();
        if (service_->WorkerStillEnding())
            stillRunning = QStringLiteral("服务的传输15秒内未结束（数据库或存储未响应），服务不再等待");
        service_->SetObserver(nullptr);
    }
    notices_.ProgramStopped();
    notices_.Stop(stillRunning.isEmpty() ? 5000 : 500);
    QFile::remove(ServiceStatusPath(places_.runtimeFolder));
    if (!stillRunning.isEmpty()) {
        log_.WriteErrorLog(0, 0, -1, LocationCode::kServiceRole, stillRunning);
        Tell(platform::SystemLogLevel::Warning, stillRunning);
    }
    Tell(platform::SystemLogLevel::Info, QStringLiteral("服务已停止"));
    return stillRunning;
}

// What a window would show in a box or a tray notice: kept in the error log and the system's log.
void ServiceSession::Told(const QString& text) {
    log_.WriteErrorLog(0, values_.currentAccountSetId, -1, LocationCode::kServiceRole, text);
    Tell(platform::SystemLogLevel::Warning, text);
}
