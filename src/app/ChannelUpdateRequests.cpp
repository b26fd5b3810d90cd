/*
 * Answers a window's online update requests: it checks for a new version, downloads the upgrader
 * in the background, reports progress and starts the verified program. Where a package manager
 * installs the program, only the check is served. A download runs on its own thread and shares its
 * counters, outcome and verified program with the requests under mutex_. The program can be
 * started only after a download has ended without an error text.
 */
#include "app/ChannelUpdateRequests.h"

#include <QJsonObject>

#include "base/ProcessValues.h"
#include "channel/ServiceRequests.h"
#include "system/SystemServices.h"
#include "update/PackageUpgradeText.h"
#include "update/UpdateCheck.h"
#include "update/UpgraderDownload.h"

ChannelUpdateRequests::ChannelUpdateRequests(const ProcessValues& values, const SetupSettings& setup,
                                             const LogWriter& log, ProgramLauncher& launcher, bool packageInstalls)
    : values_(values), setup_(setup), log_(log), launcher_(launcher), packageInstalls_(packageInstalls) {}

// The worker uses this object's members, so it has to be joined before they go. cancelled_ is
// never reset, because it is set only here.
ChannelUpdateRequests::~ChannelUpdateRequests() {
    cancelled_.store(true);
    if (download_.joinable()) download_.join();
}

bool ChannelUpdateRequests::Handles(const QString& name) {
    return name == ServiceRequest::kUpdateCheck || name == ServiceRequest::kUpdateDownload ||
           name == ServiceRequest::kUpdateProgress || name == ServiceRequest::kUpdateApply;
}

bool ChannelUpdateRequests::InstalledByPackage() {
#if defined(_WIN32)
    return false;
#else
    return true;
#endif
}

// Callers pass only names that Handles accepts: whatever is left after the comparisons goes to
// Apply. The check comes before the package refusal because it works on every platform.
ChannelAnswer ChannelUpdateRequests::Handle(const QString& name) {
    if (name == ServiceRequest::kUpdateCheck) return Check();
    if (packageInstalls_) return {false, QStringLiteral("新版本由系统的软件包管理器安装，服务不下载升级程序！"), {}};
    if (name == ServiceRequest::kUpdateDownload) return Download();
    if (name == ServiceRequest::kUpdateProgress) return Progress();
    return Apply();
}

ChannelAnswer ChannelUpdateRequests::Check() {
    // Without a web address no server is asked. The answer still succeeds and carries NoResult
    // with a text to show.
    if (values_.webAddress.trimmed().isEmpty())
        return {true,
                QString(),
                {{QStringLiteral("status"), static_cast<int>(UpdateCheck::Status::NoResult)},
                 {QStringLiteral("message"), QStringLiteral("    未设置官方网站地址，无法检测新版本！")}}};
    UpdateInfo info;
    const UpdateCheck::Status status = UpdateCheck::CheckUpdateVersion(
        values_.updateInfoAddress, UpdateCheck::kUpdateReleaseNumber, setup_, log_, &info);
    QJsonObject fields{{QStringLiteral("status"), static_cast<int>(status)},
                       {QStringLiteral("version"), info.version},
                       {QStringLiteral("title"), info.title},
                       {QStringLiteral("content"), info.content}};
    if (status == UpdateCheck::Status::Newer && packageInstalls_)
        fields.insert(QStringLiteral("install"), PackageUpgradeText(info));
    return {true, QString(), fields};
}

ChannelAnswer ChannelUpdateRequests::Download() {
    std::lock_guard lock(mutex_);
    if (downloading_) return {true, QString(), {}};  // a second window joins the running download
    // downloading_ became false under this mutex in the worker's last block, so the join waits
    // only for the thread to return.
    if (download_.joinable()) download_.join();      // the last one has ended
    downloading_ = true;
    length_ = count_ = 0;
    outcome_.reset();
    verified_.reset();  // only what this download verifies is ever started
    download_ = std::thread([this] { RunDownload(); });
    return {true, QString(), {}};
}

void ChannelUpdateRequests::RunDownload() {
    const UpgraderSource source{values_.updateDownloadAddress, values_.updateProgramPath,
                                UpdateCheck::kUpdateReleaseNumber};
    // Takes mutex_ for each report, so the download must run without the lock held. Progress
    // requests are answered in between.
    const auto progress = [this](qint64 length, qint64 count) {
        std::lock_guard lock(mutex_);
        length_ = length;
        count_ = count;
        return true;
    };
    VerifiedProgram verified;
    const QString outcome = UpgraderDownload::Run(
        source, setup_, log_, [this] { return cancelled_.load(); }, progress, &verified);
    std::lock_guard lock(mutex_);
    downloading_ = false;
    outcome_ = outcome;
    // An empty outcome means success. After a failure verified_ stays empty, as Download left it,
    // and Apply refuses.
    if (outcome.isEmpty()) verified_ = verified;
}

ChannelAnswer ChannelUpdateRequests::Progress() {
    std::lock_guard lock(mutex_);
    // The fields tell the states apart: before any download both downloading and ended are false;
    // after success ended is true with an empty outcome; after a failure the outcome holds the
    // error text.
    return {true,
            QString(),
            {{QStringLiteral("downloading"), downloading_},
             {QStringLiteral("length"), length_},
             {QStringLiteral("count"), count_},
             {QStringLiteral("ended"), outcome_.has_value()},
             {QStringLiteral("outcome"), outcome_.value_or(QString())}}};
}

ChannelAnswer ChannelUpdateRequests::Apply() {
    std::optional<VerifiedProgram> upgrader;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the launch runs without the lock and progress requests need not wait for
        // it. verified_ stays set, so a failed start can be tried again without a new download.
        upgrader = verified_;
    }
    if (!upgrader) return {false, QStringLiteral("尚未下载新版本，请先点击“立即升级”！"), {}};
    QString error;
    if (!launcher_.Start(*upgrader, &error)) return {false, QStringLiteral("升级程序未能启动：") + error, {}};
    return {true, QStringLiteral("正在升级：服务将停止，替换程序后重新启动。"), {}};
}
