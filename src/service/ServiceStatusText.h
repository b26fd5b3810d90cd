#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "service/ServiceStatusDocument.h"

// One part of the status in plain words: a title, what it says in short beside it, and its
// lines.
struct StatusSection {
    QString title;
    QString summary;
    QStringList lines;
};

// The status document in plain words, the same for `--status` and the 状态 view: whether all
// is well and why not, each store, the backlog per account set, the notices, the last
// verification.
namespace ServiceStatusText {

QString Time(const QDateTime& at);  // "yyyy-MM-dd HH:mm:ss", "无" when none

QList<StatusSection> Sections(const ServiceStatusDocument& status);

}  // namespace ServiceStatusText
