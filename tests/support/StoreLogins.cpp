#include "support/StoreLogins.h"

#include <QJsonObject>

#include "base/DateText.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"

void ApplyFtpLogin(ServiceSettings& s, const FtpServerFixture& server, const QString& folder) {
    s.F_flag = 1;
    s.F_host = server.Host();
    s.F_port = server.Port();
    s.F_username = server.User();
    s.F_password = server.Password();
    s.F_folder = folder;
}

void ApplyBaiduLogin(ServiceSettings& s, const HttpsFakeFixture& fake, const QString& code) {
    s.B_N_flag = 1;
    fake.AddBaiduCode(code);
    s.B_N_code = code;
    const QJsonObject token = fake.IssueBaiduToken();
    s.B_N_access_token = token.value(u"access_token").toString();
    s.B_N_refresh_token = token.value(u"refresh_token").toString();
    s.B_N_expires_in = token.value(u"expires_in").toInt();
    s.B_N_date_token = DateText::Now();
}
