/*
 * Stateless helpers: one parses an environment variable, two work through files under /proc/self
 * and one asks getrusage. To measure a peak, call ResetPeakResident, run the work, then read VmHWM
 * through StatusKiB.
 */
#include "support/BenchFigures.h"

#include <sys/resource.h>

#include <QFile>
#include <QList>
#include <QtGlobal>

namespace BenchFigures {

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // Zero and negative numbers count as unset, so "0" cannot switch a knob off.
    return ok && value > 0 ? value : fallback;
}

qint64 StatusKiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(field + ':')) continue;
        // "VmRSS:   1234 kB" loses its name and colon, then its padding, then its unit, leaving
        // 1234.
        return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

bool ResetPeakResident() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace BenchFigures
