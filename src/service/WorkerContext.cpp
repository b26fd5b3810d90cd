/*
 * Carries a row's outcome to the database and then acts on the answer: a refused write is handed
 * to WriteBacks, and a row given up is counted and told to the observer. The account set comes
 * from the queue and the names from the shown row, so both must describe the row in hand when
 * RecordRow is called.
 */
#include "service/WorkerContext.h"

#include "base/AppError.h"
#include "db/WorkQueue.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "service/CurrentRow.h"
#include "service/GiveUpNotices.h"
#include "service/RowQueue.h"
#include "service/ServiceObserver.h"
#include "service/StatusModel.h"
#include "service/WriteBacks.h"
#include "transfer/Clock.h"

// An exception not derived from std::exception has no text to offer, so the writer gets an empty
// string. The writer runs outside the try block, so whatever it throws reaches the caller.
void RunLogged(const std::function<void()>& work, const std::function<void(const QString&)>& writeError) {
    try {
        work();
    } catch (const std::exception& e) {
        writeError(ErrorText(e));
    } catch (...) {
        writeError(QString());
    }
}

void WorkerContext::WriteErrorLog(const QString& locationCode, const QString& message) const {
    log.WriteErrorLog(0, queue.CurrentAccountSet(), -1, locationCode, message);
}

// The leading :: reaches the free function; without it the member of the same name would hide it.
void WorkerContext::RunLogged(const std::function<void()>& work) const {
    ::RunLogged(work, [this](const QString& error) { WriteErrorLog(LocationCode::kServiceWorker, error); });
}

void WorkerContext::ShowStatusPanels() const {
    status.ShowStatusPanels(StatusModel::ServiceStatusText(serviceStarted));
}

void WorkerContext::ShowRunningStatus(const QString& marks) const {
    status.ShowRunningStatus(StatusModel::ServiceStatusText(serviceStarted), marks);
}

bool WorkerContext::RecordRow(Outcome outcome, const RowInHand& row, const QString& writtenText,
                              const QString& why) const {
    const bool backup = Backup();
    const qint32 accountSetId = queue.CurrentAccountSet();
    const RecordResult result = rows.Record(accountSetId, outcome, row.rowId, backup, row.newRemoteId);
    if (!result.written) {
        if (writeBacks) {
            // The entry is captured now because the names shown will have moved on to other rows
            // by the time the write is repeated.
            const WriteBacks::Row refused{accountSetId,    row.rowId,      backup,      outcome,
                                          row.newRemoteId, CurrentEntry(), writtenText, why};
            writeBacks->Refused(*this, refused, result.error, clock.MonotonicSeconds());
        }
        return false;
    }
    // The row is recorded whatever becomes of its notice.
    if (result.givenUp) {
        // Counting and telling are guarded separately, so a failure in the first does not suppress
        // the second, and neither changes the true returned for a written row.
        RunLogged([&] { notices.RowGivenUp(backup); });
        TellGivenUp(CurrentEntry(), backup, why);
    }
    return true;
}

void WorkerContext::TellGivenUp(const EntryContext& entry, bool backup, const QString& why) const {
    RunLogged([&] {
        const QString missing = backup ? QStringLiteral("本地图文不存在") : QStringLiteral("各存储上均无此图文");
        observer.RowGivenUp(
            {entry.accountSetName, entry.customName, entry.fileName, why.isEmpty() ? missing : why, backup});
    });
}

EntryContext WorkerContext::CurrentEntry() const {
    EntryContext entry;
    entry.M_flag0 = settings->M_flag0;
    entry.accountSetId = queue.CurrentAccountSet();
    const CurrentRow::Names names = shown.Get();
    entry.accountSetName = names.accountSet;
    entry.customName = names.customName;
    entry.fileName = names.fileName;
    return entry;
}
