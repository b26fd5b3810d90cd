#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Fixed date and time texts, independent of the system locale.
namespace DateText {
QString DateTime(const QDateTime& t);  // "yyyy-mm-dd hh:mm:ss"
QString Date(const QDate& d);          // "yyyy-mm-dd"
// The default conversion of a date-and-time to text: the date alone at exactly midnight.
QString DefaultDateTime(const QDateTime& t);
QString Now();  // DateTime of the current local time

// A stored date as the program writes it ("2023-05-06 07:08:09") or as a hand-edited file
// may hold it: unpadded numbers, no seconds, or a date alone (midnight). Invalid when the
// text is none of these or names no real day or time.
QDateTime ReadStored(const QString& text);
// The stored date in one of the forms of the service (kind 0, 2, 3: "yyyy-mm-dd"; other
// kinds "yyyy-mm-dd hh:mm:ss"); an unreadable text gives today for kind 2 and an empty
// text otherwise.
QString NormalizeDateText(int kind, const QString& text, const QDate& today);
}  // namespace DateText
