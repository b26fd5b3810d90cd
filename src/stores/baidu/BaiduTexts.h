#pragma once

#include <QString>

struct SetupSettings;

// The parts of "Baidu" that need no store: addresses, texts and encodings.
namespace BaiduTexts {
// "/apps/澄枫映册助手/" + folder + "/" (when the folder is not empty).
QString RemoteFolder(const QString& folder);
// Percent-encoded UTF-8 for the path of an address: "/" stays, every other byte but the
// unreserved letters, digits and "-._~" becomes %XX, so "&", "#", "+" and "=" in a name
// cannot change the query it is put into.
QString UrlPathEncode(const QString& text);
// A query value: like UrlPathEncode, "/" included.
QString QueryValue(const QString& text);
// The page where the user grants the app access and is shown the authorization code.
QString AuthorizeUrl(const SetupSettings& setup);
}  // namespace BaiduTexts
