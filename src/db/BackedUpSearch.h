#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <optional>

// Which rows recorded as backed up (snd_state 1) a search of one account set wants.
struct BackedUpFilter {
    QString text;               // part of the file name or the custom name, letter case ignored; empty: any
    QList<qint32> rowIds;       // empty: any
    std::optional<QDate> from;  // backed up on this day or later
    std::optional<QDate> to;    // backed up on this day or earlier
    int limit = 10000;          // rows the database hands over, before the exact match on the text
};

// A found row as aa_picfile holds it.
struct BackedUpRecord {
    qint32 id = -1;
    QString fileName;
    QString customName;
    QString remoteIds;  // snd_b_n_fs_id
    QDateTime backedUpAt;
};

namespace BackedUpSearch {

// A statement with its values, bound in order.
struct Statement {
    QString sql;
    QVariantList values;
};

// The statement of the search: every value bound, never written into the text; only forms
// SQL Server and PostgreSQL both read ("lower(...) like ?", "top N" on SQL Server, "limit N"
// elsewhere).
Statement Build(const BackedUpFilter& filter, bool sqlServer);

// The rows in id order. Throws AppError.
QList<BackedUpRecord> Run(const QSqlDatabase& db, const BackedUpFilter& filter);

// The LIKE pattern the database narrows the rows with: the text in lower case with every
// character a LIKE of either engine reads specially ("%", "_", "[", "\\") taken for a
// wildcard. The two engines escape differently and one of the grammars SQL Server's
// statements are checked with reads no ESCAPE clause, so the database finds a superset and
// Matches() keeps the rows that hold the text itself.
QString ContainsPattern(const QString& text);

// The file name or the custom name holds the text, letter case ignored.
bool Matches(const BackedUpRecord& record, const QString& text);

}  // namespace BackedUpSearch
