#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>
#include <mutex>

class LogWriter;

// What the notices remember across restarts, in one small file beside the program
// (notices-state.json), replaced whole at every change: the last day a summary went out for,
// the oldest pending row of each account set and since when, the last verification told.
struct NoticeStateData {
    struct Oldest {
        qint32 rowId = 0;
        QDateTime since;
    };
    QDate summaryDay;             // the day the last summary was sent on
    QMap<qint32, Oldest> oldest;  // by account-set id
    QDateTime verificationSeen;   // the end of the last verification told (or found at the first start)
};

// The file, used from any thread.
class NoticeState {
public:
    NoticeState(QString path, const LogWriter* log);

    NoticeStateData Get() const;
    // Changes the data and writes the file whole; a file that cannot be written is an error
    // record (the data stays changed in memory).
    void Update(const std::function<void(NoticeStateData&)>& change);

private:
    void Save(const NoticeStateData& data) const;  // mutex_ held

    const QString path_;
    const LogWriter* log_;
    mutable std::mutex mutex_;
    NoticeStateData data_;
};

QString NoticeStatePath(const QString& programFolder);
