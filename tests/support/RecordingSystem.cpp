/*
 * Each recorder guards its list with its own mutex and hands out a copy of it, so a test can read
 * the records while another thread is still adding to them.
 */
#include "support/RecordingSystem.h"

bool RecordingClockSetter::SetClock(qint64 unixMilliseconds, QString* error) {
    std::lock_guard lock(mutex_);
    // A refused time is not recorded, so Times() holds accepted times only.
    if (!refusal_.isEmpty()) {
        if (error) *error = refusal_;
        return false;
    }
    times_.append(unixMilliseconds);
    return true;
}

void RecordingClockSetter::Refuse(const QString& error) {
    std::lock_guard lock(mutex_);
    refusal_ = error;
}

QList<qint64> RecordingClockSetter::Times() const {
    std::lock_guard lock(mutex_);
    return times_;
}

bool RecordingLauncher::Start(const VerifiedProgram& program, QString*) {
    std::lock_guard lock(mutex_);
    started_.append(program.path);
    return true;
}

QStringList RecordingLauncher::Started() const {
    std::lock_guard lock(mutex_);
    return started_;
}
