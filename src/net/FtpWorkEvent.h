#pragma once

#include <QtGlobal>
#include <functional>

// Progress of one data transfer (a listing, STOR, APPE or RETR), reported on the thread
// that runs the transfer: Begin once, Progress whenever the byte count moves, End once
// (also when the transfer fails).
struct FtpWorkEvent {
    enum class Kind { Begin, Progress, End };
    enum class Mode { Read, Write };  // Read: from the server; Write: to the server

    Kind kind = Kind::Begin;
    Mode mode = Mode::Read;
    qint64 bytes = 0;   // bytes of this transfer so far
    qint64 total = -1;  // bytes announced for this transfer; -1 when unknown
};

// Returning false aborts the running transfer; the client then drops the connection and
// throws the socket error of an aborted connection. The return value of End is ignored.
using FtpWorkCallback = std::function<bool(const FtpWorkEvent&)>;
