/*
 * Serves the reset dialog inside this process: the account sets are read with ODBC options built
 * from the setup, and a reset runs on the pool of the current data module.
 */
#include "ui/kit/RowResets.h"

#include "base/ProcessValues.h"
#include "db/DataModule.h"
#include "db/PicFileQueue.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/UiServices.h"

QList<AccountSetChoice> InProcessResets::AccountSets() {
    return ReadAccountSetChoices(services_.values.db, OdbcOptions::From(services_.setup));
}

QString InProcessResets::Reset(qint32 sysinfoid, bool backup, bool failedOnly) {
    // Without a module the reason comes back as the outcome text, not as an exception.
    DataModule* module = services_.dataModule.Get();
    if (!module) return QStringLiteral("重置失败！详细信息：未连接数据库");
    return ResetRows(module->Pool(), services_.values.connectionDefPrefix + QString::number(sysinfoid), backup,
                     failedOnly);
}
