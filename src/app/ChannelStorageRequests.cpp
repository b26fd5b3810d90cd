/*
 * Answers a window's storage dialog: reading and saving settings, probing a store and testing a
 * notice channel. Reads and saves finish within the request, while a probe or test becomes a
 * numbered job on one worker thread that the window polls. The job fields are shared between the
 * request side and the worker under jobMutex_. Serve must come first, and after Stop requests are
 * refused. Saves and probes also give way to running transfers, because they use the same
 * config.ini.
 */
#include "app/ChannelStorageRequests.h"

#include "app/StoreTable.h"
#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "channel/ServiceRequests.h"
#include "config/DialogSettingsJson.h"
#include "config/SettingsFile.h"
#include "logs/LogWriter.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettingsJson.h"
#include "notice/NoticeTest.h"
#include "notice/ProgramIdentity.h"
#include "service/TransferService.h"
#include "stores/StoreProbe.h"

namespace {

const QString kSettings = QStringLiteral("settings");
const QString kNotices = QStringLiteral("notices");

ChannelAnswer Refused(const QString& text) { return {false, text, {}}; }

}  // namespace

ChannelStorageRequests::~ChannelStorageRequests() { Stop(); }

void ChannelStorageRequests::Serve(const ProcessValues& values, const SetupSettings& setup, const LogWriter& log,
                                   NoticeCenter* notices, UiSink& sink) {
    served_ = Served{&values, &setup, &log, notices, &sink};
}

bool ChannelStorageRequests::Handles(const QString& name) {
    return name == ServiceRequest::kStorageSettings || name == ServiceRequest::kSaveStorage ||
           name == ServiceRequest::kProbeStore || name == ServiceRequest::kTestNotice ||
           name == ServiceRequest::kStorageJob;
}

ChannelAnswer ChannelStorageRequests::Handle(const QString& name, const QJsonObject& fields, TransferService* service) {
    // An unset served_ means Serve has not run yet, so the handlers below can dereference it
    // unchecked.
    if (!served_ || stopping_) return Refused(QStringLiteral("服务尚未就绪，请稍候再试！"));
    if (name == ServiceRequest::kStorageSettings) return Read();
    if (name == ServiceRequest::kSaveStorage) return Save(fields, service);
    if (name == ServiceRequest::kProbeStore) return Probe(fields, service);
    if (name == ServiceRequest::kTestNotice) return TestNotice(fields);
    if (name == ServiceRequest::kStorageJob) return Result(fields, service);
    return UnknownRequestAnswer(name);
}

// Refuses in two stages, because a service that no longer counts as running may still have a
// worker thread ending. With no service there is nothing to wait for, and the request goes on.
std::optional<ChannelAnswer> ChannelStorageRequests::RefusalWhileRunning(TransferService* service) {
    if (service && service->Running()) return Refused(QStringLiteral("当前已开启服务，请先停止服务！"));
    if (service && service->WorkerStillEnding()) return Refused(QStringLiteral("传输线程尚未结束，请稍候再试！"));
    return std::nullopt;
}

ChannelAnswer ChannelStorageRequests::Read() const {
    const QString& folder = served_->values->programFolder;
    ServiceSettings settings;
    // The load itself reports which settings could not be read; the unreadable notice secrets join
    // them below, so the window gets a single list to retype.
    SettingNames retype = TypedSettings(LoadServiceSettings(folder, settings, *served_->log));
    const NoticeSettings notices = LoadNoticeSettings(folder, served_->log);
    retype.append(UnreadableNoticeSecrets(folder));
    // The window learns which secrets are set by name, through this list. Save later fills the
    // ones it left alone from the file.
    SettingNames kept = SetDialogSecrets(settings);
    kept.append(SetNoticeSecrets(notices));
    return {true,
            QString(),
            {{kSettings, DialogSettingsJson(settings, false)},
             {kNotices, NoticeSettingsJson(notices, false)},
             {QStringLiteral("kept"), SettingNamesJson(kept)},
             {QStringLiteral("retype"), SettingNamesJson(retype)},
             {QStringLiteral("productCode"), served_->values->productCodeText},
             {QStringLiteral("customer"), served_->values->customerName}}};
}

ChannelAnswer ChannelStorageRequests::Save(const QJsonObject& fields, TransferService* service) {
    if (const auto refusal = RefusalWhileRunning(service)) return *refusal;
    // A probe works with config.ini on its own thread, so a save now could overwrite what it
    // stores there. A notice test does not block a save.
    if (Probing()) return Refused(kProbingText);
    const QString& folder = served_->values->programFolder;
    ServiceSettings boxes = DialogSettingsFromJson(fields.value(kSettings).toObject());
    NoticeSettings notices = NoticeSettingsFromJson(fields.value(kNotices).toObject());
    try {
        ServiceSettings stored;
        LoadServiceSettings(folder, stored, *served_->log);
        // The window does not hold the stored secrets, so both sets are completed from the file
        // before anything is written. Writing the boxes as they arrived would lose secrets the
        // user never touched.
        KeepStoredDialogSecrets(boxes, stored);
        KeepStoredNoticeSecrets(notices, LoadNoticeSettings(folder, served_->log));
        SaveNoticeSettings(folder, notices);
        SaveDialogSettings(folder, boxes);
    } catch (const std::exception& e) {
        return Refused(ErrorText(e));
    }
    // As the desktop form does when its dialog closes: the service and the notices take the file.
    if (service) service->LoadSettings();
    if (served_->notices) served_->notices->Reload();
    return {true, QString(), {}};
}

ChannelAnswer ChannelStorageRequests::Probe(const QJsonObject& fields, TransferService* service) {
    if (const auto refusal = RefusalWhileRunning(service)) return *refusal;
    // A missing or non-numeric store becomes -1 and is refused with the numbers outside the enum.
    // The cast below thus sees only 0 up to Dingtalk, which has to stay the last enumerator for
    // this check to hold.
    const int kindNumber = fields.value(QStringLiteral("store")).toInt(-1);
    if (kindNumber < 0 || kindNumber > static_cast<int>(StoreKind::Dingtalk))
        return Refused(QStringLiteral("未知的存储：%1").arg(kindNumber));
    const auto kind = static_cast<StoreKind>(kindNumber);
    const bool backup = fields.value(QStringLiteral("backup")).toBool(true);
    const ServiceSettings typed = DialogSettingsFromJson(fields.value(kSettings).toObject());
    const QString folder = served_->values->programFolder;
    const QString customer = served_->values->customerName;
    // The worker outlives this request, so it captures copies of the typed settings and of the
    // Served pointers. The objects behind those pointers must last until Stop has joined the
    // thread.
    const Served served = *served_;
    return StartJob(true, [this, kind, backup, typed, folder, customer, served] {
        // The stored settings are loaded on the worker, when the probe starts, and supply the
        // secrets the window did not send.
        ServiceSettings loaded;
        LoadServiceSettings(folder, loaded, *served.log);
        ServiceSettings boxes = typed;
        KeepStoredDialogSecrets(boxes, loaded);
        const StoreProbe::Request request{kind, StoreProbe::Settings(loaded, boxes, backup, kind), folder, customer};
        return StoreProbe::Run(request, *served.setup, TableStoreMakers().driver, *served.sink, *served.log,
                               [this] { return stopping_.load(); });
    });
}

// Needs no idle service, unlike a probe: a test may run beside the transfers. It still takes the
// single job slot, so a running probe or another test makes it answer busy.
ChannelAnswer ChannelStorageRequests::TestNotice(const QJsonObject& fields) {
    NoticeSettings typed = NoticeSettingsFromJson(fields.value(kNotices).toObject());
    KeepStoredNoticeSecrets(typed, LoadNoticeSettings(served_->values->programFolder, served_->log));
    const QString channel = fields.value(QStringLiteral("channel")).toString();
    const NoticeIdentity identity = ProgramIdentity(*served_->values);
    const SetupSettings& setup = *served_->setup;
    // The reference capture binds to the SetupSettings given to Serve, not to the local name, so
    // it stays valid after this method returns. This work does not look at stopping_, so Stop
    // waits until the test has finished.
    return StartJob(false, [typed, channel, identity, &setup] {
        return TestResultsText(SendTestNotices(typed, setup, identity, channel));
    });
}

ChannelAnswer ChannelStorageRequests::StartJob(bool probe, std::function<QString()> work) {
    std::unique_lock lock(jobMutex_);
    // A joinable thread without a result is still working. Once the result is there, the worker
    // has released jobMutex_ and only has to return, so joining it under the lock cannot deadlock.
    if (jobThread_.joinable() && !jobResult_) return Refused(kBusyText);
    if (jobThread_.joinable()) jobThread_.join();  // ended: its result was there to be fetched
    // Counting up first makes the first job number 1 and leaves 0 to mean that no job exists. A
    // new job also drops the previous result, so the old number is refused from then on.
    const qint64 id = ++jobId_;
    jobIsProbe_ = probe;
    settingsTaken_ = false;
    jobResult_.reset();
    jobThread_ = std::thread([this, id, work = std::move(work)] {
        QString result;
        try {
            result = work();
        } catch (const std::exception& e) {
            // An exception's text becomes the job's result like any other, so the window's polling
            // ends instead of waiting forever.
            result = ErrorText(e);
        }
        std::lock_guard done(jobMutex_);
        if (jobId_ == id) jobResult_ = result;
    });
    return {true, QString(), {{QStringLiteral("job"), id}}};
}

ChannelAnswer ChannelStorageRequests::Result(const QJsonObject& fields, TransferService* service) {
    const qint64 id = fields.value(QStringLiteral("job")).toInteger();
    std::lock_guard lock(jobMutex_);
    // A request without a job number reads as 0, which would match jobId_ before the first job;
    // the second test refuses it.
    if (id != jobId_ || id == 0) return Refused(QStringLiteral("服务没有这项操作的结果！"));
    if (!jobResult_) return {true, QString(), {{QStringLiteral("done"), false}}};
    // What the probe learned (tokens, ids) is in config.ini: the service takes it, as
    // the desktop form does when its dialog closes.
    if (jobIsProbe_ && !settingsTaken_ && service) service->LoadSettings();
    // The result stays in place and can be fetched again. If two windows ask after a probe has
    // ended, the first request reloads the settings and the second only gets the text.
    settingsTaken_ = true;
    return {true, *jobResult_, {{QStringLiteral("done"), true}}};
}

bool ChannelStorageRequests::Probing() const {
    std::lock_guard lock(jobMutex_);
    return jobThread_.joinable() && jobIsProbe_ && !jobResult_;
}

void ChannelStorageRequests::Stop() {
    stopping_ = true;
    // The thread is moved out under the lock but joined outside it, because the worker needs
    // jobMutex_ to store its result. Joining while holding the mutex would deadlock.
    std::thread ending;
    {
        std::lock_guard lock(jobMutex_);
        ending = std::move(jobThread_);
    }
    if (ending.joinable()) ending.join();
}
