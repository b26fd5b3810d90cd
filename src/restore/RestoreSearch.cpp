/*
 * Reads the matching records of one account set after another and compares each with the backup
 * folder. A set that throws adds a failure and the loop goes on, so rows and failures can both be
 * filled.
 */
#include "restore/RestoreSearch.h"

#include <QFileInfo>

#include "base/AppError.h"
#include "db/ConnectionManager.h"
#include "transfer/FileNames.h"

namespace {

FoundRow LookedUp(const VerifyAccountSet& set, const BackedUpRecord& record, const QString& bakPath) {
    FoundRow row{set, record, FileNames::UnsafeReason(record.fileName)};
    // An unsafe name is never looked up on disk, so its row counts as missing and passes a
    // missing-only search.
    row.missingHere = true;
    if (!row.unsafeReason.isEmpty()) return row;
    for (const QString& name : FileNames::Variants(record.fileName))
        if (QFileInfo(FileNames::LocalPath(bakPath, name)).isFile()) row.localVariants.append(name);
    // Only the row's own file decides: a variant found alone is listed, yet the row stays missing.
    row.missingHere = !row.localVariants.contains(record.fileName);
    return row;
}

}  // namespace

RestoreSearchResult SearchBackedUpRows(ConnectionManager& pool, const QString& bakPath, const RestoreQuery& query) {
    RestoreSearchResult result;
    for (const VerifyAccountSet& set : query.accountSets) {
        QList<BackedUpRecord> records;
        try {
            PooledConnection connection(pool, set.definitionName);
            records = BackedUpSearch::Run(connection.Database(), query.filter);
        } catch (const std::exception& e) {
            result.failures.append(QStringLiteral("%1：%2").arg(set.name, ErrorText(e)));
            continue;
        }
        for (const BackedUpRecord& record : records) {
            FoundRow row = LookedUp(set, record, bakPath);
            if (!query.missingOnly || row.missingHere) result.rows.append(row);
        }
    }
    return result;
}
