#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "db/BackedUpSearch.h"
#include "restore/FoundRow.h"

class ConnectionManager;

// What a search for pictures to bring back asks for.
struct RestoreQuery {
    QList<VerifyAccountSet> accountSets;
    BackedUpFilter filter;
    bool missingOnly = false;  // only rows whose own file is not in the backup folder now
};

struct RestoreSearchResult {
    QList<FoundRow> rows;
    QStringList failures;  // account sets that could not be read, with why
};

// The rows recorded as backed up in the chosen account sets that match the query, each with
// its files looked up in the backup folder (a folder text ending with its separator). The
// business database is only read. An account set that cannot be read is named among the
// failures; the others are searched all the same.
RestoreSearchResult SearchBackedUpRows(ConnectionManager& pool, const QString& bakPath, const RestoreQuery& query);
