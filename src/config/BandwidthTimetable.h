#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What applies to the transfers for a while: a limit per direction in KiB/s (0 = none), or
// a pause in which nothing moves.
struct BandwidthLimit {
    int upKiB = 0;
    int downKiB = 0;
    bool paused = false;

    bool Unlimited() const { return !paused && upKiB == 0 && downKiB == 0; }
    bool operator==(const BandwidthLimit&) const = default;

    // "上传 512 KiB/s", "上传 512 KiB/s，下载 2048 KiB/s", "不限速", "暂停传输".
    QString Text() const;
};

// The limit in force at a moment and the moment it changes (invalid: never).
struct BandwidthNow {
    BandwidthLimit limit;
    QDateTime until;
};

// The bandwidth timetable of config.ini [Transfer_Cfg] T_bandwidth_limit: change points
// separated by blanks, each "HH:MM,value" (every day) or "Ddd-HH:MM,value" (one weekday,
// Mon … Sun). The value is KiB/s for uploads ("512"), "UP:DOWN" for both directions
// ("512:2048", either side may be "off"), "off" for no limit, "pause" for no transfers. A
// point holds until the next one of the week; before the first point of the week the last
// one still holds (the week wraps). An empty text is no limit at all.
//
//   08:00,512 12:00,off 13:00,512 18:00,off     business hours on every day
//   Mon-08:00,512 Fri-18:00,off                 from Monday morning to Friday evening
class BandwidthTimetable {
public:
    // The timetable of the text, or nullopt with *error naming the first bad token.
    static std::optional<BandwidthTimetable> Parse(const QString& text, QString* error);

    bool Empty() const { return points_.isEmpty(); }
    // What applies at the local time, and until when.
    BandwidthNow At(const QDateTime& local) const;
    // The week in plain words, one line per run of days alike:
    // "周一至周日 00:00–08:00 不限速；08:00–12:00 上传 512 KiB/s；…".
    QString WeekPreview() const;

    // "限速 512 KiB/s，至 12:00", "限速：暂停传输，至 12:00", "不限速，至 周一 08:00";
    // empty when the timetable is empty.
    QString StatusAt(const QDateTime& local) const;

private:
    static constexpr int kMinutesPerDay = 24 * 60;
    static constexpr int kMinutesPerWeek = 7 * kMinutesPerDay;

    struct Point {
        int minuteOfWeek;  // 0 = Monday 00:00
        BandwidthLimit limit;
    };

    // Index of the point in force at the minute of the week.
    qsizetype InForce(int minuteOfWeek) const;
    QString DayPreview(int day) const;

    QList<Point> points_;  // sorted by minute, one per minute
};
