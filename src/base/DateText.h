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
QString Now();                         // DateTime of the current local time
}  // namespace DateText
