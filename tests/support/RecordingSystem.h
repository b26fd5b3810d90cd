#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>

#include "system/SystemServices.h"

// A clock that records the times it is asked to take and never touches the computer's clock.
class RecordingClockSetter final : public ClockSetter {
public:
    bool SetClock(qint64 unixMilliseconds, QString* error) override;
    // From now on SetClock fails with this text (empty: succeeds again).
    void Refuse(const QString& error);
    QList<qint64> Times() const;

private:
    mutable std::mutex mutex_;
    QList<qint64> times_;
    QString refusal_;
};

// A launcher that records the programs it is asked to start and starts none.
class RecordingLauncher final : public ProgramLauncher {
public:
    bool Start(const VerifiedProgram& program, QString* error) override;
    QStringList Started() const;

private:
    mutable std::mutex mutex_;
    QStringList started_;
};
