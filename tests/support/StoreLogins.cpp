/*
 * Fills store settings so that a driver can log in to the test peers without the settings dialog.
 * The FTP values are read from the running server and the Baidu token is issued by the fake, while
 * the DingTalk login and token are applied separately, so a test can also start with none.
 */
#include "support/StoreLogins.h"

#include "support/DingtalkFake.h"

#include <QJsonObject>

#include "base/DateText.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"

void ApplyFtpLogin(ServiceSettings& s, const FtpServerFixture& server, const QString& folder) {
    s.ftp.F_flag = 1;
    s.ftp.F_host = server.Host();
    s.ftp.F_port = server.Port();
    s.ftp.F_username = server.User();
    s.ftp.F_password = server.Password();
    s.ftp.F_folder = folder;
}

void ApplyBaiduLogin(ServiceSettings& s, const HttpsFakeFixture& fake, const QString& code) {
    s.baidu.B_N_flag = 1;
    // The fake has to know the code before anything redeems it.
    fake.AddBaiduCode(code);
    s.baidu.B_N_code = code;
    const QJsonObject token = fake.IssueBaiduToken();
    s.baidu.B_N_access_token = token.value(u"access_token").toString();
    s.baidu.B_N_refresh_token = token.value(u"refresh_token").toString();
    s.baidu.B_N_expires_in = token.value(u"expires_in").toInt();
    // Stamped together with the lifetime above, as the two belong to the same token.
    s.baidu.B_N_date_token = DateText::Now();
}

void ApplyDingtalkLogin(DingtalkSettings& d, const QString& folder) {
    d.D_flag = 1;
    d.D_clientid = DingtalkFake::AppKey();
    d.D_clientsecret = DingtalkFake::AppSecret();
    d.D_userid = DingtalkFake::UserId();
    d.D_spacename = QStringLiteral("图文备份");
    d.D_folder = folder;
}

void ApplyDingtalkToken(DingtalkSettings& d, const DingtalkFake& fake) {
    d.D_access_token = fake.IssueToken();
    d.D_expires_in = 7200;
    d.D_date_token = DateText::Now();
}
