#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <mutex>

// Values of the transfer shared between the worker, the stop thread, the store drivers
// and the window. Values another thread reads while one writes are atomics; the texts of
// the current row are read by the status display under rowMutex.
struct TransferState {
    // Worker cycle and the stop handshake.
    std::atomic<int> workerStep{0};   // 0 pick the next row, 1 process the picked row
    std::atomic<int> stopRequest{0};  // 0 runs, 1 stop asked, 2 worker ended, -1 verification
    // A stop of the service was asked for (or the worker has already ended).
    bool StopAsked() const {
        const int stop = stopRequest;
        return stop != 0 && stop != -1;
    }
    std::atomic<bool> abortFlag{false};

    // The row being handled (worker thread; the display reads them under rowMutex).
    mutable std::mutex rowMutex;
    QString currentAccountSetName;
    QString currentFileName;
    QString currentCustomName;
    std::atomic<qint32> currentRowId{-1};

    // Handed to the store drivers for one row (or one verification).
    QStringList fileList;
    QString rowRemoteId;  // snd_b_n_fs_id of the row, restore only
    QString newRemoteId;  // Baidu file ids of a backup, joined by ","

    // Worker timing in monotonic seconds (the picks in milliseconds, as their interval is an
    // installation setting), and the activity marks of the status bar.
    QString activityMarks;
    qint64 lastPickMs = 0;
    qint64 pickCheckMs = 0;
    qint64 clockStartSecond = 0;
    qint64 markUpdateSecond = 0;
    qint64 accountSetsReadSecond = 0;  // when the account-set list was last read
    // The backup or restore folder was found away and its error record written (worker thread).
    bool workFolderAway = false;
};
