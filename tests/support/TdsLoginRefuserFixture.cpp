#include "support/TdsLoginRefuserFixture.h"

#include <QFile>

namespace {

QStringList RefuserArguments(int number, const QString& message, bool encrypted, const QString& tlsDir) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/tds_login_refuser.py"), QStringLiteral("--number"),
                     QString::number(number), QStringLiteral("--message"), message};
    if (encrypted) args << QStringLiteral("--tls") << tlsDir;
    return args;
}

}  // namespace

TdsLoginRefuserFixture::TdsLoginRefuserFixture(int number, const QString& message, Line line)
    : peer_(QStringLiteral("TDS stand-in"),
            RefuserArguments(number, message, line == kEncrypted, dir_.filePath(QStringLiteral("tls"))),
            dir_.filePath(QStringLiteral("tds.log"))) {}

int TdsLoginRefuserFixture::LoginCount() const { return CountInLog("login refused"); }

int TdsLoginRefuserFixture::ConnectionCount() const { return CountInLog("connection from"); }

// Reads the whole log afresh on each call, so the count grows as the peer writes; a log that
// cannot be opened counts as 0.
int TdsLoginRefuserFixture::CountInLog(const char* line) const {
    QFile log(dir_.filePath(QStringLiteral("tds.log")));
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(log.readAll().count(line));
}
