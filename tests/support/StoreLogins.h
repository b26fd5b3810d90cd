#pragma once

// Store logins as the settings dialog would leave them, pointed at the test peers.

#include <QString>

#include "config/ServiceSettings.h"

class DingtalkFake;
class FtpServerFixture;
class HttpsFakeFixture;

// FTP enabled with the server's address and account, files under the folder.
void ApplyFtpLogin(ServiceSettings& s, const FtpServerFixture& server, const QString& folder);
// Baidu Netdisk enabled with the code redeemed at the fake and a token issued today.
void ApplyBaiduLogin(ServiceSettings& s, const HttpsFakeFixture& fake, const QString& code);
// The DingTalk drive enabled with the fake's application and user, the space "图文备份" and
// files under the folder; with a token, one the fake issued today, as after an earlier row.
void ApplyDingtalkLogin(DingtalkSettings& d, const QString& folder);
void ApplyDingtalkToken(DingtalkSettings& d, const DingtalkFake& fake);
