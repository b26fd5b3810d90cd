/*
 * Turns what a verification is asked and what it answers into JSON and back, field by field under
 * fixed keys. Each writer has a reader that must use the same keys; an absent or wrongly typed
 * value reads as zero, false or an empty text unless the reader names another default. Problem
 * rows and tallies go through TallyJson and TallyFrom, so their keys are defined there alone.
 * Nothing is kept between calls.
 */
#include "verify/VerifyJson.h"

#include "verify/VerifyCheckpoint.h"

namespace VerifyJson {

QJsonArray AccountSets(const QList<VerifyAccountSet>& sets) {
    QJsonArray json;
    for (const VerifyAccountSet& set : sets)
        json.append(QJsonObject{{QStringLiteral("id"), set.id},
                                {QStringLiteral("name"), set.name},
                                {QStringLiteral("definition"), set.definitionName}});
    return json;
}

QList<VerifyAccountSet> AccountSetsFrom(const QJsonArray& json) {
    QList<VerifyAccountSet> sets;
    for (const QJsonValue& set : json)
        sets.append({qint32(set[u"id"].toInt()), set[u"name"].toString(), set[u"definition"].toString()});
    return sets;
}

// Puts the rows into an otherwise empty tally and takes its "problems" array out again;
// ProblemsFrom wraps the array the other way round.
QJsonArray Problems(const QList<ProblemRow>& rows) {
    VerifyTally tally;
    tally.problems = rows;
    return TallyJson(tally).value(u"problems").toArray();
}

QList<ProblemRow> ProblemsFrom(const QJsonArray& json) {
    return TallyFrom(QJsonObject{{QStringLiteral("problems"), json}}).problems;
}

// Leaves reportPath out, so a request read back has it empty and VerifyRun::Begin makes up a dated
// name in the reports folder.
QJsonObject Request(const VerifyRequest& request) {
    QJsonArray stores;
    for (const VerifyStoreChoice& store : request.stores)
        stores.append(QJsonObject{{QStringLiteral("kind"), int(store.kind)}, {QStringLiteral("name"), store.name}});
    return {{QStringLiteral("accountSets"), AccountSets(request.accountSets)},
            {QStringLiteral("stores"), stores},
            {QStringLiteral("contentPercent"), request.contentPercent},
            {QStringLiteral("restart"), request.restart}};
}

// The report's place is never taken from a window: the service writes its own reports.
VerifyRequest RequestFrom(const QJsonObject& json) {
    VerifyRequest request;
    request.accountSets = AccountSetsFrom(json.value(u"accountSets").toArray());
    for (const QJsonValue& store : json.value(u"stores").toArray())
        request.stores.append({StoreKind(store[u"kind"].toInt()), store[u"name"].toString()});
    // Held to a percentage whatever was sent: 250 becomes 100, -5 becomes 0, and an absent value
    // gives 0.
    request.contentPercent = qBound(0, json.value(u"contentPercent").toInt(), 100);
    request.restart = json.value(u"restart").toBool();
    return request;
}

QJsonObject Progress(const VerifyProgress& progress) {
    return {{QStringLiteral("accountSet"), progress.accountSetName},
            {QStringLiteral("done"), progress.rowsDone},
            {QStringLiteral("total"), progress.rowsTotal},
            {QStringLiteral("perSecond"), progress.rowsPerSecond},
            {QStringLiteral("findings"), progress.rowsWithFindings}};
}

// The values are given by position, so their order has to follow the order of the fields in
// VerifyProgress.
VerifyProgress ProgressFrom(const QJsonObject& json) {
    return {json.value(u"accountSet").toString(), json.value(u"done").toInteger(), json.value(u"total").toInteger(),
            json.value(u"perSecond").toDouble(), json.value(u"findings").toInteger()};
}

QJsonObject Outcome(const VerifyOutcome& outcome) {
    return {{QStringLiteral("end"), int(outcome.end)},
            {QStringLiteral("failure"), outcome.failure},
            {QStringLiteral("report"), outcome.reportPath},
            {QStringLiteral("resumed"), outcome.resumed},
            {QStringLiteral("tally"), TallyJson(outcome.tally)}};
}

VerifyOutcome OutcomeFrom(const QJsonObject& json) {
    VerifyOutcome outcome;
    // An absent or non-numeric end reads as Failed, and so does a number outside the enum. The
    // range test relies on Failed being the last value of End; a value added after it would be
    // read as a failure.
    const int end = json.value(u"end").toInt(int(VerifyOutcome::End::Failed));
    outcome.end =
        end >= 0 && end <= int(VerifyOutcome::End::Failed) ? VerifyOutcome::End(end) : VerifyOutcome::End::Failed;
    outcome.failure = json.value(u"failure").toString();
    outcome.reportPath = json.value(u"report").toString();
    outcome.resumed = json.value(u"resumed").toBool();
    outcome.tally = TallyFrom(json.value(u"tally").toObject());
    return outcome;
}

}  // namespace VerifyJson
