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
    QString text;                 // part of the file name or the custom name, letter case ignored; empty: any
    QList<qint32> rowIds;         // empty: any
    std::optional<QDate> from;    // backed up on this day or later
    std::optional<QDate> to;      // backed up on this day or earlier
    int limit = 10000;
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
// SQL Server and PostgreSQL both read (lower(...) like ? escape '!', "top N" on SQL Server,
// "limit N" elsewhere).
Statement Build(const BackedUpFilter& filter, bool sqlServer);

// The rows in id order. Throws AppError.
QList<BackedUpRecord> Run(const QSqlDatabase& db, const BackedUpFilter& filter);

// "%text%" in lower case with the characters LIKE reads specially ("%", "_", "[", "!")
// escaped by "!".
QString ContainsPattern(const QString& text);

}  // namespace BackedUpSearch
