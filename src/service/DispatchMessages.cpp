/*
 * Turns a row's per-store results into display strings, keeping no state between calls. Bracketed
 * store names follow kAllStores and skip stores disabled in the settings, while notes and the
 * cause of a failure are taken from the results array whatever the settings say.
 */
#include "service/DispatchMessages.h"

#include "service/RetryClock.h"
#include "service/StoreConfig.h"

namespace DispatchMessages {

namespace {

// The reference points into results, so it is valid only as long as the caller's array.
const std::optional<StoreResult>& ResultOf(const StoreResults& results, StoreKind kind) {
    return results[StoreConfig::Index(kind)];
}

// A store that was not called has no result and counts as not failed.
bool FailedOn(const StoreResults& results, StoreKind kind) {
    const std::optional<StoreResult>& result = ResultOf(results, kind);
    return result && result->Failed();
}

bool AnyNetworkFailure(const StoreResults& results) {
    for (const std::optional<StoreResult>& result : results)
        if (result && result->HasFailure(OutcomeKind::Network)) return true;
    return false;
}

}  // namespace

QString Success(const ServiceSettings& settings, const StoreResults& results) {
    QString message;
    for (const StoreKind kind : StoreConfig::kAllStores) {
        if (!StoreConfig::Enabled(settings, kind)) continue;
        message += u'[' + StoreConfig::Name(kind);
        const std::optional<StoreResult>& result = ResultOf(results, kind);
        // An enabled store without a result, or without an elapsed text, still gets its brackets,
        // just with no slash part.
        if (result && !result->elapsedText.isEmpty()) message += u'/' + result->elapsedText;
        message += u']';
    }
    QStringList notes;
    for (const std::optional<StoreResult>& result : results)
        if (result) notes.append(result->Notes());
    if (!notes.isEmpty()) message += u'（' + notes.join(u'；') + u'）';
    return message;
}

QString MissingEverywhere(const ServiceSettings& settings) {
    for (const StoreKind kind : StoreConfig::kAllStores) {
        if (StoreConfig::Enabled(settings, kind)) {
            return u'[' + StoreConfig::Name(kind) + QStringLiteral("/图文不存在]");
        }
    }
    // Reached only when no store is enabled.
    return {};
}

QString Failure(const ServiceSettings& settings, const StoreResults& results) {
    QString stores;
    for (const StoreKind kind : StoreConfig::kAllStores) {
        if (StoreConfig::Enabled(settings, kind) && FailedOn(results, kind))
            stores += u'[' + StoreConfig::Name(kind) + u']';
    }
    const QString message = RetryClock::RetryWords() + stores;
    // The order of the tests ranks the causes: a row with both a local disk and a network failure
    // is worded as a local disk problem.
    if (const QString local = LocalDiskFailures(results); !local.isEmpty())
        return QStringLiteral("本地磁盘异常") + message + u'(' + local + u')';
    if (AnyNetworkFailure(results)) return QStringLiteral("网络异常") + message;
    const std::optional<StoreResult>& baidu = ResultOf(results, StoreKind::Baidu);
    // Without a Baidu result the brackets are still written, with nothing between them.
    return QStringLiteral("其它异常") + message + u'(' + (baidu ? baidu->Messages() : QString()) + u')';
}

QString LocalDiskFailures(const StoreResults& results) {
    for (const std::optional<StoreResult>& result : results) {
        if (!result) continue;
        const QString messages = result->MessagesOf(OutcomeKind::LocalDisk);
        // An empty string doubles as "none", which Failure and LocalDiskOutage::Note both test
        // for, so a result without such messages must be passed over here.
        if (!messages.isEmpty()) return messages;
    }
    return {};
}

}  // namespace DispatchMessages
