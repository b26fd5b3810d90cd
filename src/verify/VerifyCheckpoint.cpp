/*
 * Keeps the progress of a verification in a compact JSON file, so that a later run can read back
 * its position and counts. Save and Load handle the outer fields and pass the tally to TallyJson
 * and TallyFrom, which in turn use StoreJson and StoreFrom for each store. Writer and reader share
 * key names and array positions, so a change to one side needs the same change on the other.
 */
#include "verify/VerifyCheckpoint.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/AppError.h"
#include "config/PrivateFiles.h"

namespace {

QJsonObject StoreJson(const StoreTally& store) {
    QJsonArray states;
    for (qint64 count : store.states) states.append(count);
    // The kind is saved as its number, so renumbering StoreKind would make an existing checkpoint
    // name another store.
    return {{QStringLiteral("kind"), int(store.kind)},    {QStringLiteral("name"), store.name},
            {QStringLiteral("rows"), store.rows},         {QStringLiteral("states"), states},
            {QStringLiteral("requests"), store.requests}, {QStringLiteral("elapsedMs"), store.elapsedMs},
            {QStringLiteral("failure"), store.failure}};
}

StoreTally StoreFrom(const QJsonObject& json) {
    StoreTally store;
    store.kind = StoreKind(json.value(u"kind").toInt());
    store.name = json.value(u"name").toString();
    store.rows = json.value(u"rows").toInteger();
    const QJsonArray states = json.value(u"states").toArray();
    // Bounded by both lengths: a shorter saved list leaves the remaining counts at their initial
    // values, and surplus entries of a longer one are ignored.
    for (qsizetype i = 0; i < states.size() && i < qsizetype(store.states.size()); ++i)
        store.states[size_t(i)] = states[i].toInteger();
    store.requests = json.value(u"requests").toInteger();
    store.elapsedMs = json.value(u"elapsedMs").toInteger();
    store.failure = json.value(u"failure").toString();
    return store;
}

}  // namespace

QJsonObject TallyJson(const VerifyTally& tally) {
    QJsonArray stores;
    for (const StoreTally& store : tally.stores) stores.append(StoreJson(store));
    QJsonArray problems;
    // Each problem is an array without keys, in the order account set, row, missing, differs, file
    // name. TallyFrom reads by these positions, so a new field belongs at the end.
    for (const ProblemRow& row : tally.problems)
        problems.append(QJsonArray{row.accountSetId, row.rowId, row.missing, row.differs, row.fileName});
    return {{QStringLiteral("rows"), tally.rows},
            {QStringLiteral("rowsWithFindings"), tally.rowsWithFindings},
            {QStringLiteral("elapsedMs"), tally.elapsedMs},
            {QStringLiteral("stores"), stores},
            {QStringLiteral("accountSetFailures"), QJsonArray::fromStringList(tally.accountSetFailures)},
            {QStringLiteral("problems"), problems}};
}

VerifyTally TallyFrom(const QJsonObject& json) {
    VerifyTally tally;
    tally.rows = json.value(u"rows").toInteger();
    tally.rowsWithFindings = json.value(u"rowsWithFindings").toInteger();
    tally.elapsedMs = json.value(u"elapsedMs").toInteger();
    // A missing key gives an empty array, so the loop does nothing and the list stays empty; the
    // same holds for the two loops below.
    for (const QJsonValue& store : json.value(u"stores").toArray()) tally.stores.append(StoreFrom(store.toObject()));
    for (const QJsonValue& failure : json.value(u"accountSetFailures").toArray())
        tally.accountSetFailures.append(failure.toString());
    for (const QJsonValue& problem : json.value(u"problems").toArray()) {
        const QJsonArray item = problem.toArray();
        // A checkpoint that does not tell what is wrong is taken for differing copies: never
        // sent again unasked.
        const bool told = item.size() >= 4;
        // [3, 120, true, false, "a.jpg"] is read as missing and not differing. A short [3, 120]
        // becomes not missing but differing, with an empty name, because at() past the end gives
        // an undefined value.
        tally.problems.append({qint32(item.at(0).toInt()), qint32(item.at(1).toInt()), told && item.at(2).toBool(),
                               !told || item.at(3).toBool(), item.at(4).toString()});
    }
    return tally;
}

void VerifyCheckpoint::Save(const QString& path) const {
    const QJsonObject json{{QStringLiteral("scope"), scope},
                           {QStringLiteral("reportPath"), reportPath},
                           {QStringLiteral("reportBytes"), reportBytes},
                           {QStringLiteral("accountSetIndex"), accountSetIndex},
                           {QStringLiteral("lastRowId"), lastRowId},
                           {QStringLiteral("tally"), TallyJson(tally)}};
    // The steps below run in order and stop at the first failure, so commit() is reached only
    // after a successful open and write. A failure in one of them throws with the path and the
    // file's error text.
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit())
        throw AppError(QStringLiteral("无法保存校验进度%1：%2").arg(path, file.errorString()));
}

// Nothing is returned for a file that cannot be opened, does not parse or is not a JSON object.
// The scope is only read here; comparing it with the current run is left to the caller.
std::optional<VerifyCheckpoint> VerifyCheckpoint::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject json = document.object();
    VerifyCheckpoint checkpoint;
    checkpoint.scope = json.value(u"scope").toString();
    checkpoint.reportPath = json.value(u"reportPath").toString();
    checkpoint.reportBytes = json.value(u"reportBytes").toInteger();
    checkpoint.accountSetIndex = json.value(u"accountSetIndex").toInt();
    checkpoint.lastRowId = qint32(json.value(u"lastRowId").toInteger());
    checkpoint.tally = TallyFrom(json.value(u"tally").toObject());
    // These two are required, so a checkpoint saved with either one empty does not load. Other
    // missing fields are accepted and read as 0 or empty.
    if (checkpoint.scope.isEmpty() || checkpoint.reportPath.isEmpty()) return std::nullopt;
    return checkpoint;
}
