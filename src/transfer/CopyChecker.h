#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "base/AppError.h"
#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "transfer/RowFinding.h"
#include "transfer/VerifyRow.h"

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
// and downloads, never an upload, a folder or a deletion. The verification judges the rows
// by what the checker finds; the checker knows only its store. One thread uses it from
// Open() to Close(); only RequestStop() may come from another.
//
//   Open (login, the folder's listing where the store lists)
//     -> per batch: Prepare(rows), then per row Find/Compare of its files and Complete
//     -> Close
//
// A failure that keeps the store from answering (a refused login, an unreadable folder, a
// lost connection) is thrown with its message; a stop is thrown as VerifyStopped. A file
// that cannot be fetched for a content comparison is a finding of its row, not a failure
// of the store.
class CopyChecker {
public:
    virtual ~CopyChecker() = default;

    virtual void Open() = 0;
    // Before the rows of a batch are judged: a store asked about many rows at once asks here.
    virtual void Prepare(const QList<VerifyRow>& rows) { (void)rows; }
    // The copy of one of the row's files (looked up by the file's name; the local side tells
    // a store whether a name its listing lacks is worth asking for again).
    virtual RemoteFile Find(const VerifyRow& row, const LocalFile& local) = 0;
    // Fetches the copy and compares it with the local file; asked only for files present on
    // both sides with equal sizes, when the row's content is compared.
    virtual ContentAnswer Compare(const LocalFile& local, const RemoteFile& remote) = 0;
    // Whether the store keeps a copy of a local file that is there (the rule its upload follows).
    virtual bool Keeps(const LocalFile& local) const = 0;
    // What the store adds to a row's finding once its files are judged.
    virtual void Complete(const VerifyRow& row, RowFinding& finding) {
        (void)row;
        (void)finding;
    }
    virtual bool StopAsked() const = 0;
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
