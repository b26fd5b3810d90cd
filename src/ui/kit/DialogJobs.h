#pragma once

#include <QString>
#include <functional>
#include <memory>

class GuiHandOver;
class BackupVerifier;
class PictureRestorer;
class RowResets;
class StorageAccess;
class UiSink;

// What a configuration dialog needs for its background steps, given by its opener (the main
// window): the hand-over that is closed at exit, a way to start a job that the opener
// joins when it is destroyed (after closing the hand-over, so a job never waits for a
// window that is gone), whether the transfer service runs, where the store caption and
// progress of a verification go, and whether a worker that was asked to stop has not ended
// yet (it still writes rows, parts and settings: no verification or reset runs beside it).
//
// A job copies what it needs before it starts and reaches its dialog only inside a
// hand-over, through a guarded pointer: a dialog closed in the meantime gets nothing.
struct DialogJobs {
    GuiHandOver& handOver;
    std::function<void(std::function<void()>)> start;
    std::function<bool()> serviceRunning;
    UiSink& sink;
    std::function<bool()> workerStillEnding = {};
    // Who lists the account sets and resets rows; empty: this process (InProcessResets).
    std::shared_ptr<RowResets> resets = {};
    // Who verifies the backups, one per verification dialog; empty: this process (InProcessVerifier).
    std::function<std::shared_ptr<BackupVerifier>()> verifier = {};
    // Who searches and restores pictures, one per restore dialog; empty: this process (InProcessRestorer).
    std::function<std::shared_ptr<PictureRestorer>()> restorer = {};
    // Who reads, saves and verifies the storage settings; empty: this process (InProcessStorage).
    std::shared_ptr<StorageAccess> storage = {};

    bool WorkerStillEnding() const { return workerStillEnding && workerStillEnding(); }
    static inline const QString kWorkerStillEndingText = QStringLiteral("传输线程尚未结束，请稍候再试！");
};
