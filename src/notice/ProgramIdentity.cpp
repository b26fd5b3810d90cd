/*
 * Collects the program's title, the host name and the customer into one identity.
 */
#include "notice/ProgramIdentity.h"

#include <QSysInfo>

#include "base/ProcessValues.h"

NoticeIdentity ProgramIdentity(const ProcessValues& values) {
    return {values.ApplicationTitle(), QSysInfo::machineHostName(), values.customerName};
}
