/*
 * Writes JSON objects whose members stay in the order they were added. Each value is turned into
 * JSON text when it is added, and ToJson only joins the pieces.
 */
#include "stores/dingtalk/DingtalkJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace DingtalkJson {

namespace {

// One value as compact JSON: written inside an array by Qt, which escapes it, then unwrapped.
QByteArray ValueJson(const QJsonValue& value) {
    // For the text a the array is ["a"], five bytes; dropping the first and last leaves "a" with
    // its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

}  // namespace

Members& Members::Add(const QString& name, const QJsonValue& value) { return AddRaw(name, ValueJson(value)); }

Members& Members::Add(const QString& name, const Members& object) { return AddRaw(name, object.ToJson()); }

Members& Members::AddRaw(const QString& name, const QByteArray& json) {
    members_.append({name, json});
    return *this;
}

QByteArray Members::ToJson() const {
    QByteArray json = "{";
    for (qsizetype i = 0; i < members_.size(); ++i) {
        if (i > 0) json += ',';
        // The name still needs escaping here; the value is JSON already and would be quoted twice.
        json += ValueJson(members_.at(i).first) + ':' + members_.at(i).second;
    }
    return json + '}';
}

QByteArray NumberArray(int first, int last) {
    QByteArray json = "[";
    // When first is greater than last the result is [].
    for (int n = first; n <= last; ++n) {
        if (n > first) json += ',';
        json += QByteArray::number(n);
    }
    return json + ']';
}

}  // namespace DingtalkJson
