/*
 * Turns kinds, counts and times into the texts and image numbers of the status display. The
 * functions keep no state: the caller holds the string of activity marks and passes it back in for
 * the next tick. Entry and mark kinds serve as indexes into two small tables, so both are
 * range-checked before use.
 */
#include "transfer/StatusTexts.h"

#include <array>

namespace StatusTexts {

namespace {

struct KindLook {
    const char16_t* word;
    int image;
};

// The position is the number of the EntryKind, so the rows must stay in the enum's order.
constexpr std::array<KindLook, 6> kKinds{{
    {u"成功", 5},
    {u"失败", 8},
    {u"提醒", 0},
    {u"异常", 4},
    {u"启动", 9},
    {u"停止", 10},
}};

// Indexed by MarkKind in the same way.
constexpr std::array<char16_t, 3> kMarks{u'●', u'→', u'○'};
constexpr int kMostMarks = 6;

// A kind read from the channel may be a number of no kind.
bool KnownKind(EntryKind kind) { return static_cast<int>(kind) >= 0 && static_cast<int>(kind) < int(kKinds.size()); }

QString Num(qint64 n) { return QString::number(n); }

}  // namespace

QString StatusWord(EntryKind kind) {
    return KnownKind(kind) ? QString::fromUtf16(kKinds[static_cast<int>(kind)].word) : QString();
}

int StatusImageIndex(EntryKind kind) { return KnownKind(kind) ? kKinds[static_cast<int>(kind)].image : -1; }

QString CategoryText(int M_flag0) { return M_flag0 == 1 ? QStringLiteral("备份") : QStringLiteral("恢复"); }

QString LogFolderName(int M_flag0) { return M_flag0 == 1 ? QStringLiteral("BakLog") : QStringLiteral("RestoreLog"); }

// Three "●" and another Picking tick give four; six give one again; a Between tick after any "●"
// gives a single "→". A kind outside the table leaves the marks as they are.
QString NextMarks(MarkKind markKind, const QString& marks) {
    const int index = static_cast<int>(markKind);
    if (index < 0 || index >= int(kMarks.size())) return marks;
    const QChar own(kMarks[index]);
    for (const char16_t other : kMarks) {
        if (QChar(other) != own && marks.contains(QChar(other))) return QString(own);
    }
    if (marks.size() < kMostMarks) return marks + own;
    return QString(own);
}

QString StartTimeText(const QString& dateTimeText) { return QStringLiteral("启动时间：") + dateTimeText; }

QString RunningTimeText(qint64 seconds) {
    // A clock set back by the clock refresh must not show negative numbers.
    if (seconds < 0) seconds = 0;
    // For 93784 seconds: 1 day leaves 7384, which is 2 hours, then 184 / 60 = 3 minutes, and 7384
    // % 60 = 4 seconds.
    const qint64 days = seconds / 86400;
    const qint64 rest = seconds % 86400;
    return QStringLiteral("已运行时间：") + Num(days) + QStringLiteral("天") + Num(rest / 3600) +
           QStringLiteral("小时") + Num(rest % 3600 / 60) + QStringLiteral("分") + Num(rest % 60) +
           QStringLiteral("秒");
}

QString AccountPanelText(const QString& accountSetName) { return QStringLiteral("账套：") + accountSetName; }

QString StatusPanelText(const QString& serviceStatus) { return QStringLiteral("状态：") + serviceStatus; }

QString RunningStatusPanelText(const QString& serviceStatus, const QString& marks) {
    return QStringLiteral("状态：") + serviceStatus + QStringLiteral("[运行中") + marks + u']';
}

QString ElapsedText(qint64 elapsedMs) {
    // Whole seconds are cut, not rounded: 1999 ms reads as 1 second.
    if (elapsedMs >= 1000) return QStringLiteral("耗时：") + Num(elapsedMs / 1000) + QStringLiteral("秒");
    return QStringLiteral("耗时：") + Num(elapsedMs) + QStringLiteral("毫秒");
}

QString SpeedLabelText(qint64 elapsedMs, qint64 doneBytes, qint64 totalBytes) {
    const qint64 doneK = doneBytes / 1024;
    const qint64 totalK = totalBytes / 1024;
    QString speed;
    QString time;
    // Zero is handled first because the other branches divide by the elapsed time.
    if (elapsedMs == 0) {
        speed = QStringLiteral("0K/s");
        time = QStringLiteral("0秒");
    } else if (elapsedMs >= 1000) {
        // Multiplying before dividing keeps the fraction: 2929K in 1500 ms gives 1952K/s, while
        // dividing by whole seconds would give 2929.
        speed = Num(doneK * 1000 / elapsedMs) + QStringLiteral("K/s");
        time = Num(elapsedMs / 1000) + QStringLiteral("秒");
    } else {
        // Under a second the exact bytes count: 2000 bytes in 500 ms give 4000B/s, although the
        // done figure beside it reads 1K.
        speed = Num(doneBytes * 1000 / elapsedMs) + QStringLiteral("B/s");
        time = Num(elapsedMs) + QStringLiteral("毫秒");
    }
    return speed + u'[' + Num(doneK) + QStringLiteral("K/") + Num(totalK) + QStringLiteral("K]耗时：") + time;
}

// The index counts from zero, so index 0 of 3 shows as "1/3".
QString PartCounterText(int partIndex, int partCount) { return Num(partIndex + 1) + u'/' + Num(partCount); }

}  // namespace StatusTexts
