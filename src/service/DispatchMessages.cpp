#include "service/DispatchMessages.h"

#include "service/StoreConfig.h"

namespace DispatchMessages {

namespace {

const QString& BaiduResult(const StoreResults& r) { return r[StoreConfig::Index(StoreKind::Baidu)]; }
const QString& FtpResult(const StoreResults& r) { return r[StoreConfig::Index(StoreKind::Ftp)]; }

}  // namespace

QString Success(const ServiceSettings& settings, const std::array<QString, 3>& elapsedTexts) {
    QString message;
    for (const StoreKind kind : StoreConfig::kAllStores) {
        if (!StoreConfig::Enabled(settings, kind)) continue;
        message += u'[' + StoreConfig::Name(kind);
        const QString& elapsed = elapsedTexts[StoreConfig::Index(kind)];
        if (!elapsed.isEmpty()) message += u'/' + elapsed;
        message += u']';
    }
    return message;
}

QString MissingEverywhere(const ServiceSettings& settings) {
    for (const StoreKind kind : StoreConfig::kAllStores) {
        if (StoreConfig::Enabled(settings, kind)) {
            return u'[' + StoreConfig::Name(kind) + QStringLiteral("/图文不存在]");
        }
    }
    return {};
}

QString Failure(const ServiceSettings& settings, const StoreResults& results) {
    QString stores;
    for (const StoreKind kind : StoreConfig::kAllStores) {
        if (StoreConfig::Enabled(settings, kind) && !results[StoreConfig::Index(kind)].isEmpty()) {
            stores += u'[' + StoreConfig::Name(kind) + u']';
        }
    }
    const QString message = QStringLiteral("(60秒后自动重试)") + stores;
    if (IsNetworkFailure(results)) return QStringLiteral("网络异常") + message;
    return QStringLiteral("其它异常") + message + u'(' + BaiduResult(results) + u')';
}

bool IsNetworkFailure(const StoreResults& results) {
    return BaiduResult(results).contains(QStringLiteral("Error sending data")) ||
           FtpResult(results).contains(QStringLiteral("Socket Error"));
}

bool IsCountedFailure(const StoreResults& results, bool abortFlag) {
    const QString& baidu = BaiduResult(results);
    const bool authorization = baidu.contains(QStringLiteral("授权码")) || baidu.contains(QStringLiteral("Token"));
    return !abortFlag && !authorization && !IsNetworkFailure(results);
}

bool AllSucceeded(const StoreResults& results) {
    for (const QString& result : results) {
        if (!result.isEmpty()) return false;
    }
    return true;
}

}  // namespace DispatchMessages
