/*
 * Turns restore queries, found rows and progress into JSON objects and back. Each writer has a
 * reader that uses the same keys, so a key changed in one must be changed in the other. The
 * readers report no errors: a missing value or one of the wrong type becomes empty text, 0, false
 * or an empty list. Account sets of a query go through VerifyJson.
 */
#include "restore/RestoreJson.h"

#include "verify/VerifyJson.h"

namespace RestoreJson {

namespace {

const QString kDay = QStringLiteral("yyyy-MM-dd");

// No day is written as JSON null, which DayFrom reads as empty text and so turns back into no day.
QJsonValue Day(const std::optional<QDate>& day) { return day ? QJsonValue(day->toString(kDay)) : QJsonValue(); }

// Text that is not a real day in this form, such as "2023-02-30", gives no day instead of an
// invalid QDate.
std::optional<QDate> DayFrom(const QJsonValue& json) {
    const QDate day = QDate::fromString(json.toString(), kDay);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

}  // namespace

QJsonObject Query(const RestoreQuery& query) {
    return {{QStringLiteral("accountSets"), VerifyJson::AccountSets(query.accountSets)},
            {QStringLiteral("text"), query.filter.text},
            {QStringLiteral("from"), Day(query.filter.from)},
            {QStringLiteral("to"), Day(query.filter.to)},
            {QStringLiteral("missingOnly"), query.missingOnly}};
}

RestoreQuery QueryFrom(const QJsonObject& json) {
    RestoreQuery query;
    query.accountSets = VerifyJson::AccountSetsFrom(json.value(u"accountSets").toArray());
    query.filter.text = json.value(u"text").toString();
    query.filter.from = DayFrom(json.value(u"from"));
    query.filter.to = DayFrom(json.value(u"to"));
    query.missingOnly = json.value(u"missingOnly").toBool();
    return query;
}

QJsonObject Row(const FoundRow& row) {
    QJsonArray stores;
    // The kind goes out as its number and RowFrom casts it back, so both sides must number
    // StoreKind alike.
    for (auto it = row.stores.cbegin(); it != row.stores.cend(); ++it)
        stores.append(QJsonObject{{QStringLiteral("kind"), int(it.key())},
                                  {QStringLiteral("asked"), it->asked},
                                  {QStringLiteral("failure"), it->failure},
                                  {QStringLiteral("names"), QJsonArray::fromStringList(it->names)}});
    // Of the account set just the id and the name are written; any other member has its default
    // value after RowFrom.
    return {{QStringLiteral("setId"), row.accountSet.id},
            {QStringLiteral("setName"), row.accountSet.name},
            {QStringLiteral("id"), row.record.id},
            {QStringLiteral("file"), row.record.fileName},
            {QStringLiteral("custom"), row.record.customName},
            {QStringLiteral("remote"), row.record.remoteIds},
            {QStringLiteral("at"), row.record.backedUpAt.toString(Qt::ISODateWithMs)},
            {QStringLiteral("unsafe"), row.unsafeReason},
            {QStringLiteral("local"), QJsonArray::fromStringList(row.localVariants)},
            {QStringLiteral("missing"), row.missingHere},
            {QStringLiteral("stores"), stores}};
}

FoundRow RowFrom(const QJsonObject& json) {
    FoundRow row;
    row.accountSet.id = json.value(u"setId").toInt();
    row.accountSet.name = json.value(u"setName").toString();
    row.record.id = json.value(u"id").toInt();
    row.record.fileName = json.value(u"file").toString();
    row.record.customName = json.value(u"custom").toString();
    row.record.remoteIds = json.value(u"remote").toString();
    // Has to name the same format as Row, which keeps the milliseconds. Text that does not parse
    // gives an invalid QDateTime.
    row.record.backedUpAt = QDateTime::fromString(json.value(u"at").toString(), Qt::ISODateWithMs);
    row.unsafeReason = json.value(u"unsafe").toString();
    for (const QJsonValue& name : json.value(u"local").toArray()) row.localVariants.append(name.toString());
    row.missingHere = json.value(u"missing").toBool();
    for (const QJsonValue& store : json.value(u"stores").toArray()) {
        StoreHolding holding;
        holding.asked = store[u"asked"].toBool();
        holding.failure = store[u"failure"].toString();
        // Appending keeps the order of the array, which is the order StoreHolding promises for its
        // names.
        for (const QJsonValue& name : store[u"names"].toArray()) holding.names.append(name.toString());
        // insert replaces an entry already there, so of two stores with the same kind the later
        // one stays.
        row.stores.insert(StoreKind(store[u"kind"].toInt()), holding);
    }
    return row;
}

QJsonObject Progress(const RestoreProgress& progress) {
    return {{QStringLiteral("done"), progress.rowsDone},
            {QStringLiteral("total"), progress.rowsTotal},
            {QStringLiteral("bytes"), progress.bytes},
            {QStringLiteral("current"), progress.current}};
}

// The values follow the order of the members of RestoreProgress, not the keys. toInteger reads 64
// bits: a byte count of 5000000000 would not fit what toInt returns.
RestoreProgress ProgressFrom(const QJsonObject& json) {
    return {json.value(u"done").toInteger(), json.value(u"total").toInteger(), json.value(u"bytes").toInteger(),
            json.value(u"current").toString()};
}

}  // namespace RestoreJson
