#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>

#include "notice/DailySummaryText.h"
#include "notice/NoticeMessage.h"

class Clock;
class NoticeDelivery;

// One row the service has given up for good, as a notice names it.
struct GivenUpRowNotice {
    QString accountSet;
    QString customName;
    QString fileName;
    QString why;
};

// Turns what happens to the program into notices: rows given up (gathered for a minute after
// the first, so that a burst goes as one message; at most one message per ten minutes per
// channel, summed, naming up to twenty rows), a store failing without a success
// for outageMinutes and its recovery (also the work folder and an account set's database), the
// program's start and stop, a verification's problems, an upgrade, the daily summary. Any thread; it never
// waits for a channel (the delivery queues).
class NoticeEvents {
public:
    static constexpr qint64 kGivenUpGapMs = 10 * 60 * 1000;
    static constexpr qint64 kGatherMs = 60 * 1000;
    static constexpr int kNamedRows = 20;

    NoticeEvents(NoticeDelivery& delivery, Clock& clock, std::function<NoticeIdentity()> identity, int outageMinutes);

    void RowGivenUp(const GivenUpRowNotice& row);
    // One run of a store over a row: failed with the reason, or (empty reason) succeeded.
    // backup: the direction, for the words of the outage ("无法上传" / "无法下载").
    void StoreFailed(const QString& storeName, bool backup, const QString& reason);
    void StoreSucceeded(const QString& storeName);
    // The backup or restore folder (folderWord "备份文件夹" / "恢复文件夹") away, or there again:
    // told like a store's outage, after the same time.
    void FolderAway(const QString& folderWord, const QString& folder);
    void FolderBack(const QString& folderWord);
    // An account set's database that the worker's pick cannot read, or can read again: told
    // like a store's outage, after the same time.
    void DatabaseAway(const QString& accountSet, const QString& reason);
    void DatabaseBack(const QString& accountSet);
    // A verification ended: one that found a copy missing or different is told, with its
    // headline and the report's name.
    void VerificationEnded(const VerificationNote& verification);
    // An upgrader's download ended: failure empty, it passed its check and starts when the
    // program exits; else why it was refused or could not be had.
    void UpdateEnded(const QString& failure);
    // The summary of the day before (late: sent after the program was off at its time).
    void DailySummary(const SummaryFigures& figures, const QDate& day, bool late);
    // Sends what is due by time alone: rows held back past the gap, an outage past its time.
    void Poll();

    // uncleanEnd: the run before did not end through ProgramStopped (a crash, a power cut, a
    // kill): the start says so ("上次未正常退出") as a problem.
    void ProgramStarted(bool uncleanEnd = false);
    void ProgramStopped();

    // The message of the test buttons and --send-test-notice.
    static NoticeMessage TestMessage(const NoticeIdentity& identity, const QString& time);

private:
    struct HeldRows {
        QStringList named;
        int count = 0;
        qint64 firstHeldMs = 0;
        std::optional<qint64> lastSentMs;
    };
    // The webhook's events of an outage and of its end.
    struct OutageEvents {
        QString away;
        QString back;
    };
    struct Outage {
        qint64 sinceMs = 0;
        QString verb;  // what cannot be done: 上传, 下载, 访问
        QString reason;
        OutageEvents events;
        bool told = false;
    };

    NoticeMessage Message(const QString& event, bool problem, const QString& headline);
    void SendDueRows(qint64 nowMs);     // mutex_ held
    void SendDueOutages(qint64 nowMs);  // mutex_ held
    void Failing(const QString& subject, const QString& verb, const QString& reason, const OutageEvents& events);
    void Working(const QString& subject);
    QString Now();

    NoticeDelivery& delivery_;
    Clock& clock_;
    std::function<NoticeIdentity()> identity_;
    const qint64 outageMs_;
    std::mutex mutex_;
    QMap<QString, HeldRows> held_;   // by channel key
    QMap<QString, Outage> outages_;  // by store name or folder word
};
