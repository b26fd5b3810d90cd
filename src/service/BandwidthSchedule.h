#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <mutex>

#include "base/BandwidthBudget.h"
#include "config/BandwidthTimetable.h"

// The bandwidth timetable in force and the budget it sets: the service reads the setting at
// its start, at every tick of the 60-second clock and when the storage dialog saves; the
// budget asks it for the limits of the local time while transfers run. A setting that does
// not parse leaves the last good timetable in force and is recorded once.
// Any thread may call it.
class BandwidthSchedule {
public:
    using WallTime = std::function<QDateTime()>;
    using ErrorRecord = std::function<void(const QString& code, const QString& message)>;

    explicit BandwidthSchedule(WallTime now);
    ~BandwidthSchedule();
    BandwidthSchedule(const BandwidthSchedule&) = delete;
    BandwidthSchedule& operator=(const BandwidthSchedule&) = delete;

    // The budget that follows this timetable from now on (null: none). It must outlive the
    // schedule or be detached first.
    void Attach(BandwidthBudget* budget);

    // The timetable of programFolder's config.ini; see Use.
    QString Reload(const QString& programFolder, const ErrorRecord& record);
    // The timetable of the text from now on. A text that does not parse keeps the last good
    // one; returns why (empty for a good text) and records it the first time it is seen.
    QString Use(const QString& text, const ErrorRecord& record);

    BandwidthNow Now() const;
    bool Paused() const { return Now().limit.paused; }
    // "限速 512 KiB/s，至 12:00" and the like; empty without a timetable.
    QString StatusText() const;
    // The limits of the budget now, in bytes per second.
    BandwidthBudget::Limits Limits() const;

private:
    WallTime now_;
    mutable std::mutex mutex_;
    BandwidthTimetable table_;
    QString text_;     // the text of table_
    QString badText_;  // the last text refused, recorded once
    BandwidthBudget* budget_ = nullptr;
};
