#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "base/AppError.h"
#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "verify/RowJudge.h"
#include "verify/VerifyRow.h"

// A verification was asked to stop; what was found in the unfinished batch is dropped.
class VerifyStopped : public AppError {
public:
    VerifyStopped() : AppError(QStringLiteral("校验已停止")) {}
};

// What a store's checker works with. The settings are the verification's own copy of
// config.ini: a checker never writes the file, so a token it learns is used in this run only.
struct CheckerContext {
    ServiceSettings settings;
    SetupSettings setup;
    QString programFolder;
    std::function<bool()> stopAsked = [] { return false; };
    // An error record: location code and message.
    std::function<void(const QString&, const QString&)> errorRecord = [](const QString&, const QString&) {};
};

// Checks the copies of backed-up rows on one store, read-only: logins, listings, metadata
// and downloads, never an upload, a folder or a deletion. One thread uses it from Open() to
// Close(); only RequestStop() may come from another.
//
//   Open (login, the folder's listing where the store lists) -> Check(batch)* -> Close
//
// A failure that keeps the store from answering (a refused login, an unreadable folder, a
// lost connection) is thrown by Open() or Check() with its message; a stop is thrown as
// VerifyStopped. A file that cannot be fetched for a content comparison is a finding of its
// row, not a failure of the store.
class CopyChecker {
public:
    virtual ~CopyChecker() = default;

    virtual void Open() = 0;
    // One finding per row, in the rows' order.
    virtual QList<RowFinding> Check(const QList<VerifyRow>& rows) = 0;
    // Any thread: the running request ends soon.
    virtual void RequestStop() = 0;
    virtual void Close() {}

    // Requests sent to the store so far (logins, folder changes, listing pages, metadata
    // calls, downloads).
    qint64 Requests() const { return requests_; }

protected:
    void CountRequest(qint64 count = 1) { requests_ += count; }

private:
    qint64 requests_ = 0;
};
