/*
 * Runs a Python SNTP responder as a child peer and counts the requests it received. The options
 * become command-line switches, and the count is taken from the log the peer writes into the
 * fixture's temporary folder.
 */
#include "support/SntpResponderFixture.h"

#include <QFile>

namespace {

QStringList ResponderArguments(const SntpResponderOptions& options) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/sntp_responder.py")};
    // Fixed notation with three decimals, so 1700000000.5 is passed as "1700000000.500", not in
    // exponent form.
    if (options.time) args << QStringLiteral("--time") << QString::number(*options.time, 'f', 3);
    if (options.silent) args << QStringLiteral("--silent");
    if (options.kiss) args << QStringLiteral("--kiss");
    for (const std::string& option : options.more) args << QString::fromStdString(option);
    return args;
}

}  // namespace

SntpResponderFixture::SntpResponderFixture(SntpResponderOptions options)
    : peer_(QStringLiteral("SNTP responder"), ResponderArguments(options), dir_.filePath(QStringLiteral("sntp.log"))) {}

int SntpResponderFixture::RequestCount() const {
    QFile log(dir_.filePath(QStringLiteral("sntp.log")));
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(log.readAll().count("request of"));
}
