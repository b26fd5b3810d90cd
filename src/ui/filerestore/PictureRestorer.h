#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>

#include "config/ServiceSettings.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreSearch.h"

struct UiServices;

// Where a restore may take pictures from and put them.
struct RestorePlaces {
    QList<StoreKind> stores;  // ready in config.ini, in their order
    QStringList folders;      // the backup folder and the restore folder, as the user sees them
};

// How a restore ended, as the dialog shows it.
struct RestoreEnd {
    QString summary;
    bool allRestored = false;
    QString reportPath;
};

// What the restore dialog asks for: the places, the search, the stores' holdings of the rows
// found and the restore of some of them. The desktop form does it in this process
// (InProcessRestorer); a window of the system's service asks the service, which does it
// with its own rights and folders (AttachedRestorer). Everything but RequestStop and Leave is
// called on a job of the dialog, one at a time.
class PictureRestorer {
public:
    virtual ~PictureRestorer() = default;
    // Throws AppError when they cannot be told.
    virtual RestorePlaces Places() = 0;
    // Empty, or why nothing can be searched now.
    virtual QString CannotSearch() const = 0;
    // Throws AppError when the search cannot be made at all.
    virtual RestoreSearchResult Search(const RestoreQuery& query) = 0;
    // The ready stores asked about the rows of the last search (`rows` as it returned them);
    // false when stopped (the rows as they were). Throws AppError when it cannot be asked.
    virtual bool AskHoldings(QList<FoundRow>& rows) = 0;
    // The rows at `indexes` of the last search's `rows` brought back; onProgress on the job.
    virtual RestoreEnd Restore(const QList<FoundRow>& rows, const QList<int>& indexes, std::optional<StoreKind> from,
                               const QString& targetFolder,
                               const std::function<void(const RestoreProgress&)>& onProgress) = 0;
    // Any thread: the work under way is asked to stop.
    virtual void RequestStop() = 0;
    // Any thread: the dialog goes away; the call under way returns soon after.
    virtual void Leave() = 0;
    // The service enters the outcome in every window's transfer list itself.
    virtual bool EntersOutcome() const = 0;
    // The report is shown in the dialog (ReportLines) rather than opened as a file.
    virtual bool ShowsReportInDialog() const = 0;
    // The rows of the last restore's report; throws AppError when they cannot be read.
    virtual QStringList ReportLines() = 0;
};

// The desktop form: this process's pool, config.ini, stores and reports folder.
class InProcessRestorer final : public PictureRestorer {
public:
    explicit InProcessRestorer(UiServices& services) : services_(services) {}
    RestorePlaces Places() override;
    QString CannotSearch() const override;
    RestoreSearchResult Search(const RestoreQuery& query) override;
    bool AskHoldings(QList<FoundRow>& rows) override;
    RestoreEnd Restore(const QList<FoundRow>& rows, const QList<int>& indexes, std::optional<StoreKind> from,
                       const QString& targetFolder,
                       const std::function<void(const RestoreProgress&)>& onProgress) override;
    void RequestStop() override;
    void Leave() override { RequestStop(); }
    bool EntersOutcome() const override { return false; }
    bool ShowsReportInDialog() const override { return false; }
    QStringList ReportLines() override { return {}; }

private:
    ServiceSettings Settings();
    QList<StoreKind> Ready(const ServiceSettings& settings) const;
    void SetStop(std::function<void()> stop);

    UiServices& services_;
    std::mutex mutex_;
    ServiceSettings settings_;
    std::function<void()> stop_;
    bool stopAsked_ = false;
};
