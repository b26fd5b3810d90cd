#pragma once

#include <QList>
#include <QString>

#include "db/AccountSetChoices.h"

struct UiServices;

// What the reset dialog asks for: the account sets it offers and the reset itself. The
// desktop form reads and writes the databases itself (InProcessResets); a window of the
// system's service asks the service (AttachedLink). Called on a job of the dialog.
class RowResets {
public:
    virtual ~RowResets() = default;
    // Throws AppError when the list cannot be read.
    virtual QList<AccountSetChoice> AccountSets() = 0;
    // The outcome as the dialog shows it ("重置成功！" or why not).
    virtual QString Reset(qint32 sysinfoid, bool backup, bool failedOnly) = 0;
};

// The desktop form: the system database and the pool of this process.
class InProcessResets final : public RowResets {
public:
    explicit InProcessResets(UiServices& services) : services_(services) {}
    QList<AccountSetChoice> AccountSets() override;
    QString Reset(qint32 sysinfoid, bool backup, bool failedOnly) override;

private:
    UiServices& services_;
};
