/*
 * Keeps the notices' memory in a JSON file and a copy of it in the object. The constructor reads
 * the file once; after that Get answers from the copy, and Update changes the copy and writes it
 * out, both under one mutex. A failed write is logged if there is a log, and the object carries on
 * with the copy.
 */
#include "notice/NoticeState.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "config/PrivateFiles.h"
#include "logs/LogWriter.h"
#include "notice/NoticeBacklog.h"

namespace {

NoticeStateData Read(const QString& path) {
    NoticeStateData data;
    QFile file(path);
    // A file that cannot be opened, such as at the first start, gives blank data; text that is no
    // JSON object ends the same way through an empty object.
    if (!file.open(QIODevice::ReadOnly)) return data;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    data.summaryDay = QDate::fromString(json.value(u"summaryDay").toString(), Qt::ISODate);
    data.verificationSeen = QDateTime::fromString(json.value(u"verificationSeen").toString(), Qt::ISODateWithMs);
    const QJsonObject oldest = json.value(u"oldest").toObject();
    for (auto it = oldest.begin(); it != oldest.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QDateTime since = QDateTime::fromString(entry.value(u"since").toString(), Qt::ISODate);
        // An entry without a readable time is dropped, since the row number alone does not tell
        // how long it has been pending.
        if (since.isValid()) data.oldest.insert(it.key().toInt(), {entry.value(u"row").toInt(), since});
    }
    return data;
}

}  // namespace

QString NoticeStatePath(const QString& programFolder) { return programFolder + QStringLiteral("/notices-state.json"); }

// data_ is read from path_, which works because path_ is declared before it.
NoticeState::NoticeState(QString path, const LogWriter* log) : path_(std::move(path)), log_(log), data_(Read(path_)) {}

// Returns a copy, so the caller can use it without the lock.
NoticeStateData NoticeState::Get() const {
    std::lock_guard lock(mutex_);
    return data_;
}

// change runs with mutex_ held and must not call Get or Update on this object, which would lock
// the mutex twice. Saving under the same lock keeps the writes in the order of the changes.
void NoticeState::Update(const std::function<void(NoticeStateData&)>& change) {
    std::lock_guard lock(mutex_);
    change(data_);
    Save(data_);
}

void NoticeState::Save(const NoticeStateData& data) const {
    QJsonObject oldest;
    for (auto it = data.oldest.begin(); it != data.oldest.end(); ++it)
        oldest.insert(QString::number(it.key()),
                      QJsonObject{{QStringLiteral("row"), it->rowId},
                                  {QStringLiteral("since"), it->since.toString(Qt::ISODate)}});
    const QJsonObject json{{QStringLiteral("summaryDay"), data.summaryDay.toString(Qt::ISODate)},
                           {QStringLiteral("verificationSeen"), data.verificationSeen.toString(Qt::ISODateWithMs)},
                           {QStringLiteral("oldest"), oldest}};
    const QByteArray bytes = QJsonDocument(json).toJson();
    SafeSaveFile file(path_);
    // A short write counts as a failure and stops before commit.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return;
    if (log_)
        log_->WriteErrorLog(0, 0, -1, kNoticeLocationCode,
                            QStringLiteral("无法写入通知记录：%1（%2）").arg(path_, file.errorString()));
}
