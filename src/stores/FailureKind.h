#pragma once

#include <exception>

#include "base/AppError.h"
#include "transfer/StoreResult.h"

// An answer of a service that says no, raised by a store's protocol code where it reads the
// answer: Refused, or Authorization when the service refused the token.
class ServiceRefusal : public AppError {
public:
    ServiceRefusal(QString message, OutcomeKind kind) : AppError(std::move(message)), kind_(kind) {}
    OutcomeKind Kind() const noexcept { return kind_; }

private:
    OutcomeKind kind_;
};

// The kind of a failure, from the type of the error that carried it:
//   StopSignal, HttpAborted (a request cut by the stop)        -> Stopped
//   HttpTransportError, FtpSocketError (the line, a time-out)  -> Network
//   ServiceRefusal                                             -> its own kind
//   LocalFileError (a full disk, a file another program holds) -> LocalDisk
//   anything else (a refusal, an answer that makes no sense)    -> Refused
// The one place where errors become kinds.
OutcomeKind FailureKindOf(const std::exception& e);

// The failure with its kind and the text it is shown with.
EntryResult FailureOf(const std::exception& e, QString text);

// Whether a store writes its own error record for the failure. Local disk trouble is not
// recorded by the stores: the service writes one record per outage of the disk, not one
// per store and tick.
bool StoreRecordsFailure(const std::exception& e);
