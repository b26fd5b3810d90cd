#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Reading the answers of the Baidu services, which decide success by the body alone.
namespace BaiduJson {

// The body as a JSON object, or nothing when it is not one.
std::optional<QJsonObject> Object(const QByteArray& body);

// A field as text whatever its JSON type: strings as they are, whole numbers without a
// fraction (ids and error numbers arrive as either), booleans as "true"/"false", anything
// else empty.
QString Text(const QJsonValue& value);

}  // namespace BaiduJson
