/*
 * Restores chosen pictures from the command line in two stages. Prepare opens the installation,
 * checks the stores and searches the account sets, filling a request; Run then hands that request
 * to a RestoreRun and turns the outcome into a summary and an exit code. A problem in Prepare ends
 * with 2 before anything is restored, and an empty match ends with 1. accountSetUnread_ carries a
 * partly failed search from Prepare to the final exit code.
 */
#include "app/RestoreSession.h"

#include <QTextStream>

#include "app/RestoreCommand.h"
#include "app/StoreTable.h"
#include "app/TerminationWatch.h"
#include "restore/RestoreSearch.h"
#include "restore/RestoreSummary.h"
#include "service/StoreConfig.h"

namespace {

constexpr int kCannotRun = 2;

}  // namespace

int RestoreSession::Run(const RestoreCommandLine& line, QTextStream& out, QTextStream& err) {
    RestoreRequest request;
    const QString problem = Prepare(line, request, err);
    if (!problem.isEmpty()) {
        err << QStringLiteral("无法找回图文：") << problem << Qt::endl;
        return kCannotRun;
    }
    if (request.rows.isEmpty()) {
        out << QStringLiteral("没有找到符合条件的已备份图文。") << Qt::endl;
        return 1;
    }
    const CommandInstallation& it = installation_;
    RestoreRun run({it.Settings(), it.Setup(), it.ProgramFolder(), it.Log(), TableStoreMakers()}, request);
    const RestoreOutcome outcome = RunWithSignals(run, err);
    out << RestoreSummary::Text(outcome) << Qt::endl;
    const int code = RestoreSummary::ExitCode(outcome);
    // Rows of an unread account set never entered the request, so the outcome cannot count them. A
    // run that scores 0 therefore becomes 1 when the flag is set; other codes pass unchanged.
    return code == 0 && accountSetUnread_ ? 1 : code;
}

QString RestoreSession::Prepare(const RestoreCommandLine& line, RestoreRequest& request, QTextStream& err) {
    QString problem = installation_.Open();
    if (!problem.isEmpty()) return problem;
    RestoreQuery query;
    query.accountSets = installation_.AccountSets(line.accountSetId, problem);
    if (!problem.isEmpty()) return problem;
    request.stores = installation_.ReadyStores();
    if (request.stores.isEmpty()) return QStringLiteral("config.ini中没有启用并配置好的存储！");
    // Checked before the search, so an unusable store ends the command without querying an account
    // set.
    if (line.store && !request.stores.contains(*line.store))
        return QStringLiteral("%1没有在config.ini中启用并配置好！").arg(StoreConfig::Name(*line.store));
    query.filter.text = line.name;
    query.filter.rowIds = line.rowIds;
    query.filter.from = line.from;
    query.filter.to = line.to;
    query.missingOnly = line.missing;
    const RestoreSearchResult found =
        SearchBackedUpRows(installation_.Pool(), installation_.Settings().Bak_path, query);
    // An account set that cannot be read leaves its pictures out; the others are restored.
    for (const QString& failure : found.failures) err << QStringLiteral("无法查询账套") << failure << Qt::endl;
    accountSetUnread_ = !found.failures.isEmpty();
    // Only a search that failed everywhere stops the restore. With three account sets, three
    // failures and no rows give exit code 2; two failures and no rows go on with an empty request,
    // which Run reports as no match with code 1.
    if (!found.failures.isEmpty() && found.rows.isEmpty() && found.failures.size() == query.accountSets.size())
        return found.failures.join(u'；');
    request.rows = found.rows;
    // Here from is the store to read, while query.filter.from above is a date.
    request.from = line.store;
    request.targetFolder = line.targetFolder;
    request.reportPath = line.reportPath;
    return {};
}

// A termination signal (Ctrl+C) stops the run: the download under way leaves no file behind.
RestoreOutcome RestoreSession::RunWithSignals(RestoreRun& run, QTextStream& err) {
    // The watch holds run by reference and is destroyed when this function returns, before the
    // caller's run goes away.
    TerminationWatch watch([&run] { run.RequestStop(); });
    const RestoreOutcome outcome = run.Run([&](const RestoreProgress& progress) {
        if (!watch.Due()) return;
        err << QStringLiteral("已处理%1/%2条，%3字节")
                   .arg(progress.rowsDone)
                   .arg(progress.rowsTotal)
                   .arg(progress.bytes)
            << Qt::endl;
    });
    return outcome;
}
