#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "transfer/StoreDriver.h"
#include "transfer/StoreRun.h"

class TransferService;

// A store driver for the worker and dispatcher tests, standing in for a real store: it
// records every call and answers as the test's behaviour says (done, a failure of the run
// of a given kind and text, entries missing, an elapsed text, an error, or blocking until
// the stop reaches it or the test lets it go). Runs on the worker thread; the test reads
// its records from any thread.
class ScriptedStore final : public StoreDriver {
public:
    struct Call {
        qint64 atMs = 0;  // the service clock when the call began
        StoreMode mode = StoreMode::Transfer;
        QStringList files;
        qint32 rowId = -1;
        QString accountSet;
        QString rowRemoteId;
        bool backup = true;
    };
    // What the run ends with: Done, or the failure of the run as a whole.
    using Behaviour = std::function<EntryResult(ScriptedStore& store, const Call& call)>;

    ScriptedStore(TransferService& service, StoreKind kind);
    ~ScriptedStore() override;

    void SetBehaviour(Behaviour behaviour);
    void Run(StoreRun& run) override;
    void RequestDisconnect() override;

    // Results and behaviours.
    static EntryResult Refused(const QString& text) { return EntryResult::Failure(OutcomeKind::Refused, text); }
    static EntryResult Failure(OutcomeKind kind, const QString& text) { return EntryResult::Failure(kind, text); }
    static Behaviour Returns(const EntryResult& result);
    static Behaviour ReturnsInTurn(const QList<EntryResult>& results);  // the last one repeats
    // Polls the stop check as a progress event would until it reports a stop (or the FTP
    // disconnect request arrives), then returns the result.
    EntryResult WaitUntilStopped(const EntryResult& result);
    // Ignores the stop until Release(); then returns the result.
    EntryResult WaitUntilReleased(const EntryResult& result);
    void Release();
    // From inside a behaviour: that many entries of the run are not on this store; the
    // first entry, the picture itself, among them unless told otherwise (then it came back).
    void MarkMissing(int count, bool lacksPicture = true);

    TransferService& Service() { return service_; }
    StoreKind Kind() const { return kind_; }
    // The run being served, from inside a behaviour (missing entries, new remote id, stop).
    StoreRun& CurrentRun() { return *current_; }
    void SetElapsed(const QString& text) { current_->result.elapsedText = text; }

    int CallCount() const;
    QList<Call> Calls() const;
    int MaxConcurrentRuns() const { return maxRunning_.load(); }
    bool Running() const { return running_.load() > 0; }
    int DisconnectRequests() const { return disconnectRequests_.load(); }

private:
    TransferService& service_;
    StoreKind kind_;
    StoreRun* current_ = nullptr;  // the worker thread's, while a behaviour runs
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    Behaviour behaviour_;
    QList<Call> calls_;
    std::atomic<int> running_{0};
    std::atomic<int> maxRunning_{0};
    std::atomic<int> disconnectRequests_{0};
};
