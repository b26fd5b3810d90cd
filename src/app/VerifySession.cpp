/*
 * Runs a verification from the command line, from opening the installation to the exit code.
 * Prepare fills the request, so a problem there ends with exit code 2 before a VerifyRun exists;
 * otherwise the run gets its pool, settings and log from installation_, which lives as long as the
 * session. Progress and the reason for not starting go to err, the results to out.
 */
#include "app/VerifySession.h"

#include <QTextStream>

#include "app/StoreTable.h"
#include "app/TerminationWatch.h"
#include "app/VerifyCommand.h"
#include "service/StoreConfig.h"
#include "verify/VerifyRequeue.h"
#include "verify/VerifySummary.h"

namespace {

constexpr int kCannotRun = 2;

}  // namespace

VerifySession::VerifySession(const QString& programFolder) : installation_(programFolder) {}

VerifySession::~VerifySession() = default;

int VerifySession::Run(const VerifyCommandLine& line, QTextStream& out, QTextStream& err) {
    VerifyRequest request;
    const QString problem = Prepare(line, request);
    if (!problem.isEmpty()) {
        err << QStringLiteral("无法校验：") << problem << Qt::endl;
        return kCannotRun;
    }
    CommandInstallation& it = installation_;
    VerifyRun run({it.Pool(), it.Settings(), it.Setup(), it.ProgramFolder(), it.Log(), TableStoreMakers()}, request);
    const VerifyOutcome outcome = RunWithSignals(run, err);
    out << VerifySummary::Text(outcome) << Qt::endl;
    // Comes after the summary and leaves the exit code alone: that is taken from the outcome, so
    // rows made pending again still count as problems.
    if (line.requeue && !outcome.tally.problems.isEmpty())
        out << RequeueMissing(it.Pool(), request.accountSets, outcome.tally.problems).Text() << Qt::endl;
    return VerifySummary::ExitCode(outcome);
}

QString VerifySession::Prepare(const VerifyCommandLine& line, VerifyRequest& request) {
    QString problem = installation_.Open();
    if (!problem.isEmpty()) return problem;
    // The account sets are the return value and a failure comes back through problem, which the
    // check above has left empty.
    request.accountSets = installation_.AccountSets(line.accountSetId, problem);
    if (!problem.isEmpty()) return problem;
    for (StoreKind kind : installation_.ReadyStores()) request.stores.append({kind, StoreConfig::Name(kind)});
    if (request.stores.isEmpty()) return QStringLiteral("config.ini中没有启用并配置好的存储！");
    request.contentPercent = line.contentPercent;
    request.reportPath = line.reportPath;
    request.restart = line.restart;
    return {};
}

// A termination signal (Ctrl+C) stops the run the way the dialog's stop does: the batch under
// way is dropped and the next verification goes on from the last one finished.
VerifyOutcome VerifySession::RunWithSignals(VerifyRun& run, QTextStream& err) {
    // Declared after run exists and gone before it does, so the captured reference stays valid.
    TerminationWatch watch([&run] { run.RequestStop(); });
    const VerifyOutcome outcome = run.Run([&](const VerifyProgress& progress) {
        // The run may report progress more often than a line is wanted; Due() decides which
        // reports are printed.
        if (!watch.Due()) return;
        err << QStringLiteral("%1：已校验%2/%3条，每秒%4条")
                   .arg(progress.accountSetName)
                   .arg(progress.rowsDone)
                   .arg(progress.rowsTotal)
                   .arg(progress.rowsPerSecond, 0, 'f', 1)
            << Qt::endl;
    });
    return outcome;
}
