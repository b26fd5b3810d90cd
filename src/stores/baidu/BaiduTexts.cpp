/*
 * Builds remote paths, percent-encoded text and the authorization address purely from the
 * arguments and the setup, with no request sent and no state kept.
 */
#include "stores/baidu/BaiduTexts.h"

#include <QUrl>

#include "config/SetupSettings.h"

namespace BaiduTexts {

QString RemoteFolder(const QString& folder) {
    QString path = QStringLiteral("/apps/澄枫映册助手/");
    if (!folder.isEmpty()) path += folder + QLatin1Char('/');
    return path;
}

// The second argument lists what stays unencoded: "a/b c" becomes "a/b%20c" here and "a%2Fb%20c"
// in QueryValue.
QString UrlPathEncode(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "/")); }

QString QueryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString AuthorizeUrl(const SetupSettings& setup) {
    return QStringLiteral("https://") + setup.baiduOAuthHost +
           QStringLiteral("/oauth/2.0/authorize?response_type=code&client_id=") + QueryValue(setup.baiduAppKey) +
           QStringLiteral("&redirect_uri=oob&scope=basic,netdisk&device_id=") + QueryValue(setup.baiduAppId);
}

}  // namespace BaiduTexts
