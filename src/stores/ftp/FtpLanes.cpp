#include "stores/ftp/FtpLanes.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "config/SetupSettings.h"
#include "stores/ftp/FtpStore.h"
#include "transfer/Clock.h"
#include "transfer/StatusTexts.h"
#include "transfer/StoreRun.h"
#include "transfer/UiSink.h"

namespace {

// What a lane says to the panel: the row's begin and end are the whole store's.
class LaneSink final : public UiSink {
public:
    explicit LaneSink(UiSink& sink) : sink_(sink) {}

    void AddListEntry(const ListEntry& entry) override { sink_.AddListEntry(entry); }
    void SetStoreCaption(const QString& caption) override { sink_.SetStoreCaption(caption); }
    void ProgressPanel(int operation, int fileCount) override {
        if (operation != ProgressOp::kBegin && operation != ProgressOp::kEnd) sink_.ProgressPanel(operation, fileCount);
    }
    void ShowPartProgress(const PartProgressView& view) override { sink_.ShowPartProgress(view); }
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override {
        sink_.SetStatusPanels(accountPanel, statusPanel);
    }
    void SetStatusPanel(const QString& statusPanel) override { sink_.SetStatusPanel(statusPanel); }
    void SetServiceSwitch(const QString& caption, int imageIndex) override {
        sink_.SetServiceSwitch(caption, imageIndex);
    }
    void ShowWait(const QString& text) override { sink_.ShowWait(text); }
    void HideWait() override { sink_.HideWait(); }
    void ShowInfo(const QString& text) override { sink_.ShowInfo(text); }
    void ShowTrayNotice(const QString& title, const QString& text) override { sink_.ShowTrayNotice(title, text); }
    void SetGivenUpPanel(const QString& text, const QString& hint) override { sink_.SetGivenUpPanel(text, hint); }

private:
    UiSink& sink_;
};

// One lane's share of the row: its files with their item numbers, and its run.
struct LaneShare {
    QStringList files;
    QList<int> numbers;
    std::unique_ptr<StoreRun> run;
};

std::unique_ptr<StoreRun> LaneRun(const StoreRun& row, UiSink& sink, const LaneShare& share) {
    auto run = std::make_unique<StoreRun>(row.settings, row.setup, sink, row.clock);
    run->mode = row.mode;
    run->backup = row.backup;
    run->fileList = share.files;
    run->entryNumbers = share.numbers;
    run->bakPath = row.bakPath;
    run->restorePath = row.restorePath;
    run->rowId = row.rowId;
    run->rowRemoteId = row.rowRemoteId;
    run->programFolder = row.programFolder;
    run->customerName = row.customerName;
    run->stopAsked = row.stopAsked;
    run->writeErrorLog = row.writeErrorLog;
    run->budget = row.budget;  // every lane draws from the one budget of the process
    run->partFolderSuffix = row.partFolderSuffix;
    return run;
}

}  // namespace

// A lane the server turned away before it sent anything: its login was refused for the number
// of connections, not for anything about the files.
bool FtpLanes::TurnedAway(int lane, const StoreResult& result) const {
    return result.entries.isEmpty() && result.runFailure && lanes_[lane]->TurnedAway();
}

FtpLanes::FtpLanes() {
    for (int lane = 0; lane < kMaxLanes; ++lane) lanes_[lane] = std::make_unique<FtpStore>(lane);
}

FtpLanes::~FtpLanes() = default;

void FtpLanes::Run(StoreRun& run) {
    const int lanes = LanesFor(run);
    if (lanes <= 1) {
        lanes_[0]->Run(run);
        return;
    }
    RunTogether(run, lanes);
}

int FtpLanes::LanesFor(StoreRun& run) {
    if (run.mode != StoreMode::kTransfer || !run.backup || run.StopAsked()) return 1;
    if (limitUntilMs_ != 0 && run.clock.MonotonicMs() >= limitUntilMs_) {
        laneLimit_ = kMaxLanes;
        limitUntilMs_ = 0;
    }
    return int(qMin<qsizetype>(qMin(run.setup.parallelFiles, laneLimit_), run.fileList.size()));
}

void FtpLanes::RunTogether(StoreRun& run, int lanes) {
    const qint64 startMs = run.clock.MonotonicMs();
    LaneSink sink(run.sink);
    std::vector<LaneShare> shares(lanes);
    for (int i = 0; i < run.fileList.size(); ++i) {
        shares[i % lanes].files.append(run.fileList.at(i));
        shares[i % lanes].numbers.append(i + 1);
    }
    run.sink.ProgressPanel(ProgressOp::kBegin, int(run.fileList.size()));
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane) {
        shares[lane].run = LaneRun(run, sink, shares[lane]);
        threads.emplace_back([this, lane, &shares] { lanes_[lane]->Run(*shares[lane].run); });
    }
    for (std::thread& thread : threads) thread.join();
    // The files of lanes the server turned away go once more on the first lane that logged in.
    LaneShare again;
    int loggedIn = 0;
    int firstLoggedIn = -1;
    for (int lane = 0; lane < lanes; ++lane) {
        if (TurnedAway(lane, shares[lane].run->result)) {
            again.files += shares[lane].files;
            again.numbers += shares[lane].numbers;
        } else {
            ++loggedIn;
            if (firstLoggedIn < 0) firstLoggedIn = lane;
        }
    }
    if (loggedIn < lanes) NoteLanesThatLoggedIn(loggedIn, run.clock.MonotonicMs());
    std::unique_ptr<StoreRun> againRun;
    if (!again.files.isEmpty() && firstLoggedIn >= 0) {
        againRun = LaneRun(run, sink, again);
        lanes_[firstLoggedIn]->Run(*againRun);
    }
    // The row's result in file-list order.
    run.result = StoreResult();
    QList<std::pair<int, EntryResult>> entries;
    for (int lane = 0; lane < lanes; ++lane) {
        const StoreResult& result = shares[lane].run->result;
        if (againRun && TurnedAway(lane, result)) continue;
        for (qsizetype i = 0; i < result.entries.size(); ++i)
            entries.append({shares[lane].numbers.at(i), result.entries.at(i)});
        if (result.runFailure && !run.result.runFailure) run.result.runFailure = result.runFailure;
    }
    if (againRun) {
        const StoreResult& result = againRun->result;
        for (qsizetype i = 0; i < result.entries.size(); ++i)
            entries.append({again.numbers.at(i), result.entries.at(i)});
        if (result.runFailure && !run.result.runFailure) run.result.runFailure = result.runFailure;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, entry] : entries) run.result.entries.append(entry);
    run.result.elapsedText = StatusTexts::ElapsedText(run.clock.MonotonicMs() - startMs);
    run.sink.ProgressPanel(ProgressOp::kEnd, 0);
}

// The next rows use the first lanes only; a lane past them that did log in lets its
// connection go, so that the server has room for those.
void FtpLanes::NoteLanesThatLoggedIn(int loggedIn, qint64 nowMs) {
    laneLimit_ = qMax(1, loggedIn);
    limitUntilMs_ = nowMs + kFewerLanesMs;
    for (int lane = laneLimit_; lane < kMaxLanes; ++lane) lanes_[lane]->EndSession();
}

void FtpLanes::RequestDisconnect() {
    for (const std::unique_ptr<FtpStore>& lane : lanes_) lane->RequestDisconnect();
}

void FtpLanes::EndIdleSession(qint64 nowMs) {
    for (const std::unique_ptr<FtpStore>& lane : lanes_) lane->EndIdleSession(nowMs);
}

void FtpLanes::EndSession() {
    for (const std::unique_ptr<FtpStore>& lane : lanes_) lane->EndSession();
}
