/*
 * Passes the storage dialog's reading, saving and testing to the service as JSON. Read and Save
 * take one request each; Probe and SendTestNotice share RunJob, which starts a job and then asks
 * for its result on the calling thread until it is done. Read throws on failure, the others return
 * text.
 */
#include "ui/attached/AttachedStorage.h"

#include <QJsonArray>
#include <chrono>
#include <thread>

#include "base/AppError.h"
#include "channel/ChannelClient.h"
#include "channel/ServiceRequests.h"
#include "config/DialogSettingsJson.h"
#include "notice/NoticeSettingsJson.h"

namespace {

// Shared by reading and writing, so both directions of the exchange use the same field names.
const QString kSettings = QStringLiteral("settings");
const QString kNotices = QStringLiteral("notices");

}  // namespace

StoredStorage AttachedStorage::Read() {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kStorageSettings, {}, kRequestBoundMs);
    if (!answer.ok) throw AppError(answer.text);
    // A missing field reads as an empty object, list or text, not as an error.
    const QJsonObject& f = answer.fields;
    StoredStorage stored;
    stored.settings = DialogSettingsFromJson(f.value(kSettings).toObject());
    stored.notices = NoticeSettingsFromJson(f.value(kNotices).toObject());
    stored.kept = SettingNamesFromJson(f.value(QStringLiteral("kept")).toArray());
    stored.unreadable = SettingNamesFromJson(f.value(QStringLiteral("retype")).toArray());
    stored.productCodeText = f.value(QStringLiteral("productCode")).toString();
    stored.customerName = f.value(QStringLiteral("customer")).toString();
    return stored;
}

QString AttachedStorage::Save(const ServiceSettings& boxes, const NoticeSettings& notices) {
    const ChannelAnswer answer = client_.Request(
        ServiceRequest::kSaveStorage,
        {{kSettings, DialogSettingsJson(boxes, true)}, {kNotices, NoticeSettingsJson(notices, true)}}, kRequestBoundMs);
    if (answer.ok) return {};
    // Empty means saved, so a refusal without text gets a standard one.
    return answer.text.isEmpty() ? QStringLiteral("服务未保存设置") : answer.text;
}

QString AttachedStorage::Probe(StoreKind kind, const ServiceSettings& boxes, bool backup,
                               const std::function<bool()>& stopAsked) {
    return RunJob(ServiceRequest::kProbeStore,
                  {{QStringLiteral("store"), static_cast<int>(kind)},
                   {QStringLiteral("backup"), backup},
                   {kSettings, DialogSettingsJson(boxes, true)}},
                  stopAsked);
}

QString AttachedStorage::SendTestNotice(const NoticeSettings& notices, const QString& channelKey,
                                        const std::function<bool()>& stopAsked) {
    return RunJob(ServiceRequest::kTestNotice,
                  {{QStringLiteral("channel"), channelKey}, {kNotices, NoticeSettingsJson(notices, true)}}, stopAsked);
}

// The result text is returned for success and failure alike. With a question every 200 ms, a job
// of one second is asked about roughly six times.
QString AttachedStorage::RunJob(const QString& name, const QJsonObject& fields,
                                const std::function<bool()>& stopAsked) {
    const ChannelAnswer started = client_.Request(name, fields, kRequestBoundMs);
    if (!started.ok) return started.text;
    // The number goes back just as it came, with no conversion in between.
    const QJsonObject job{{QStringLiteral("job"), started.fields.value(QStringLiteral("job"))}};
    // Each question is answered at once; the job itself takes as long as its store.
    while (!stopAsked()) {
        const ChannelAnswer result = client_.Request(ServiceRequest::kStorageJob, job, kRequestBoundMs);
        if (!result.ok) return result.text;
        if (result.fields.value(QStringLiteral("done")).toBool()) return result.text;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollEveryMs));
    }
    return QStringLiteral("窗口已关闭");
}
