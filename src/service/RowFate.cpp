/*
 * Turns the stores' typed results into one fate for the row. DecideRowFate tries given up first,
 * then success, and what remains is a failure; only that branch asks for a retry and consults
 * CountsAsAttempt. An empty optional stands for a store that did not run, and the helpers skip it.
 */
#include "service/RowFate.h"

#include "transfer/StatusTexts.h"

namespace {

bool MissingEverywhere(const StoreResults& results, qsizetype fileCount) {
    bool anyStoreRan = false;
    for (const std::optional<StoreResult>& result : results) {
        if (!result) continue;
        anyStoreRan = true;
        if (result->Missing() != fileCount) return false;
    }
    // When no store ran, 0 files count as missing everywhere and 3 files do not.
    return anyStoreRan || fileCount == 0;
}

bool MainRestored(const StoreResults& results) {
    for (const std::optional<StoreResult>& result : results)
        if (result && !result->MainMissing()) return true;
    return false;
}

bool AnyFailure(const StoreResults& results) {
    for (const std::optional<StoreResult>& result : results)
        if (result && result->Failed()) return true;
    return false;
}

}  // namespace

bool CountsAsAttempt(const StoreResults& results, bool stopAsked) {
    if (stopAsked) return false;
    bool refused = false;
    for (const std::optional<StoreResult>& result : results) {
        if (!result) continue;
        // One such failure outweighs a refusal from another store: Refused from one and Network
        // from the next leaves the attempt uncounted.
        for (const OutcomeKind kind : {OutcomeKind::Stopped, OutcomeKind::Network, OutcomeKind::Authorization,
                                       OutcomeKind::Changing, OutcomeKind::LocalDisk, OutcomeKind::FolderAway})
            if (result->HasFailure(kind)) return false;
        refused = refused || result->HasFailure(OutcomeKind::Refused);
    }
    return refused;
}

RowFate DecideRowFate(const ServiceSettings& settings, const StoreResults& results, qsizetype fileCount,
                      bool stopAsked) {
    // A restore in which no store ran ends here too, since nothing failed and nothing was brought
    // back.
    const bool pictureAbsent = !settings.IsBackup() && !AnyFailure(results) && !MainRestored(results);
    if ((settings.M_flag1 == 1 && MissingEverywhere(results, fileCount)) || pictureAbsent)
        return {Outcome::GivenUp, EntryKind::Failure, DispatchMessages::MissingEverywhere(settings), false};
    if (!AnyFailure(results))
        return {Outcome::Success, EntryKind::Success, DispatchMessages::Success(settings, results), false};
    const Outcome outcome = CountsAsAttempt(results, stopAsked) ? Outcome::Failure : Outcome::None;
    return {outcome, EntryKind::Failure, DispatchMessages::Failure(settings, results), true};
}
