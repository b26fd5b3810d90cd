/*
 * Plays a store for the transfer service: Run() records the call, then lets the test's behaviour
 * decide the result, which may block until a stop or a release. mutex_ guards the behaviour, the
 * call list and the release flag, while the counters are atomic so that tests can poll them during
 * a run.
 */
#include "support/ScriptedStore.h"

#include <chrono>
#include <thread>

#include "service/TransferService.h"
#include "transfer/Clock.h"
#include "transfer/StoreRun.h"

ScriptedStore::ScriptedStore(TransferService& service, StoreKind kind) : service_(service), kind_(kind) {}

ScriptedStore::~ScriptedStore() = default;

void ScriptedStore::SetBehaviour(Behaviour behaviour) {
    std::lock_guard lock(mutex_);
    behaviour_ = std::move(behaviour);
}

void ScriptedStore::Run(StoreRun& run) {
    const int now = running_.fetch_add(1) + 1;
    int seen = maxRunning_.load();
    // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends once
    // seen is no lower than now.
    while (now > seen && !maxRunning_.compare_exchange_weak(seen, now)) {
    }
    Call call;
    call.atMs = run.clock.MonotonicMs();
    call.mode = run.mode;
    call.files = run.fileList;
    call.rowId = run.rowId;
    call.rowRemoteId = run.rowRemoteId;
    call.backup = run.backup;
    call.accountSet = service_.ShownRow().accountSet;
    Behaviour behaviour;
    {
        std::lock_guard lock(mutex_);
        calls_.append(call);
        // Copied out so that it runs without mutex_, which WaitUntilReleased() and the test's
        // getters need meanwhile.
        behaviour = behaviour_;
    }
    // A destructor does this so that a behaviour that throws also clears current_ and lowers the
    // count.
    struct Leave {
        std::atomic<int>& running;
        StoreRun*& current;
        ~Leave() {
            current = nullptr;
            running.fetch_sub(1);
        }
    } leave{running_, current_};
    current_ = &run;
    const EntryResult result = behaviour ? behaviour(*this, call) : EntryResult::Done();
    if (result.Failed()) run.result.runFailure = result;
}

void ScriptedStore::RequestDisconnect() { disconnectRequests_.fetch_add(1); }

ScriptedStore::Behaviour ScriptedStore::Returns(const EntryResult& result) {
    return [result](ScriptedStore&, const Call&) { return result; };
}

ScriptedStore::Behaviour ScriptedStore::ReturnsInTurn(const QList<EntryResult>& results) {
    // Shared, because Run() copies the behaviour each time and the position must carry over.
    auto next = std::make_shared<int>(0);
    return [results, next](ScriptedStore&, const Call&) {
        // Two results are served as 0, 1, 1, and so on.
        const int i = qMin(*next, static_cast<int>(results.size()) - 1);
        ++*next;
        return results.value(i);
    };
}

void ScriptedStore::MarkMissing(int count, bool lacksPicture) {
    if (!lacksPicture) current_->result.entries.append(EntryResult::Done());
    for (int i = 0; i < count; ++i) current_->result.entries.append(EntryResult::NotOnStore());
}

EntryResult ScriptedStore::WaitUntilStopped(const EntryResult& result) {
    const int source = kind_ == StoreKind::Dingtalk ? 3 : 1;
    // Only requests made after this point end the wait.
    const int requestsBefore = disconnectRequests_.load();
    while (!service_.StopCheck(source) && disconnectRequests_.load() == requestsBefore) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return result;
}

EntryResult ScriptedStore::WaitUntilReleased(const EntryResult& result) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return release_; });
    return result;
}

void ScriptedStore::Release() {
    {
        std::lock_guard lock(mutex_);
        // Stays set, so later waits return at once.
        release_ = true;
    }
    released_.notify_all();
}

int ScriptedStore::CallCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(calls_.size());
}

QList<ScriptedStore::Call> ScriptedStore::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}
