#pragma once

#include <QDateTime>
#include <QString>

#include "notice/NoticeStatus.h"
#include "service/ServiceStatusDocument.h"

class NoticeCenter;
class ServiceHealth;
class TransferService;

// What the status of a running program is made of: the service's (or the desktop form's
// window's) transfers, their health and the notices.
struct StatusParts {
    QDateTime runningSince;
    QString version;
    TransferService* service = nullptr;  // null before the transfers are made
    const ServiceHealth& health;
    const NoticeCenter& notices;
    QDateTime now;
};

// The status as it stands, the same for status.json and the 状态 view; `written` is the
// caller's.
ServiceStatusDocument TakeStatusSnapshot(const StatusParts& parts);

// The notices' part: each channel, the last summary's backlog while it is less than a day old,
// the last verification; and what of it makes the status degraded (a channel that has not
// delivered for outageMinutes, a verification that found problems, a row waiting for over a day).
void AddNoticeStatus(const NoticeStatus& notices, const QDateTime& now, ServiceStatusDocument& document);
