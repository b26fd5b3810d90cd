#pragma once

#include <QString>

#include "net/HttpClient.h"

class LogWriter;
struct SetupSettings;

// What the update server says about the newest release.
struct UpdateInfo {
    QString version;  // release number, as text
    QString title;    // build number of the newest release
    QString content;  // release notes, lines separated by line breaks
};

namespace UpdateCheck {

// The number the update server's release number is compared with.
constexpr qint32 kUpdateReleaseNumber = 37;

// What the check found; the numbers are those the channel carries.
enum class Status {
    NoResult = 0,  // no answer, no "version" in it, or an answer that does not read
    Current = 1,   // this program is the newest release
    Newer = 2,     // a newer release exists
};

// The client of the version check: JSON headers, 3 s to connect, 10 s to answer.
HttpClientConfig CheckConfig(const SetupSettings& setup);

// The answer body at the address as UTF-8 text; on a failure (a transport error, or an answer
// that is not a success) an error record "geturlinfo_10002" with account set -1 and an empty
// text.
QString GetUpdateInfoText(const QString& address, const SetupSettings& setup, const LogWriter& log);

// The status the answer gives against this program's release number. *info is filled when
// the answer reads; a body without the text "version" is not parsed at all.
Status StatusOf(const QString& body, qint32 releaseNumber, UpdateInfo* info);

// GetUpdateInfoText of the info address, then StatusOf.
Status CheckUpdateVersion(const QString& infoAddress, qint32 releaseNumber, const SetupSettings& setup,
                          const LogWriter& log, UpdateInfo* info);

}  // namespace UpdateCheck
