/*
 * Checks how a text of change points such as "08:00,512" becomes a weekly plan of transfer limits,
 * and how that plan is asked and shown. On() makes dates in one fixed week and Table() parses
 * texts expected to be good; both feed the lookup, preview and status tests. Refused texts go
 * straight to BandwidthTimetable::Parse, because there the error message is the result under test.
 * The messages are compared as exact Chinese text, so a change of wording must be made here too.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "config/BandwidthTimetable.h"
#include "support/QtPrinters.h"

namespace {

// 2027-01-04 is a Monday.
QDateTime On(int dayOfWeek, const char* hhmm) {
    // Day 1 gives 4 January and day 7 Sunday the 10th. Day 8 is deliberately allowed: it is Monday
    // the 11th, which cases that wrap past Sunday need as their end.
    return QDateTime(QDate(2027, 1, 3 + dayOfWeek),
                     QTime::fromString(QString::fromLatin1(hhmm), QStringLiteral("HH:mm")));
}

BandwidthTimetable Table(const QString& text) {
    QString error;
    // A refused text fails the test with the parser's own message, but EXPECT does not stop it, so
    // an empty timetable is returned instead of reading an empty optional.
    const std::optional<BandwidthTimetable> table = BandwidthTimetable::Parse(text, &error);
    EXPECT_TRUE(table.has_value()) << error.toStdString();
    return table.value_or(BandwidthTimetable());
}

// Points without a weekday count on each day, and a point holds until the next one: "18:00,off"
// therefore lasts through midnight to 08:00.
const QString kBusinessHours = QStringLiteral("08:00,512 12:00,off 13:00,512 18:00,off");

// The limit's fields are upload KiB/s, download KiB/s and paused, with 0 for no limit:
// "08:00,off:1024" gives {0, 1024, false}.
struct LookupCase {
    const char* name;
    QString text;
    QDateTime at;
    BandwidthLimit limit;
    QDateTime until;  // invalid: never changes
};

// A point takes effect at its own minute, and before the first point of the week the last one
// still holds. The end is the next moment the limit really changes: with 512 set at both 08:00 and
// 20:00 and "Sun-12:00,off", a Tuesday lookup answers Sunday 12:00 and not 20:00.
TEST(BandwidthTimetableTest, TellsWhatAppliesAndUntilWhen) {
    const LookupCase cases[] = {
        {"inside a window", kBusinessHours, On(3, "09:30"), {512, 0, false}, On(3, "12:00")},
        {"on a change point", kBusinessHours, On(3, "12:00"), {0, 0, false}, On(3, "13:00")},
        {"a minute before one", kBusinessHours, On(3, "11:59"), {512, 0, false}, On(3, "12:00")},
        {"evening into the next morning", kBusinessHours, On(3, "23:30"), {0, 0, false}, On(4, "08:00")},
        {"after midnight, before the first point", kBusinessHours, On(4, "00:10"), {0, 0, false}, On(4, "08:00")},
        {"Sunday night wraps to Monday", kBusinessHours, On(7, "19:00"), {0, 0, false}, On(8, "08:00")},
        {"weekday points, the week wraps",
         QStringLiteral("Mon-08:00,512 Fri-18:00,off"),
         On(6, "10:00"),
         {0, 0, false},
         On(8, "08:00")},
        {"weekday points, mid-week",
         QStringLiteral("Mon-08:00,512 Fri-18:00,off"),
         On(3, "03:00"),
         {512, 0, false},
         On(5, "18:00")},
        {"before the week's first point the last one holds",
         QStringLiteral("Tue-09:00,pause Sat-00:00,256"),
         On(1, "12:00"),
         {256, 0, false},
         On(2, "09:00")},
        {"a weekday point among everyday ones",
         QStringLiteral("08:00,512 18:00,off Sat-09:00,pause"),
         On(6, "09:30"),
         {0, 0, true},
         On(6, "18:00")},
        {"UP:DOWN", QStringLiteral("08:00,512:2048 18:00,off"), On(2, "08:00"), {512, 2048, false}, On(2, "18:00")},
        {"only downloads limited",
         QStringLiteral("08:00,off:1024 18:00,off"),
         On(2, "08:01"),
         {0, 1024, false},
         On(2, "18:00")},
        {"pause", QStringLiteral("22:00,pause 06:00,off"), On(2, "23:00"), {0, 0, true}, On(3, "06:00")},
        {"one point holds for ever", QStringLiteral("12:00,512"), On(5, "01:00"), {512, 0, false}, {}},
        {"points alike do not end the limit",
         QStringLiteral("08:00,512 20:00,512 Sun-12:00,off"),
         On(2, "09:00"),
         {512, 0, false},
         On(7, "12:00")},
        {"nothing set", QString(), On(2, "09:00"), {0, 0, false}, {}},
        {"case and blanks do not matter",
         QStringLiteral("  mon-08:00,OFF\tFRI-18:00,Pause  "),
         On(5, "19:00"),
         {0, 0, true},
         On(8, "08:00")},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BandwidthNow now = Table(c.text).At(c.at);
        EXPECT_EQ(now.limit, c.limit);
        EXPECT_EQ(now.until, c.until);
    }
}

// One bad token refuses the whole text, and the message must quote that token as it was typed, not
// the good one before it. Two points at the same time are refused as well: "08:00" already covers
// Monday, so "Mon-08:00" clashes with it, and "tue" equals "Tue".
TEST(BandwidthTimetableTest, NamesTheBadToken) {
    const struct {
        QString text;
        QString token;
    } cases[] = {
        {QStringLiteral("08:00,512 8:00,off"), QStringLiteral("“8:00,off”")},
        {QStringLiteral("24:00,512"), QStringLiteral("“24:00,512”")},
        {QStringLiteral("08:60,512"), QStringLiteral("“08:60,512”")},
        {QStringLiteral("08:00,512KB"), QStringLiteral("“08:00,512KB”")},
        {QStringLiteral("08:00,0"), QStringLiteral("“08:00,0”")},
        {QStringLiteral("08:00,-5"), QStringLiteral("“08:00,-5”")},
        {QStringLiteral("08:00,512:2048:1"), QStringLiteral("“08:00,512:2048:1”")},
        {QStringLiteral("08:00,pause:512"), QStringLiteral("“08:00,pause:512”")},
        {QStringLiteral("Mo-08:00,512"), QStringLiteral("“Mo-08:00,512”")},
        {QStringLiteral("Xyz-08:00,512"), QStringLiteral("“Xyz-08:00,512”")},
        {QStringLiteral("08:00"), QStringLiteral("“08:00”")},
        {QStringLiteral("08:00,"), QStringLiteral("“08:00,”")},
        {QStringLiteral("08:00;512"), QStringLiteral("“08:00;512”")},
        {QStringLiteral("08:00,512 Mon-08:00,off"), QStringLiteral("“Mon-08:00,off”")},
        {QStringLiteral("Tue-08:00,512 tue-08:00,off"), QStringLiteral("“tue-08:00,off”")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString error;
        EXPECT_FALSE(BandwidthTimetable::Parse(c.text, &error).has_value());
        EXPECT_TRUE(error.startsWith(QStringLiteral("限速时间表中的") + c.token)) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral("！")));
    }
    QString error;
    // For a clash the message also quotes the earlier point, so the user sees both halves of the
    // conflict.
    BandwidthTimetable::Parse(QStringLiteral("08:00,512 Mon-08:00,off"), &error);
    EXPECT_TRUE(error.contains(QStringLiteral("与“08:00,512”的时间重复"))) << error.toStdString();
}

// Neighbouring days with the same stretches share one line, as Tuesday to Thursday do here. Each
// day is cut at midnight, so its first stretch comes from the day before: Monday opens unlimited
// because "Sat-12:00,off" still holds through Sunday.
TEST(BandwidthTimetableTest, PreviewsTheWeekInPlainWords) {
    EXPECT_EQ(Table(kBusinessHours).WeekPreview(),
              QStringLiteral("周一至周日 00:00–08:00 不限速；08:00–12:00 上传 512 KiB/s；12:00–13:00 不限速；"
                             "13:00–18:00 上传 512 KiB/s；18:00–24:00 不限速"));
    EXPECT_EQ(Table(QStringLiteral("Mon-08:00,512:2048 Fri-18:00,off Sat-10:00,pause Sat-12:00,off")).WeekPreview(),
              QStringLiteral("周一 00:00–08:00 不限速；08:00–24:00 上传 512 KiB/s，下载 2048 KiB/s\n"
                             "周二至周四 00:00–24:00 上传 512 KiB/s，下载 2048 KiB/s\n"
                             "周五 00:00–18:00 上传 512 KiB/s，下载 2048 KiB/s；18:00–24:00 不限速\n"
                             "周六 00:00–10:00 不限速；10:00–12:00 暂停传输；12:00–24:00 不限速\n"
                             "周日 00:00–24:00 不限速"));
    EXPECT_EQ(Table(QString()).WeekPreview(), QStringLiteral("不限速"));
}

// An end on the same day is given as a bare time; a later day adds the weekday, as Monday 15:00
// shows with 周二 08:00. A single point never changes, so its text has no end, and an empty
// timetable gives an empty text.
TEST(BandwidthTimetableTest, StatusTextSaysTheLimitAndItsEnd) {
    const BandwidthTimetable table =
        Table(QStringLiteral("08:00,512 12:00,off 13:00,pause 14:00,512:2048 Sun-20:00,off"));
    EXPECT_EQ(table.StatusAt(On(1, "09:00")), QStringLiteral("限速 512 KiB/s，至 12:00"));
    EXPECT_EQ(table.StatusAt(On(1, "12:30")), QStringLiteral("不限速，至 13:00"));
    EXPECT_EQ(table.StatusAt(On(1, "13:15")), QStringLiteral("限速：暂停传输，至 14:00"));
    EXPECT_EQ(table.StatusAt(On(1, "15:00")), QStringLiteral("限速 上传 512 KiB/s，下载 2048 KiB/s，至 周二 08:00"));
    EXPECT_EQ(table.StatusAt(On(7, "21:00")), QStringLiteral("不限速，至 周一 08:00"));
    EXPECT_EQ(Table(QStringLiteral("12:00,512")).StatusAt(On(3, "01:00")), QStringLiteral("限速 512 KiB/s"));
    EXPECT_EQ(Table(QString()).StatusAt(On(3, "01:00")), QString());
}

}  // namespace
