/*
 * Turns an answer body into a JSON object and its loosely typed members into text. Bad input gives
 * an empty result, never an error text.
 */
#include "net/JsonAnswer.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace JsonAnswer {

std::optional<QJsonObject> Object(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A well-formed array is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

QString Text(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            // The double only picks the form of a whole number; toInteger supplies the digits, so
            // 9007199254740993 keeps the last digit a double would round away.
            const double number = value.toDouble();
            if (std::trunc(number) != number) return QString::number(number);
            // Whole numbers as digits; those beyond the 64-bit range cannot be cast, only printed.
            if (std::fabs(number) < 9.2e18) return QString::number(value.toInteger(qint64(number)));
            // Format 'f' avoids an exponent: 1e19 prints as 10000000000000000000.
            return QString::number(number, 'f', 0);
        }
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return {};
    }
}

}  // namespace JsonAnswer
