#include "stores/ftp/FtpLogin.h"

#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "net/FtpClient.h"

namespace {

// The read time-out of the store; the connect time-out stays the client's own.
constexpr long kReadTimeoutSeconds = 60;

void ChooseEncoding(FtpClient& client) {
    if (!client.HasFeature(QStringLiteral("UTF8"))) {
        client.SetEncodingUtf8(false);
        return;
    }
    // Some servers know only the older spelling; its answer changes nothing here.
    if (client.SendCommand(QStringLiteral("OPTS UTF8 ON")).code != 200)
        client.SendCommand(QStringLiteral("OPTS UTF-8 NLST"));
    client.SetEncodingUtf8(true);
}

}  // namespace

void LogInFtpStore(FtpClient& client, const FtpSettings& settings, const SetupSettings& setup) {
    FtpTimeouts timeouts;
    timeouts.stallSeconds = kReadTimeoutSeconds;
    client.SetTimeouts(timeouts);
    client.SetSecurity({setup.ftpTls == 1, setup.caBundle});
    client.Connect(settings.F_host, settings.F_port, settings.F_username, settings.F_password);
    ChooseEncoding(client);
}
