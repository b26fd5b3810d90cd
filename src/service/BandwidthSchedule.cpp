/*
 * Keeps the last timetable that parsed and turns it, with the clock passed in, into byte limits
 * that a budget pulls through a callback. Readers and Use share mutex_, so a new timetable takes
 * effect at the budget's next question.
 */
#include "service/BandwidthSchedule.h"

#include "config/BandwidthSetting.h"
#include "logs/LocationCodes.h"

BandwidthSchedule::BandwidthSchedule(WallTime now) : now_(std::move(now)) {}

// Detaching takes back the callback, which captures this and would otherwise outlive it.
BandwidthSchedule::~BandwidthSchedule() { Attach(nullptr); }

void BandwidthSchedule::Attach(BandwidthBudget* budget) {
    BandwidthBudget* previous = nullptr;
    {
        const std::lock_guard lock(mutex_);
        previous = std::exchange(budget_, budget);
    }
    // The budget is called with mutex_ released, because the callback it holds locks the same
    // non-recursive mutex through Now.
    if (previous) {
        previous->SetLimitsSource({});
        previous->SetLimits({});
    }
    if (budget) budget->SetLimitsSource([this] { return Limits(); });
}

QString BandwidthSchedule::Reload(const QString& programFolder, const ErrorRecord& record) {
    return Use(ReadBandwidthSetting(programFolder), record);
}

QString BandwidthSchedule::Use(const QString& text, const ErrorRecord& record) {
    QString error;
    const std::optional<BandwidthTimetable> parsed = BandwidthTimetable::Parse(text, &error);
    bool tell = false;
    {
        const std::lock_guard lock(mutex_);
        if (parsed) {
            table_ = *parsed;
            text_ = text;
            // Forgetting the refused text lets the same bad text be recorded again if it returns
            // after a good one.
            badText_.clear();
        } else {
            tell = badText_ != text;
            badText_ = text;
            if (!text_.isEmpty() || !table_.Empty())
                error += QStringLiteral("仍按上次的限速时间表“%1”传输。").arg(text_);
        }
    }
    if (tell && record) record(LocationCode::kBandwidthTimetable, error);
    return error;
}

BandwidthNow BandwidthSchedule::Now() const {
    const QDateTime local = now_();
    const std::lock_guard lock(mutex_);
    return table_.At(local);
}

QString BandwidthSchedule::StatusText() const {
    const QDateTime local = now_();
    const std::lock_guard lock(mutex_);
    return table_.StatusAt(local);
}

BandwidthBudget::Limits BandwidthSchedule::Limits() const {
    const BandwidthLimit limit = Now().limit;
    // Widened before multiplying: 2097152 KiB gives 2147483648 bytes, one more than a 32-bit int
    // holds.
    return {qint64(limit.upKiB) * 1024, qint64(limit.downKiB) * 1024, limit.paused};
}
