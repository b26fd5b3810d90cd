#pragma once

#include <QBuffer>
#include <QIODevice>
#include <QString>
#include <cerrno>
#include <cstring>

#include "base/AppError.h"

// A local file that cannot be read or written: the program's or the folder's disk is full or
// read-only, or another program holds the file (an antivirus, the business program still
// writing it). Raised where a file of this computer is opened, read, written or renamed; it
// says nothing about the picture or the store, so the row is tried again without spending
// an attempt. The message names the path and the system's reason.
class LocalFileError : public AppError {
public:
    using AppError::AppError;

    // The system's reason for a failed read or write of the device; errorAfter is errno as
    // it was right after the call. A buffered Qt file that fails a write reports only
    // "Unknown error", while errno still says why ("File too large", "No space left on device").
    static QString Reason(const QIODevice& device, int errorAfter) {
        const QString reason = device.errorString();
        if (errorAfter == 0 || reason != QBuffer().errorString()) return reason;
        return QString::fromLocal8Bit(std::strerror(errorAfter));
    }
};
