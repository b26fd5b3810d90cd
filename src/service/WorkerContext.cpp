#include "service/WorkerContext.h"

#include "base/AppError.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "service/CurrentRow.h"
#include "service/GiveUpNotices.h"
#include "service/RowQueue.h"
#include "service/ServiceObserver.h"
#include "service/StatusModel.h"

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

void WorkerContext::RunLogged(const std::function<void()>& work) const {
    ::RunLogged(work, [this](const QString& error) { WriteErrorLog(LocationCode::kServiceWorker, error); });
}

void WorkerContext::ShowStatusPanels() const {
    status.ShowStatusPanels(StatusModel::ServiceStatusText(serviceStarted));
}

void WorkerContext::ShowRunningStatus(const QString& marks) const {
    status.ShowRunningStatus(StatusModel::ServiceStatusText(serviceStarted), marks);
}

void WorkerContext::RecordRow(Outcome outcome, const RowInHand& row, const QString& why) const {
    const bool backup = Backup();
    if (!queue.Record(outcome, row.rowId, backup, row.newRemoteId)) return;
    // The row is recorded whatever becomes of its notice.
    RunLogged([&] { notices.RowGivenUp(backup); });
    RunLogged([&] {
        const CurrentRow::Names names = shown.Get();
        const QString missing = backup ? QStringLiteral("本地图文不存在") : QStringLiteral("各存储上均无此图文");
        observer.RowGivenUp(
            {names.accountSet, names.customName, names.fileName, why.isEmpty() ? missing : why, backup});
    });
}
