#pragma once

#include <memory>

#include "channel/ChannelClient.h"
#include "ui/fileverify/BackupVerifier.h"

// The verification dialog's work, asked of the system's service: the service runs the
// verification on a thread of its own and writes the report in its own folder; this side
// follows the events of the verification it started (by the number the service gave it),
// asks how it stands whenever the window attaches again (a window that was away sees it
// end), and shows the report's rows as the service reads them.
class AttachedVerifier final : public BackupVerifier {
public:
    static constexpr int kAskBoundMs = 30000;
    // Rows made pending in one transaction per account set, which a business application's
    // lock may hold up to the query time-out (60 s).
    static constexpr int kRequeueBoundMs = 90000;

    explicit AttachedVerifier(ChannelClient& client);
    ~AttachedVerifier() override;

    QList<StoreKind> ReadyStores() override;
    QString CannotStart() const override { return {}; }
    std::optional<qint64> ResumableRows(const VerifyRequest& request) override;
    VerifyOutcome Run(const VerifyRequest& request,
                      const std::function<void(const VerifyProgress&)>& onProgress) override;
    void RequestStop() override;
    void Leave() override;
    RequeueResult Requeue(const QList<VerifyAccountSet>& accountSets, const QList<ProblemRow>& rows) override;
    bool EntersOutcome() const override { return true; }
    bool ShowsReportInDialog() const override { return true; }
    QStringList ReportLines() override;

private:
    struct Follow;

    // Asks how the verification stands; false when the service cannot be asked now.
    bool AskState(qint64 job, QString& gone);

    ChannelClient& client_;
    std::shared_ptr<Follow> follow_;
    std::shared_ptr<ChannelClient::JobWatch> watch_;
};
