#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "support/PythonPeer.h"

struct SntpResponderOptions {
    std::optional<double> time;          // seconds since 1970 the server's clock reads at start
    bool silent = false;                 // never answers
    bool kiss = false;                   // answers with stratum 0
    std::vector<std::string> more = {};  // further options of the responder ("--stratum", "16", ...)
};

// The loopback SNTP responder (tests/peers/sntp_responder.py) on a free UDP port. Started by
// the constructor (a failure to start is a test failure), stopped by the destructor.
class SntpResponderFixture {
public:
    explicit SntpResponderFixture(SntpResponderOptions options = {});
    SntpResponderFixture(const SntpResponderFixture&) = delete;
    SntpResponderFixture& operator=(const SntpResponderFixture&) = delete;

    int Port() const { return peer_.Port(); }
    // "127.0.0.1:port", as setup.ini's [Time] NtpServer takes it.
    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    // Requests received so far.
    int RequestCount() const;

private:
    QTemporaryDir dir_;
    PythonPeer peer_;
};
