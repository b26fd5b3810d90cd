#include "base/DateText.h"

namespace DateText {

QString DateTime(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString Date(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString DefaultDateTime(const QDateTime& t) {
    if (t.time() == QTime(0, 0)) return Date(t.date());
    return DateTime(t);
}

QString Now() { return DateTime(QDateTime::currentDateTime()); }

}  // namespace DateText
