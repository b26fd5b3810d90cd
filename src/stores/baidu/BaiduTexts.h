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

// The date text of a token in one of the forms of the service (kind 0, 2, 3: "yyyy-mm-dd";
// other kinds "yyyy-mm-dd hh:mm:ss"); an unreadable text gives today's date for kind 2
// and an empty text otherwise.
QString NormalizeDateText(int kind, const QString& text);
