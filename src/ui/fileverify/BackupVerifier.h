#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "config/ServiceSettings.h"
#include "verify/VerifyRequeue.h"
#include "verify/VerifyRun.h"

struct UiServices;

// What the verification dialog asks for: the stores it offers, whether a stopped
// verification goes on, the verification itself, its report and the rows sent again. The
// desktop form verifies in this process (InProcessVerifier); a window of the system's
// service asks the service, which runs it with its own rights (AttachedVerifier). Everything
// but RequestStop and Leave is called on a job of the dialog.
class BackupVerifier {
public:
    virtual ~BackupVerifier() = default;
    // The stores config.ini enables and has ready. Throws AppError when they cannot be told.
    virtual QList<StoreKind> ReadyStores() = 0;
    // Empty, or why no verification can start now.
    virtual QString CannotStart() const = 0;
    // The rows a stopped verification of this scope has checked, when the next goes on.
    virtual std::optional<qint64> ResumableRows(const VerifyRequest& request) = 0;
    // One verification, to its end; onProgress on the calling job.
    virtual VerifyOutcome Run(const VerifyRequest& request,
                              const std::function<void(const VerifyProgress&)>& onProgress) = 0;
    // Any thread: the verification under way is asked to stop.
    virtual void RequestStop() = 0;
    // Any thread: the dialog goes away; Run returns soon after.
    virtual void Leave() = 0;
    virtual RequeueResult Requeue(const QList<VerifyAccountSet>& accountSets, const QList<ProblemRow>& rows) = 0;
    // The service enters the outcome in every window's transfer list itself.
    virtual bool EntersOutcome() const = 0;
    // The report is shown in the dialog (ReportLines) rather than opened as a file.
    virtual bool ShowsReportInDialog() const = 0;
    // The rows of the last verification's report; throws AppError when they cannot be read.
    virtual QStringList ReportLines() = 0;
};

// The desktop form: this process's pool, config.ini and reports folder.
class InProcessVerifier final : public BackupVerifier {
public:
    explicit InProcessVerifier(UiServices& services) : services_(services) {}
    QList<StoreKind> ReadyStores() override;
    QString CannotStart() const override;
    std::optional<qint64> ResumableRows(const VerifyRequest& request) override;
    VerifyOutcome Run(const VerifyRequest& request,
                      const std::function<void(const VerifyProgress&)>& onProgress) override;
    void RequestStop() override;
    void Leave() override { RequestStop(); }
    RequeueResult Requeue(const QList<VerifyAccountSet>& accountSets, const QList<ProblemRow>& rows) override;
    bool EntersOutcome() const override { return false; }
    bool ShowsReportInDialog() const override { return false; }
    QStringList ReportLines() override { return {}; }

private:
    UiServices& services_;
    std::mutex mutex_;
    ServiceSettings settings_;
    std::shared_ptr<VerifyRun> run_;
    bool stopAsked_ = false;
};
