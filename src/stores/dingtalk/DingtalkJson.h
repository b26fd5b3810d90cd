#pragma once

#include "net/JsonAnswer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Reading DingTalk's answers and writing request bodies whose members keep their order
// (QJsonObject sorts its keys; the service's signatures and our tests read the order).
namespace DingtalkJson {

// The body as a JSON object; a member as text whatever its JSON type (the legacy API sends
// "errcode" as a number or a string).
using JsonAnswer::Object;
using JsonAnswer::Text;

// A JSON object written member by member, in the order of the calls.
class Members {
public:
    Members& Add(const QString& name, const QJsonValue& value);
    Members& Add(const QString& name, const Members& object);
    // A value already written as JSON (an array).
    Members& AddRaw(const QString& name, const QByteArray& json);
    QByteArray ToJson() const;

private:
    QList<std::pair<QString, QByteArray>> members_;
};

// [1,2,3]
QByteArray NumberArray(int first, int last);

}  // namespace DingtalkJson
