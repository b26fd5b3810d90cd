#include "service/ServiceStatusDocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "config/PrivateFiles.h"

namespace {

QString TimeText(const QDateTime& at) { return at.isValid() ? at.toString(Qt::ISODate) : QString(); }

QDateTime TimeOf(const QJsonValue& value) { return QDateTime::fromString(value.toString(), Qt::ISODate); }

QJsonObject StoreObject(const StoreHealth& store) {
    return {{QStringLiteral("name"), store.name},
            {QStringLiteral("last_success"), TimeText(store.lastSuccess)},
            {QStringLiteral("last_failure"), TimeText(store.lastFailure)},
            {QStringLiteral("last_failure_reason"), store.lastFailureReason},
            {QStringLiteral("failing"), store.failing}};
}

StoreHealth StoreOf(const QJsonObject& object) {
    return {object.value(QStringLiteral("name")).toString(), TimeOf(object.value(QStringLiteral("last_success"))),
            TimeOf(object.value(QStringLiteral("last_failure"))),
            object.value(QStringLiteral("last_failure_reason")).toString(),
            object.value(QStringLiteral("failing")).toBool()};
}

}  // namespace

QString ServiceStatusPath(const QString& runtimeFolder) { return runtimeFolder + QStringLiteral("/status.json"); }

QByteArray ServiceStatusDocument::ToJson() const {
    QJsonArray storeList;
    for (const StoreHealth& store : stores) storeList.append(StoreObject(store));
    const QJsonObject root{{QStringLiteral("running_since"), TimeText(runningSince)},
                           {QStringLiteral("pid"), pid},
                           {QStringLiteral("version"), version},
                           {QStringLiteral("state"), State()},
                           {QStringLiteral("transfers_on"), transfersOn},
                           {QStringLiteral("problems"), QJsonArray::fromStringList(problems)},
                           {QStringLiteral("stores"), storeList},
                           {QStringLiteral("written"), TimeText(written)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<ServiceStatusDocument> ServiceStatusDocument::FromJson(const QByteArray& json) {
    const QJsonDocument parsed = QJsonDocument::fromJson(json);
    if (!parsed.isObject()) return std::nullopt;
    const QJsonObject root = parsed.object();
    if (!root.value(QStringLiteral("pid")).isDouble()) return std::nullopt;
    ServiceStatusDocument document;
    document.runningSince = TimeOf(root.value(QStringLiteral("running_since")));
    document.pid = root.value(QStringLiteral("pid")).toInteger();
    document.version = root.value(QStringLiteral("version")).toString();
    document.transfersOn = root.value(QStringLiteral("transfers_on")).toBool();
    for (const QJsonValue& problem : root.value(QStringLiteral("problems")).toArray())
        document.problems.append(problem.toString());
    for (const QJsonValue& store : root.value(QStringLiteral("stores")).toArray())
        document.stores.append(StoreOf(store.toObject()));
    document.written = TimeOf(root.value(QStringLiteral("written")));
    return document;
}

QString ServiceStatusDocument::WriteTo(const QString& path) const {
    // Every local account may read the status; a link planted under its name is replaced.
    SafeSaveFile file(path, 0644);
    const QByteArray json = ToJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return path + QStringLiteral("：") + file.errorString();
    return {};
}

std::optional<ServiceStatusDocument> ServiceStatusDocument::ReadFrom(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return FromJson(file.read(1 << 20));
}
