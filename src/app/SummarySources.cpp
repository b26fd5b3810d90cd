/*
 * Supplies the notices with two callbacks: one gathers the figures of a day's summary, the other
 * reads the record of the last verification. Both read anew at each call. Gather loads the
 * settings, lists the account sets and queries them one after another; failures to list or to
 * query are stored as text in the result, so a summary can still be told with what was found.
 */
#include "app/SummarySources.h"

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/ServiceSettings.h"
#include "config/SettingsFile.h"
#include "config/SetupSettings.h"
#include "db/AccountSetChoices.h"
#include "db/ConnectionManager.h"
#include "db/DataModule.h"
#include "db/QueueFigures.h"
#include "service/StoreConfig.h"
#include "verify/VerifyLastRun.h"

namespace {

// The id and name are set before the database is touched, so an account set that fails is still
// named beside its failure. The error stays inside this one set and the remaining ones are still
// read.
SummaryAccountSet ReadAccountSet(ConnectionManager& pool, const QString& definition, const AccountSetChoice& choice,
                                 bool backup, const QDate& day) {
    SummaryAccountSet set;
    set.id = choice.sysinfoid;
    set.name = choice.accountname;
    try {
        PooledConnection connection(pool, definition);
        // The counts are copied after the whole read has worked, so a failed read leaves them at
        // their defaults.
        const QueueFigures figures = QueueFiguresQuery::Read(connection.Database(), backup, day);
        set.done = figures.doneOnDay;
        set.pending = figures.pending;
        set.oldestPendingId = figures.oldestPendingId;
        set.givenUp = figures.givenUp;
    } catch (const std::exception& e) {
        set.failure = ErrorText(e);
    }
    return set;
}

SummaryFigures Gather(const ProcessValues& values, const SetupSettings& setup, DataModule& data, const LogWriter& log,
                      const QDate& day, const std::atomic<bool>& stop) {
    SummaryFigures figures;
    ServiceSettings settings;
    LoadServiceSettings(values.programFolder, settings, log);
    figures.backup = settings.M_flag0 == 1;
    for (StoreKind kind : StoreConfig::kAllStores)
        if (StoreConfig::Ready(settings, kind)) figures.stores.append(StoreConfig::Name(kind));
    QList<AccountSetChoice> choices;
    try {
        // Read anew, on this thread's own connection: the worker's list is the worker's.
        choices = ReadAccountSetChoices(values.db, OdbcOptions::From(setup));
    } catch (const std::exception& e) {
        // Without the list there is nothing to query, but the direction and the ready stores found
        // above are still returned.
        figures.accountSetsFailure = ErrorText(e);
        return figures;
    }
    for (const AccountSetChoice& choice : choices) {
        // Tested between account sets, so a query already running is finished first. The sets read
        // so far are returned, with no mark that the list is cut short.
        if (stop) break;
        const QString definition = values.connectionDefPrefix + QString::number(choice.sysinfoid);
        figures.accountSets.append(ReadAccountSet(data.Pool(), definition, choice, figures.backup, day));
    }
    return figures;
}

}  // namespace

std::function<std::optional<VerificationNote>()> LastVerificationSource(const QString& programFolder) {
    // The folder is captured by value, so the callback may outlive the string it was made from. No
    // record gives nullopt.
    return [programFolder]() -> std::optional<VerificationNote> {
        const std::optional<VerifyLastRun> last = VerifyLastRun::Load(programFolder);
        if (!last) return std::nullopt;
        return VerificationNote{last->endedAt, last->finished, last->problems, last->headline, last->reportName};
    };
}

NoticeSources ProgramNoticeSources(const ProcessValues& values, const SetupSettings& setup, DataModule& data,
                                   const LogWriter& log) {
    NoticeSources sources;
    // These four are captured by reference and must live as long as the callback can be called,
    // whichever thread calls it.
    sources.summaryFigures = [&values, &setup, &data, &log](const QDate& day, const std::atomic<bool>& stop) {
        return Gather(values, setup, data, log, day, stop);
    };
    sources.lastVerification = LastVerificationSource(values.programFolder);
    return sources;
}
