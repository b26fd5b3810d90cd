#pragma once

#include <memory>

#include "channel/ChannelClient.h"
#include "ui/filerestore/PictureRestorer.h"

// The restore dialog's work, asked of the system's service: the service searches, asks its
// stores and restores into its own folders on a thread of its own and keeps the rows it
// found; this side follows the events of the job it started (by the number the service gave
// it), asks how the job stands whenever the window attaches again, fetches the rows page by
// page and shows the report's rows as the service reads them.
class AttachedRestorer final : public PictureRestorer {
public:
    static constexpr int kAskBoundMs = 30000;

    explicit AttachedRestorer(ChannelClient& client);
    ~AttachedRestorer() override;

    RestorePlaces Places() override;
    QString CannotSearch() const override { return {}; }
    RestoreSearchResult Search(const RestoreQuery& query) override;
    bool AskHoldings(QList<FoundRow>& rows) override;
    RestoreEnd Restore(const QList<FoundRow>& rows, const QList<int>& indexes, std::optional<StoreKind> from,
                       const QString& targetFolder,
                       const std::function<void(const RestoreProgress&)>& onProgress) override;
    void RequestStop() override;
    void Leave() override;
    bool EntersOutcome() const override { return true; }
    bool ShowsReportInDialog() const override { return true; }
    QStringList ReportLines() override;

private:
    struct Follow;

    // Starts the job the request names and waits for its end (its number then in lastJob_);
    // throws AppError when the service refuses it, the job is gone or the dialog has left.
    QJsonObject RunJob(const QString& name, const QJsonObject& fields,
                       const std::function<void(const RestoreProgress&)>& onProgress);
    QList<FoundRow> FetchRows(qint64 list);

    ChannelClient& client_;
    std::shared_ptr<Follow> follow_;
    std::shared_ptr<ChannelClient::JobWatch> watch_;
    qint64 list_ = 0;         // the job of the last search
    qint64 lastRestore_ = 0;  // the job of the last restore
    qint64 lastJob_ = 0;
};
