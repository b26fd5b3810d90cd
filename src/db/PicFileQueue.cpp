/*
 * Builds and runs the SQL that moves aa_picfile rows between their states: picking a pending row,
 * writing an attempt's outcome and resetting rows. ColumnsOf chooses the snd_ columns for a backup
 * and the rcv_ columns for a restore, so a row carries a separate state, date and count for each
 * direction. Picking and failure counting share kMaxAttempts: a row whose count has reached it is
 * no longer picked, even while its state still reads pending. Outcomes and resets run inside
 * InTransaction on a pooled connection, whereas a pick uses the connection its caller passes in.
 */
#include "db/PicFileQueue.h"

#include <QSqlQuery>
#include <QVariant>

#include "base/AppError.h"
#include "base/DateText.h"
#include "db/ConnectionManager.h"
#include "db/DbErrorText.h"
#include "db/SqlRun.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"

namespace {

const QString kAttemptLimit = QString::number(kMaxAttempts);
const QString kPending = StateSql(RowState::Pending);
const QString kDone = StateSql(RowState::Done);
const QString kGivenUp = StateSql(RowState::GivenUp);

// State, date and count columns of the direction.
struct Columns {
    QString state, date, times;
};

Columns ColumnsOf(bool backup) {
    if (backup) return {QStringLiteral("snd_state"), QStringLiteral("snd_date"), QStringLiteral("snd_times")};
    return {QStringLiteral("rcv_state"), QStringLiteral("rcv_date"), QStringLiteral("rcv_times")};
}

// Sets the count to the limit along with the state, so a row given up early, say after one
// attempt, also fails the pick's count test. The text is joined from fixed column names, a
// formatted time and a number, which is why nothing is bound.
QString GivenUpSql(const Columns& c, const QString& now, const QString& id) {
    return QStringLiteral("update aa_picfile set ") + c.state + u'=' + kGivenUp + u',' + c.date + QStringLiteral("='") +
           now + QStringLiteral("',") + c.times + u'=' + kAttemptLimit + QStringLiteral(" where picfileid=") + id;
}

// A success counts as an attempt too: a backup that failed twice ends done with snd_times 3. The
// count is raised in the statement itself, so no earlier read is needed.
void RecordSuccess(const QSqlDatabase& db, const OutcomeTarget& target, const QString& now, const QString& id) {
    if (target.backup) {
        // The remote id comes from the store: it reaches the server as a parameter only.
        const QString remoteId = target.newRemoteId.isNull() ? QStringLiteral("") : target.newRemoteId;
        RunSql(db,
               QStringLiteral("update aa_picfile set snd_state=") + kDone +
                   QStringLiteral(",snd_b_n_fs_id=?,snd_date='") + now +
                   QStringLiteral("',snd_times=snd_times+1 where picfileid=") + id,
               {remoteId});
        return;
    }
    RunSql(db, QStringLiteral("update aa_picfile set rcv_state=") + kDone + QStringLiteral(",rcv_date='") + now +
                   QStringLiteral("',rcv_times=rcv_times+1 where picfileid=") + id);
}

// Returns whether the row is given up: this failure used its last counted attempt.
bool RecordFailure(const QSqlDatabase& db, const Columns& c, const QString& now, const QString& id) {
    // Stays 0 when the row no longer exists; the update below then matches nothing and the row is
    // not reported as given up.
    int times = 0;
    {
        // The inner block destroys the query, so the select is over before an update runs on the
        // same connection.
        QSqlQuery count =
            RunSql(db, QStringLiteral("select ") + c.times + QStringLiteral(" from aa_picfile where picfileid=") + id);
        if (count.next()) times = count.value(0).toInt();
    }
    // The count was already used up before this failure, so the state changes to given up instead
    // of the count growing past the limit.
    if (times >= kMaxAttempts) {
        RunSql(db, GivenUpSql(c, now, id));
        return true;
    }
    // State and date stay as they are: the row remains pending and can be picked again while its
    // count is below the limit.
    RunSql(db, QStringLiteral("update aa_picfile set ") + c.times + u'=' + c.times +
                   QStringLiteral("+1 where picfileid=") + id);
    // With a limit of 4, a count read as 2 becomes 3 and gives false. A count read as 3 becomes 4
    // and gives true: the state still says pending, but the pick asks for a count below 4.
    return times + 1 >= kMaxAttempts;
}

// Returns whether the row is given up. The time is taken once and the columns are chosen once,
// then passed to the statement builders. It opens no transaction, so the caller must wrap it in
// one to keep the count's read and its update together.
bool RunOutcome(const QSqlDatabase& db, Outcome outcome, const OutcomeTarget& target) {
    const QString now = DateText::Now();
    const QString id = QString::number(target.picfileid);
    const Columns columns = ColumnsOf(target.backup);
    switch (outcome) {
        case Outcome::Success:
            RecordSuccess(db, target, now, id);
            return false;
        case Outcome::Failure:
            return RecordFailure(db, columns, now, id);
        case Outcome::GivenUp:
            RunSql(db, GivenUpSql(columns, now, id));
            return true;
        case Outcome::None:
            break;
    }
    return false;
}

// Runs work in one transaction: committed when it returns, rolled back when it throws.
template <typename Work>
void InTransaction(const QSqlDatabase& db, Work work) {
    // Copies of a QSqlDatabase refer to the same connection; the copy is there because
    // transaction, commit and rollback cannot be called on a const reference.
    QSqlDatabase handle = db;
    if (!handle.transaction()) throw AppError(DbErrorText(handle.lastError()));
    try {
        work();
        // A refused commit throws inside the try block, so it is rolled back just like a failed
        // statement.
        if (!handle.commit()) throw AppError(DbErrorText(handle.lastError()));
    } catch (...) {
        handle.rollback();
        // Rethrows the first error with its type kept, so callers can still tell the kinds of
        // exception apart.
        throw;
    }
}

}  // namespace

QString PendingRowSelectSql(bool backup, bool sqlServer, bool afterRow) {
    // SelectPendingRow reads these columns by position, so a change of order here needs the same
    // change there. The fourth column exists only for a restore.
    const QString columns = backup ? QStringLiteral("filename,username,picfileid")
                                   : QStringLiteral("filename,username,picfileid,snd_b_n_fs_id");
    const Columns c = ColumnsOf(backup);
    // A backup pick that continues past a row gets "snd_state=0 and snd_times<4 and picfileid>?".
    // The ascending order with a single row then yields the smallest id that fits.
    QString condition = c.state + u'=' + kPending + QStringLiteral(" and ") + c.times + u'<' + kAttemptLimit;
    if (afterRow) condition += QStringLiteral(" and picfileid>?");
    const QString rest =
        columns + QStringLiteral(" from aa_picfile where ") + condition + QStringLiteral(" order by picfileid asc");
    if (sqlServer) return QStringLiteral("select top 1 ") + rest;
    return QStringLiteral("select ") + rest + QStringLiteral(" limit 1");
}

bool SelectsWithTop(DbmsKind kind) { return kind != DbmsKind::PostgreSQL && kind != DbmsKind::SQLite; }

std::optional<PendingRow> SelectPendingRow(const QSqlDatabase& db, bool backup, std::optional<qint32> afterRow) {
    const QString sql = PendingRowSelectSql(backup, SelectsWithTop(DbmsKindOf(db)), afterRow.has_value());
    // The text holds its one placeholder exactly when afterRow is set, so a value is bound only in
    // that case.
    QSqlQuery query = afterRow ? RunSql(db, sql, {QVariant(*afterRow)}) : RunSql(db, sql);
    if (!query.next()) return std::nullopt;
    PendingRow row;
    row.filename = query.value(0).toString();
    row.username = query.value(1).toString();
    row.picfileid = query.value(2).toInt();
    if (!backup) row.snd_b_n_fs_id = query.value(3).toString();
    return row;
}

RecordResult RecordOutcome(ConnectionManager& manager, const LogWriter& log, Outcome outcome,
                           const OutcomeTarget& target) {
    RecordResult result;
    // Having nothing to write counts as written, and no connection is taken for it.
    if (outcome == Outcome::None) {
        result.written = true;
        return result;
    }
    try {
        PooledConnection connection(manager, target.definitionName);
        const QSqlDatabase db = connection.Database();
        InTransaction(db, [&] { result.givenUp = RunOutcome(db, outcome, target); });
        // Reached only after the commit, so an outcome that was rolled back is not reported as
        // written.
        result.written = true;
        return result;
    } catch (const std::exception& e) {
        result.error = ErrorText(e);
    } catch (...) {
        result.error = QStringLiteral("未知错误");
    }
    // Both handlers end up here with their text in result.error. For account set 7 the record
    // carries [0_7_-1] after the location code.
    log.WriteErrorLog(0, target.accountSetId, -1, LocationCode::kRecordOutcome, result.error);
    return result;
}

QString ResetRows(ConnectionManager& manager, const QString& definitionName, bool backup, bool failedOnly) {
    const Columns c = ColumnsOf(backup);
    // A condition that holds for each row, so that the failed-only part can be added with "and".
    // Without that part the reset takes the whole table, done rows included, back to pending with
    // no date and a count of 0.
    QString condition = QStringLiteral("1=1");
    if (failedOnly) {
        condition += QStringLiteral(" and (") + c.state + u'=' + kGivenUp + QStringLiteral(" or ") + c.times + u'=' +
                     kAttemptLimit + u')';
    }
    const QString sql = QStringLiteral("update aa_picfile set ") + c.state + u'=' + kPending + u',' + c.date +
                        QStringLiteral("=NULL,") + c.times + QStringLiteral("=0 where ") + condition;
    try {
        PooledConnection connection(manager, definitionName);
        const QSqlDatabase db = connection.Database();
        InTransaction(db, [&] { RunSql(db, sql); });
        return QStringLiteral("重置成功！");
    } catch (const StopSignal&) {
        return QStringLiteral("重置失败！");
    } catch (const std::exception& e) {
        return QStringLiteral("重置失败！详细信息：") + ErrorText(e);
    }
}
