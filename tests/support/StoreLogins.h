#pragma once

// Store logins as the settings dialog would leave them, pointed at the test peers.

#include <QString>

#include "config/ServiceSettings.h"

class FtpServerFixture;
class HttpsFakeFixture;

// FTP enabled with the server's address and account, files under the folder.
void ApplyFtpLogin(ServiceSettings& s, const FtpServerFixture& server, const QString& folder);
// Baidu Netdisk enabled with the code redeemed at the fake and a token issued today.
void ApplyBaiduLogin(ServiceSettings& s, const HttpsFakeFixture& fake, const QString& code);
