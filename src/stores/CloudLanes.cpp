#include "stores/CloudLanes.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "config/SetupSettings.h"
#include "transfer/Clock.h"
#include "transfer/LaneRun.h"
#include "transfer/LaneSink.h"
#include "transfer/StatusTexts.h"
#include "transfer/StoreRun.h"

namespace {

bool BackupRow(const StoreRun& run) { return run.mode == StoreMode::Transfer && run.backup; }

// A failure met while the server said it had too much to do says nothing about the file.
void MakeUncounted(EntryResult& entry) {
    if (entry.kind == OutcomeKind::Refused || entry.kind == OutcomeKind::Authorization)
        entry.kind = OutcomeKind::Network;
}

void MakeUncounted(StoreResult& result) {
    for (EntryResult& entry : result.entries) MakeUncounted(entry);
    if (result.runFailure) MakeUncounted(*result.runFailure);
}

// An entry the lane did not get done: failed, or never reached.
bool Unfinished(const StoreResult& result, qsizetype index) {
    return index >= result.entries.size() || result.entries.at(index).Failed();
}

void AppendIds(QStringList& ids, const StoreResult& result) {
    if (!result.newRemoteId) return;
    for (const QString& id : result.newRemoteId->split(u',', Qt::SkipEmptyParts)) ids.append(id);
}

}  // namespace

// One lane's share of the row: its files with their item numbers, its settings and its run.
struct CloudLanes::Share {
    QStringList files;
    QList<int> numbers;
    std::unique_ptr<ServiceSettings> settings;
    std::unique_ptr<StoreRun> run;
    bool busy = false;   // the server said it had too much to do
    bool again = false;  // its unfinished files went once more on another lane

    void Start(const StoreRun& row, SharedToken& token, UiSink& sink) {
        settings = std::make_unique<ServiceSettings>();
        token.StartLane(*settings);
        run = LaneRun(row, *settings, sink, files, numbers);
    }
};

CloudLanes::CloudLanes(const MakeLane& makeLane, SharedToken::CopySection copySection, SharedToken::TokenOf tokenOf)
    : token_(std::move(copySection), std::move(tokenOf)) {
    for (int lane = 0; lane < kMaxLanes; ++lane) lanes_[lane] = makeLane(lane, &token_);
}

CloudLanes::~CloudLanes() = default;

void CloudLanes::Run(StoreRun& run) {
    const int lanes = LanesFor(run);
    if (lanes <= 1) {
        RunAlone(run);
        return;
    }
    RunTogether(run, lanes);
}

int CloudLanes::LanesFor(StoreRun& run) {
    if (!BackupRow(run) || run.StopAsked()) return 1;
    if (limitUntilMs_ != 0 && run.clock.MonotonicMs() >= limitUntilMs_) {
        laneLimit_ = kMaxLanes;
        limitUntilMs_ = 0;
    }
    return int(qMin<qsizetype>(qMin(run.setup.parallelFiles, laneLimit_), run.fileList.size()));
}

// On one connection there is no fewer to go to: the row waits for the next tick, uncounted.
void CloudLanes::RunAlone(StoreRun& run) {
    lanes_[0]->Run(run);
    if (!BackupRow(run) || lanes_[0]->BusyAnswersOfRun() == 0) return;
    NoteLanesThatMetNoBusyAnswer(0, run.clock.MonotonicMs());
    MakeUncounted(run.result);
}

void CloudLanes::RunTogether(StoreRun& run, int lanes) {
    const qint64 startMs = run.clock.MonotonicMs();
    LaneSink sink(run.sink);
    token_.Open(run.settings);
    std::vector<Share> shares = Split(run, lanes, sink);
    run.sink.ProgressPanel(ProgressOp::Begin, int(run.fileList.size()));
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane)
        threads.emplace_back([this, lane, &shares] { lanes_[lane]->Run(*shares[lane].run); });
    for (std::thread& thread : threads) thread.join();
    const Share again = AgainOnACalmLane(run, shares, sink);
    token_.Close();
    run.result = RowResult(shares, again);
    run.result.elapsedText = StatusTexts::ElapsedText(run.clock.MonotonicMs() - startMs);
    run.sink.ProgressPanel(ProgressOp::End, 0);
}

// Each lane a run of neighbouring files, with their item numbers in the row.
std::vector<CloudLanes::Share> CloudLanes::Split(const StoreRun& run, int lanes, UiSink& sink) {
    std::vector<Share> shares(lanes);
    const qsizetype files = run.fileList.size();
    for (int lane = 0; lane < lanes; ++lane) {
        for (qsizetype i = files * lane / lanes; i < files * (lane + 1) / lanes; ++i) {
            shares[lane].files.append(run.fileList.at(i));
            shares[lane].numbers.append(int(i) + 1);
        }
        shares[lane].Start(run, token_, sink);
    }
    return shares;
}

// What the busy lanes did not get done goes once more on the first lane that was not (the
// first lane when none), after the others: one connection more is what the server refused.
CloudLanes::Share CloudLanes::AgainOnACalmLane(const StoreRun& run, std::vector<Share>& shares, UiSink& sink) {
    int calm = 0;
    int firstCalm = -1;
    for (int lane = 0; lane < int(shares.size()); ++lane) {
        shares[lane].busy = lanes_[lane]->BusyAnswersOfRun() > 0;
        if (shares[lane].busy) continue;
        ++calm;
        if (firstCalm < 0) firstCalm = lane;
    }
    if (calm < int(shares.size())) NoteLanesThatMetNoBusyAnswer(calm, run.clock.MonotonicMs());
    Share again;
    if (run.StopAsked()) return again;
    for (Share& share : shares) {
        if (!share.busy) continue;
        share.again = true;
        for (qsizetype i = 0; i < share.files.size(); ++i) {
            if (!Unfinished(share.run->result, i)) continue;
            again.files.append(share.files.at(i));
            again.numbers.append(share.numbers.at(i));
        }
    }
    if (again.files.isEmpty()) return again;
    const int lane = qMax(0, firstCalm);
    again.Start(run, token_, sink);
    lanes_[lane]->Run(*again.run);
    again.busy = lanes_[lane]->BusyAnswersOfRun() > 0;
    return again;
}

// The row's result in file-list order: a busy lane's unfinished files as they went again, a
// failure met with a busy answer uncounted, the remote ids lane by lane.
StoreResult CloudLanes::RowResult(const std::vector<Share>& shares, const Share& again) {
    StoreResult row;
    QList<std::pair<int, EntryResult>> entries;
    QStringList ids;
    bool anyIds = false;
    const auto take = [&](const Share& share) {
        StoreResult result = share.run->result;
        if (share.busy) MakeUncounted(result);
        for (qsizetype i = 0; i < result.entries.size(); ++i) {
            if (share.again && Unfinished(result, i)) continue;
            entries.append({share.numbers.at(i), result.entries.at(i)});
        }
        if (result.runFailure && !share.again && !row.runFailure) row.runFailure = result.runFailure;
        anyIds = anyIds || result.newRemoteId.has_value();
        AppendIds(ids, result);
    };
    for (const Share& share : shares) take(share);
    if (again.run) take(again);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, entry] : entries) row.entries.append(entry);
    if (anyIds) row.newRemoteId = ids.join(u',');
    return row;
}

// The next rows use the first lanes only.
void CloudLanes::NoteLanesThatMetNoBusyAnswer(int calm, qint64 nowMs) {
    laneLimit_ = qMax(1, calm);
    limitUntilMs_ = nowMs + kFewerLanesMs;
}

void CloudLanes::RequestDisconnect() {
    for (const std::unique_ptr<LaneStore>& lane : lanes_) lane->RequestDisconnect();
}

void CloudLanes::EndIdleSession(qint64 nowMs) {
    for (const std::unique_ptr<LaneStore>& lane : lanes_) lane->EndIdleSession(nowMs);
}

void CloudLanes::EndSession() {
    for (const std::unique_ptr<LaneStore>& lane : lanes_) lane->EndSession();
}
