#include "stores/FailureKind.h"

#include "base/AppError.h"
#include "base/LocalFileError.h"
#include "net/FtpSocketError.h"
#include "net/HttpError.h"

OutcomeKind FailureKindOf(const std::exception& e) {
    if (dynamic_cast<const StopSignal*>(&e) || dynamic_cast<const HttpAborted*>(&e)) return OutcomeKind::Stopped;
    if (dynamic_cast<const HttpTransportError*>(&e) || dynamic_cast<const FtpSocketError*>(&e))
        return OutcomeKind::Network;
    if (const auto* refusal = dynamic_cast<const ServiceRefusal*>(&e)) return refusal->Kind();
    if (dynamic_cast<const LocalFileError*>(&e)) return OutcomeKind::LocalDisk;
    return OutcomeKind::Refused;
}

bool StoreRecordsFailure(const std::exception& e) { return FailureKindOf(e) != OutcomeKind::LocalDisk; }

EntryResult FailureOf(const std::exception& e, QString text) {
    return EntryResult::Failure(FailureKindOf(e), std::move(text));
}
