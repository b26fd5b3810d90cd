#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Reading the JSON answers of the cloud services, which decide success by the body alone
// and send the same member as a number or a string from one answer to the next.
namespace JsonAnswer {

// The body as a JSON object, or nothing when it is not one.
std::optional<QJsonObject> Object(const QByteArray& body);

// A member as text whatever its JSON type: strings as they are, whole numbers without a
// fraction (ids and error numbers arrive as either), booleans as "true"/"false", anything
// else empty.
QString Text(const QJsonValue& value);

}  // namespace JsonAnswer
