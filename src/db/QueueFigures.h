#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// What one account set's aa_picfile says of a direction, for the daily summary: the rows done
// on a given day, the rows still pending (and the oldest of them), the rows given up.
struct QueueFigures {
    qint64 doneOnDay = 0;
    qint64 pending = 0;
    std::optional<qint32> oldestPendingId;
    // Failed for good (state 2), or still pending with every attempt spent (the pick no longer
    // takes them): both wait for the reset dialog.
    qint64 givenUp = 0;
};

namespace QueueFiguresQuery {

// One statement that both engines read alike; the day's two bounds are its bound values.
QString Sql(bool backup);

// Throws AppError when the rows cannot be read.
QueueFigures Read(const QSqlDatabase& db, bool backup, const QDate& day);

}  // namespace QueueFiguresQuery
