/*
 * Turns the timetable text into change points sorted by minute of the week, then answers which
 * limit holds at a local time and when it changes. Parse expands each token into one point per day
 * it covers. InForce finds the governing point by binary search, and the status and preview texts
 * are built on it. InForce and DayPreview need at least one point, so the public methods return
 * early for an empty table.
 */
#include "config/BandwidthTimetable.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

// Both lists start with Monday, so one index serves the parsed day, the point's day and Qt's
// dayOfWeek() minus 1.
const QStringList kDayNames = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                               QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                               QStringLiteral("Sun")};
const QStringList kDayWords = {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                               QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                               QStringLiteral("周日")};

// A limit far beyond any line, so that KiB/s times 1024 never overflows.
constexpr int kLargestKiB = 10'000'000;

QString Bad(const QString& token, const QString& why) {
    return QStringLiteral("限速时间表中的“%1”无效：%2！").arg(token, why);
}

// "512" or "off" for one direction; -1 when it is neither.
int ParseRate(const QString& text) {
    // 0 means no limit in BandwidthLimit, so "off" maps to it, while a typed "0" is rejected by
    // the range check below.
    if (text.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0) return 0;
    // Eight digits always fit an int, so toInt cannot overflow; 99999999 passes here and fails the
    // range check.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,8}$"));
    if (!digits.match(text).hasMatch()) return -1;
    const int value = text.toInt();
    return value >= 1 && value <= kLargestKiB ? value : -1;
}

std::optional<BandwidthLimit> ParseValue(const QString& text) {
    if (text.compare(QStringLiteral("pause"), Qt::CaseInsensitive) == 0) return BandwidthLimit{0, 0, true};
    // "512" limits uploads only, "off:2048" gives 0 up and 2048 down, and ":2048" fails because an
    // empty side is no rate. "pause" is accepted only as the whole value.
    const QStringList sides = text.split(u':');
    if (sides.size() > 2) return std::nullopt;
    const int up = ParseRate(sides[0]);
    const int down = sides.size() == 2 ? ParseRate(sides[1]) : 0;
    if (up < 0 || down < 0) return std::nullopt;
    return BandwidthLimit{up, down, false};
}

QString Clock(int minuteOfDay) {
    return QStringLiteral("%1:%2").arg(minuteOfDay / 60, 2, 10, QChar(u'0')).arg(minuteOfDay % 60, 2, 10, QChar(u'0'));
}

// Seconds are dropped: Tuesday 08:30:45 gives 1 * 1440 + 510 = 1950.
int MinuteOfWeek(const QDateTime& local) {
    const QTime time = local.time();
    return (local.date().dayOfWeek() - 1) * 24 * 60 + time.hour() * 60 + time.minute();
}

}  // namespace

QString BandwidthLimit::Text() const {
    if (paused) return QStringLiteral("暂停传输");
    QStringList parts;
    if (upKiB > 0) parts << QStringLiteral("上传 %1 KiB/s").arg(upKiB);
    if (downKiB > 0) parts << QStringLiteral("下载 %1 KiB/s").arg(downKiB);
    return parts.isEmpty() ? QStringLiteral("不限速") : parts.join(QStringLiteral("，"));
}

std::optional<BandwidthTimetable> BandwidthTimetable::Parse(const QString& text, QString* error) {
    // Hours and minutes need two digits each, so "8:00,512" does not match. The day part takes any
    // three letters, which lets an unknown day get its own message further down.
    static const QRegularExpression shape(QStringLiteral("^(?:([A-Za-z]{3})-)?([0-9]{2}):([0-9]{2}),(.+)$"));
    BandwidthTimetable table;
    QList<QString> tokenAt;  // the token that set each point, for the error of a second one
    const QStringList tokens = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        const QRegularExpressionMatch match = shape.match(token);
        if (!match.hasMatch()) {
            *error = Bad(token, QStringLiteral("应为“HH:MM,值”或“星期-HH:MM,值”，如“08:00,512”或“Mon-08:00,512”"));
            return std::nullopt;
        }
        QList<int> days = {0, 1, 2, 3, 4, 5, 6};
        if (!match.captured(1).isEmpty()) {
            const auto found = std::find_if(kDayNames.begin(), kDayNames.end(), [&](const QString& name) {
                return name.compare(match.captured(1), Qt::CaseInsensitive) == 0;
            });
            if (found == kDayNames.end()) {
                *error = Bad(token, QStringLiteral("星期应为 Mon、Tue、Wed、Thu、Fri、Sat 或 Sun"));
                return std::nullopt;
            }
            days = {int(found - kDayNames.begin())};
        }
        const int hour = match.captured(2).toInt();
        const int minute = match.captured(3).toInt();
        if (hour > 23 || minute > 59) {
            *error = Bad(token, QStringLiteral("时间应在 00:00 至 23:59 之间"));
            return std::nullopt;
        }
        const std::optional<BandwidthLimit> limit = ParseValue(match.captured(4));
        if (!limit) {
            *error = Bad(token, QStringLiteral("值应为 KiB/s 的正整数（上传）、“上传:下载”、off 或 pause"));
            return std::nullopt;
        }
        // A token without a day sets seven points, one per weekday: "08:00" lands on 480, 1920 and
        // so on. A weekday token for the same time therefore clashes with it and is refused as a
        // duplicate, whichever comes first; it does not override that day.
        for (int day : days) {
            const int at = day * kMinutesPerDay + hour * 60 + minute;
            const auto place = std::lower_bound(table.points_.begin(), table.points_.end(), at,
                                                [](const Point& point, int m) { return point.minuteOfWeek < m; });
            const qsizetype index = place - table.points_.begin();
            if (place != table.points_.end() && place->minuteOfWeek == at) {
                *error = Bad(token, QStringLiteral("与“%1”的时间重复").arg(tokenAt[index]));
                return std::nullopt;
            }
            // Inserting at the lower bound keeps the points sorted for the binary searches.
            // tokenAt must be given the same index, or the duplicate message would name the wrong
            // token.
            table.points_.insert(index, Point{at, *limit});
            tokenAt.insert(index, token);
        }
    }
    error->clear();
    return table;
}

qsizetype BandwidthTimetable::InForce(int minuteOfWeek) const {
    // The search finds the first point strictly later, so a point already holds at its own minute.
    // With points at 480 and 1080, minute 480 gives index 0, and minute 479 wraps to index 1.
    const auto after = std::upper_bound(points_.begin(), points_.end(), minuteOfWeek,
                                        [](int m, const Point& point) { return m < point.minuteOfWeek; });
    // Before the week's first point the week's last one still holds.
    return after == points_.begin() ? points_.size() - 1 : (after - points_.begin()) - 1;
}

BandwidthNow BandwidthTimetable::At(const QDateTime& local) const {
    if (points_.isEmpty()) return {};
    const int now = MinuteOfWeek(local);
    const qsizetype current = InForce(now);
    const BandwidthLimit limit = points_[current].limit;
    // The next point that changes something, going round the week once.
    for (qsizetype step = 1; step <= points_.size(); ++step) {
        const Point& next = points_[(current + step) % points_.size()];
        // Points that repeat the current limit are passed over, so the reported moment is a real
        // change. The last step comes back to the current point itself; if nothing differed by
        // then, the limit never changes and the time stays invalid.
        if (next.limit == limit) continue;
        int ahead = next.minuteOfWeek - now;
        // A point at or before now is next week's. On Sunday 23:00 (10020), Monday 08:00 (480)
        // gives -9540, plus 10080 is 540 minutes, nine hours ahead.
        if (ahead <= 0) ahead += kMinutesPerWeek;
        // Counting from the whole minute makes the change fall on one too: 105 minutes after
        // 10:15:40 is reported as 12:00:00, not 12:00:40.
        const QDateTime startOfMinute(local.date(), QTime(local.time().hour(), local.time().minute()));
        return {limit, startOfMinute.addSecs(qint64(ahead) * 60)};
    }
    return {limit, {}};
}

QString BandwidthTimetable::DayPreview(int day) const {
    QStringList spans;
    const int dayStart = day * kMinutesPerDay;
    // The day opens with whatever holds at its midnight, which may come from a point on an earlier
    // day or, by the wrap, from the end of the week.
    BandwidthLimit limit = points_[InForce(dayStart)].limit;
    int spanStart = 0;
    for (const Point& point : points_) {
        const int minute = point.minuteOfWeek - dayStart;
        // A point at minute 0 is already covered by the opening limit, and a point that repeats
        // the limit would only split a span in two.
        if (minute <= 0 || minute >= kMinutesPerDay || point.limit == limit) continue;
        spans << QStringLiteral("%1–%2 %3").arg(Clock(spanStart), Clock(minute), limit.Text());
        limit = point.limit;
        spanStart = minute;
    }
    spans << QStringLiteral("%1–24:00 %2").arg(Clock(spanStart), limit.Text());
    return spans.join(QStringLiteral("；"));
}

QString BandwidthTimetable::WeekPreview() const {
    if (points_.isEmpty()) return QStringLiteral("不限速");
    QStringList lines;
    int first = 0;
    for (int day = 1; day <= 7; ++day) {
        // Day 7 is no real day; it only closes the last run, and testing day < 7 first keeps
        // DayPreview from being asked for it. "Mon-08:00,512 Fri-18:00,off" yields four lines:
        // Monday, Tuesday to Thursday, Friday, and the weekend.
        if (day < 7 && DayPreview(day) == DayPreview(first)) continue;
        const QString days =
            first == day - 1 ? kDayWords[first] : kDayWords[first] + QStringLiteral("至") + kDayWords[day - 1];
        lines << days + u' ' + DayPreview(first);
        first = day;
    }
    return lines.join(u'\n');
}

QString BandwidthTimetable::StatusAt(const QDateTime& local) const {
    if (points_.isEmpty()) return {};
    const BandwidthNow now = At(local);
    QString text;
    if (now.limit.paused) {
        text = QStringLiteral("限速：暂停传输");
    } else if (now.limit.Unlimited()) {
        text = QStringLiteral("不限速");
    } else if (now.limit.downKiB == 0) {
        text = QStringLiteral("限速 %1 KiB/s").arg(now.limit.upKiB);
    } else {
        text = QStringLiteral("限速 ") + now.limit.Text();
    }
    // There is no end to show when all points carry the same limit.
    if (!now.until.isValid()) return text;
    const QString at = now.until.toString(QStringLiteral("HH:mm"));
    if (now.until.date() == local.date()) return text + QStringLiteral("，至 ") + at;
    return text + QStringLiteral("，至 ") + kDayWords[now.until.date().dayOfWeek() - 1] + u' ' + at;
}
