/*
 * Writes dates in fixed patterns and reads them back more leniently than it writes them.
 * NormalizeDateText joins both halves: whatever ReadStored accepts comes out padded and complete.
 */
#include "base/DateText.h"

#include <QRegularExpression>

namespace DateText {

QString DateTime(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString Date(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Midnight is compared to the millisecond: 00:00:00.000 drops the time, 00:00:00.500 keeps it.
QString DefaultDateTime(const QDateTime& t) {
    if (t.time() == QTime(0, 0)) return Date(t.date());
    return DateTime(t);
}

QString Now() { return DateTime(QDateTime::currentDateTime()); }

QDateTime ReadStored(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return {};
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // A group that did not take part reads as 0, so "2023-5-6 7:08" gives 07:08:00.
    const QTime time = match.hasCaptured(4) ? QTime(number(4), number(5), number(6)) : QTime(0, 0);
    // The pattern checks digits only; this is what refuses "2023-02-30" or hour 25.
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

QString NormalizeDateText(int kind, const QString& text, const QDate& today) {
    // Empty stays empty even for kind 2; today replaces only a text that is there but unreadable.
    if (text.isEmpty()) return {};
    const QDateTime value = ReadStored(text);
    const bool dateOnly = kind == 0 || kind == 2 || kind == 3;
    if (value.isValid()) return dateOnly ? Date(value.date()) : DateTime(value);
    if (kind == 2) return Date(today);
    return {};
}

}  // namespace DateText
