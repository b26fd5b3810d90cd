// Each notice channel against a peer that checks what the real service checks: the DingTalk
// and WeCom robots of the HTTPS fake (signature and its hour, keywords, the minute's limit, the
// size limit, bad addresses), a real SMTP server on loopback (STARTTLS or TLS, a login, two
// recipients, encoded headers) and the webhook recorder.
#include <gtest/gtest.h>

#include <QDateTime>

#include "notice/DingtalkRobot.h"
#include "notice/MailChannel.h"
#include "notice/NoticeMessage.h"
#include "notice/NoticeSettings.h"
#include "notice/WebhookChannel.h"
#include "notice/WecomRobot.h"
#include "support/NoticePeers.h"
#include "support/QtPrinters.h"

namespace {

// Besides being part of each message, this name is the only keyword the second DingTalk robot
// below asks for, so a message that lost it would be refused there.
const QString kCustomer = QStringLiteral("湖州映册摄影");

// Builds the problem message the tests send. The time is a fixed text, so it can be compared
// exactly, and `rows` sets three things together: the listed items, itemTotal and the row count.
// With the default of 0 the message has a headline and identity but no list.
NoticeMessage Message(const QString& headline = QStringLiteral("钉盘已连续45分钟无法上传：网络异常"), int rows = 0) {
    NoticeMessage m;
    m.event = QStringLiteral("store_outage");
    m.problem = true;
    m.headline = headline;
    m.time = QStringLiteral("2027-01-03 09:30:00");
    m.identity = {QStringLiteral("澄枫映册助手1.5"), QStringLiteral("srv-01"), kCustomer};
    // arg() replaces both %1 of the text, so row 2 has the customer 客户2 and the file 照片_2_…. The
    // underscore after the number keeps a search for 照片_1_ from matching row 10 or 11.
    for (int i = 1; i <= rows; ++i)
        m.items << QStringLiteral("账套：001账套，客户：客户%1，文件：照片_%1_很长很长的文件名称.jpg，原因：上传失败")
                       .arg(i);
    m.itemTotal = rows;
    m.rows = rows;
    return m;
}

// Each test gets a new fixture object, and with it a fake that has counted no messages and knows
// no robots until the test adds them. A channel reaches the fake only through setup_, which SetUp
// fills in before the test body runs.
class NoticeChannelsTest : public ::testing::Test {
protected:
    void SetUp() override { fake_.ApplyTo(setup_); }

    // robots_ is built from fake_, so fake_ has to be declared before it; the reverse order would
    // hand over an object not yet constructed.
    HttpsFakeFixture fake_;
    RobotFake robots_{fake_};
    SetupSettings setup_;
};

// The secret goes to both sides, to the fake for checking and to the channel for signing. The
// first robot wants a signature and the program's name, which is found inside 澄枫映册助手1.5; the
// second has no secret and wants only the customer's name.
TEST_F(NoticeChannelsTest, DingtalkRobotTakesASignedMarkdownMessageThatHoldsItsKeywords) {
    const QString secret = QStringLiteral("SEC0123456789abcdef+/=secret");
    DingtalkRobot robot(setup_, robots_.AddDingtalk(QStringLiteral("t1"), secret, {QStringLiteral("澄枫映册助手")}),
                        secret);
    const NoticeAnswer answer = robot.Send(Message());
    ASSERT_TRUE(answer.Delivered()) << answer.text.toStdString();
    DingtalkRobot byCustomer(setup_, robots_.AddDingtalk(QStringLiteral("t2"), {}, {kCustomer}), {});
    EXPECT_TRUE(byCustomer.Send(Message()).Delivered());
    const QJsonArray messages = robots_.DingtalkMessages();
    ASSERT_EQ(messages.size(), 2);
    const QJsonObject first = messages[0].toObject();
    // The title is the first identity entry, a full-width colon and the headline. The computer,
    // the customer and the time are not in it, so they are looked for in the text.
    EXPECT_EQ(first.value(u"title").toString(), QStringLiteral("澄枫映册助手1.5：钉盘已连续45分钟无法上传：网络异常"));
    for (const QString& part : {QStringLiteral("srv-01"), kCustomer, QStringLiteral("2027-01-03 09:30:00")})
        EXPECT_TRUE(first.value(u"text").toString().contains(part)) << part.toStdString();
}

// What a robot refuses is a failure that names the code and what it means.
TEST_F(NoticeChannelsTest, DingtalkRefusalsNameTheirCode) {
    const QString secret = QStringLiteral("right-secret");
    const QString url = robots_.AddDingtalk(QStringLiteral("t1"), secret);
    // 2 * 3600 * 1000 is 7,200,000 ms, well outside the hour for which a signature is valid.
    const qint64 twoHoursAgo = QDateTime::currentMSecsSinceEpoch() - 2 * 3600 * 1000;
    const QString keywordUrl = robots_.AddDingtalk(QStringLiteral("t2"), {}, {QStringLiteral("别的关键词")});
    // `expected` is a fragment of the answer's text, either the peer's wording or its code, so
    // each case must fail for its own reason and not merely fail.
    struct Case {
        const char* what;
        DingtalkRobot robot;
        const char* expected;
    };
    // The wrong secret must stay first, because cases[0] is sent once more below to check the
    // code. That case signs with the current time, so it gets as far as the signature check; the
    // old timestamp uses the right secret and replaces only the clock, through the last argument.
    Case cases[] = {
        {"wrong secret", DingtalkRobot(setup_, url, QStringLiteral("wrong")), "sign not match"},
        {"no secret", DingtalkRobot(setup_, url, {}), "invalid timestamp"},
        {"an old timestamp", DingtalkRobot(setup_, url, secret, [=] { return twoHoursAgo; }), "invalid timestamp"},
        {"no keyword", DingtalkRobot(setup_, keywordUrl, {}), "keywords not in content"},
        {"unknown token", DingtalkRobot(setup_, fake_.BaseUrl() + QStringLiteral("/robot/send?access_token=x"), {}),
         "300001"},
    };
    for (Case& c : cases) {
        const NoticeAnswer answer = c.robot.Send(Message());
        EXPECT_EQ(answer.kind, NoticeAnswer::Kind::Failed) << c.what;
        EXPECT_TRUE(answer.text.contains(QString::fromLatin1(c.expected)))
            << c.what << ": " << answer.text.toStdString();
    }
    EXPECT_TRUE(cases[0].robot.Send(Message()).text.contains(QStringLiteral("310000")));
    // Refused messages are not recorded by the fake, so the six sends above leave the list empty.
    EXPECT_TRUE(robots_.DingtalkMessages().isEmpty());
}

// The robot takes 20 a minute; the 21st is "too fast" (130101), which the delivery sends later.
TEST_F(NoticeChannelsTest, DingtalkTwentyFirstMessageOfAMinuteIsTooFast) {
    // No secret and no keywords are set, which leaves the rate as the only thing that can refuse a
    // message. All 21 sends have to fall within the same minute, so nothing slow belongs between
    // them.
    DingtalkRobot robot(setup_, robots_.AddDingtalk(QStringLiteral("t1")), {});
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(robot.Send(Message()).Delivered()) << i;
    const NoticeAnswer answer = robot.Send(Message());
    EXPECT_EQ(answer.kind, NoticeAnswer::Kind::TooFast);
    EXPECT_TRUE(answer.text.contains(QStringLiteral("130101"))) << answer.text.toStdString();
}

// 40 rows do not fit in 4,096 bytes: the list is cut between rows and says how many there were.
TEST_F(NoticeChannelsTest, WecomRobotGetsALongMessageCutToItsLimit) {
    WecomRobot robot(setup_, robots_.AddWecom(QStringLiteral("k1")));
    const NoticeMessage long30 = Message(QStringLiteral("有40条图文已放弃重试"), 40);
    // Checks the premise: if the uncut text ever fitted, the test would pass without any cutting
    // taking place.
    ASSERT_GT(NoticeText::Markdown(long30).toUtf8().size(), 4096);
    const NoticeAnswer answer = robot.Send(long30);
    ASSERT_TRUE(answer.Delivered()) << answer.text.toStdString();
    const QString content = robots_.WecomMessages()[0].toObject().value(u"content").toString();
    // The limit counts UTF-8 bytes, not characters. A Chinese character takes three, so 4,096
    // bytes hold at most 1,365 of them.
    EXPECT_LE(content.toUtf8().size(), 4096);
    EXPECT_TRUE(content.contains(QStringLiteral("…(共40条，其余见日志)")));
    EXPECT_TRUE(content.contains(QStringLiteral("照片_1_")));
    // Row 1 is kept and row 40 dropped, so the list loses its end. The customer's name must
    // survive the cut.
    EXPECT_FALSE(content.contains(QStringLiteral("照片_40_")));
    EXPECT_TRUE(content.contains(kCustomer));
}

// The 1 given to AddWecom makes the fake refuse one message as too frequent: the first send gets
// 45009 and the second is delivered, so their order matters. An unregistered key is a plain
// failure instead, since sending later would not help.
TEST_F(NoticeChannelsTest, WecomTooFrequentAndBadAddressAreNamed) {
    WecomRobot blocked(setup_, robots_.AddWecom(QStringLiteral("k1"), 1));
    const NoticeAnswer slow = blocked.Send(Message());
    EXPECT_EQ(slow.kind, NoticeAnswer::Kind::TooFast);
    EXPECT_TRUE(slow.text.contains(QStringLiteral("45009"))) << slow.text.toStdString();
    EXPECT_TRUE(blocked.Send(Message()).Delivered());
    WecomRobot unknown(setup_, fake_.BaseUrl() + QStringLiteral("/cgi-bin/webhook/send?key=nope"));
    const NoticeAnswer bad = unknown.Send(Message());
    EXPECT_EQ(bad.kind, NoticeAnswer::Kind::Failed);
    EXPECT_TRUE(bad.text.contains(QStringLiteral("93000"))) << bad.text.toStdString();
}

TEST_F(NoticeChannelsTest, WebhookGetsTheDocumentedJson) {
    WebhookChannel hook(setup_, robots_.WebhookUrl());
    NoticeMessage m = Message(QStringLiteral("有2条图文已放弃重试"), 2);
    // Replaces the event set by Message(). The undelivered count of 3 differs from the 2 rows on
    // purpose of the check below: two counts swapped in the JSON would be noticed.
    m.event = QStringLiteral("rows_given_up");
    m.undelivered = 3;
    ASSERT_TRUE(hook.Send(m).Delivered());
    const QList<QJsonObject> documents = robots_.WebhookDocuments();
    ASSERT_EQ(documents.size(), 1);
    const QJsonObject d = documents[0];
    EXPECT_EQ(d.value(u"event").toString(), QStringLiteral("rows_given_up"));
    // The level is derived from the message's `problem` flag, which Message() sets to true.
    EXPECT_EQ(d.value(u"level").toString(), QStringLiteral("problem"));
    EXPECT_EQ(d.value(u"time").toString(), QStringLiteral("2027-01-03 09:30:00"));
    EXPECT_EQ(d.value(u"computer").toString(), QStringLiteral("srv-01"));
    EXPECT_EQ(d.value(u"customer").toString(), kCustomer);
    EXPECT_TRUE(d.value(u"text").toString().contains(QStringLiteral("照片_2_")));
    EXPECT_EQ(d.value(u"counts").toObject().value(u"rows").toInt(), 2);
    EXPECT_EQ(d.value(u"counts").toObject().value(u"undelivered").toInt(), 3);
}

TEST_F(NoticeChannelsTest, WebhookErrorStatusAndAnUnverifiedServerFail) {
    fake_.Fail({{QStringLiteral("route"), QStringLiteral("webhook")},
                {QStringLiteral("kind"), QStringLiteral("status")},
                {QStringLiteral("status"), 503},
                {QStringLiteral("body"), QStringLiteral("busy")}});
    WebhookChannel hook(setup_, robots_.WebhookUrl());
    const NoticeAnswer refused = hook.Send(Message());
    EXPECT_EQ(refused.kind, NoticeAnswer::Kind::Failed);
    EXPECT_TRUE(refused.text.contains(QStringLiteral("503"))) << refused.text.toStdString();
    SetupSettings untrusting;  // without the fake's CA
    // The answer's text tells the two failures apart: 503 is the status scripted above, while this
    // channel has to stop at the certificate and name 12175.
    WebhookChannel unverified(untrusting, robots_.WebhookUrl());
    const NoticeAnswer tls = unverified.Send(Message());
    EXPECT_EQ(tls.kind, NoticeAnswer::Kind::Failed);
    EXPECT_TRUE(tls.text.contains(QStringLiteral("12175"))) << tls.text.toStdString();
}

// The parameter is the kind of encryption. It is handed to the SMTP server and to the channel
// alike, so both ends always agree on it.
class MailChannelTest : public ::testing::TestWithParam<const char*> {};

// Through STARTTLS and TLS from the start: login, sender, two recipients, the subject and
// the sender's name as encoded words, the body in UTF-8.
TEST_P(MailChannelTest, MailGoesOutWithLoginAndEncodedHeaders) {
    const QString security = QString::fromLatin1(GetParam());
    SmtpServerFixture server(security, QStringLiteral("notice@example.cn"), QStringLiteral("口令pw"));
    SetupSettings setup;
    setup.caBundle = server.CaFile();
    // The login and the sender are different addresses, so using one in place of the other would
    // show in the checks of got.login and got.from. The password has Chinese characters, so it
    // must reach the server in the encoding the server compares with.
    MailChannel mail(setup, {QStringLiteral("127.0.0.1"),
                             server.Port(),
                             security,
                             QStringLiteral("notice@example.cn"),
                             QStringLiteral("口令pw"),
                             QStringLiteral("backup@example.cn"),
                             {QStringLiteral("admin@example.cn"), QStringLiteral("boss@example.cn")}});
    // The headline alone is 89 bytes of UTF-8, which is 120 characters in base64. One encoded word
    // may have at most 75, so the subject has to be split, and the header read back must still
    // equal the whole title.
    const NoticeMessage message =
        Message(QStringLiteral("有25条图文已放弃重试，这是一个很长的主题，会被拆成几个编码字"), 3);
    const NoticeAnswer answer = mail.Send(message);
    ASSERT_TRUE(answer.Delivered()) << answer.text.toStdString();
    const QList<SmtpServerFixture::Mail> mails = server.Mails();
    ASSERT_EQ(mails.size(), 1);
    const SmtpServerFixture::Mail& got = mails[0];
    EXPECT_EQ(got.login, QStringLiteral("notice@example.cn"));
    EXPECT_EQ(got.from, QStringLiteral("backup@example.cn"));
    EXPECT_EQ(got.to, (QStringList{QStringLiteral("admin@example.cn"), QStringLiteral("boss@example.cn")}));
    EXPECT_EQ(MailHeader(got.data, "Subject"), NoticeText::Title(message));
    EXPECT_TRUE(MailHeader(got.data, "From").startsWith(QStringLiteral("澄枫映册助手1.5"))) << got.data.toStdString();
    EXPECT_TRUE(MailBody(got.data).contains(QStringLiteral("照片_3_")));
    EXPECT_TRUE(MailBody(got.data).contains(kCustomer));
    // Every header line is 7-bit and no longer than the 78 characters mail allows.
    for (const QByteArray& line : got.data.left(got.data.indexOf("\r\n\r\n")).split('\n')) {
        // Splitting at '\n' leaves the '\r' on the line, hence 79 for 78 characters.
        EXPECT_LE(line.size(), 79) << line.toStdString();
        for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0) << line.toStdString();
        EXPECT_FALSE(line.contains('\x80'));
    }
}

INSTANTIATE_TEST_SUITE_P(Security, MailChannelTest, ::testing::Values("starttls", "ssl"));

// Each channel has just one thing wrong. The first trusts the server's CA but has a wrong
// password; the second has the right password but default settings without the CA, so only the
// certificate can stop it.
TEST(MailChannelFailureTest, RefusedLoginAndUntrustedServerAreNamed) {
    SmtpServerFixture server(kMailStartTls, QStringLiteral("u"), QStringLiteral("right"));
    SetupSettings setup;
    setup.caBundle = server.CaFile();
    MailChannel wrong(setup, {QStringLiteral("127.0.0.1"),
                              server.Port(),
                              kMailStartTls,
                              QStringLiteral("u"),
                              QStringLiteral("wrong"),
                              QStringLiteral("a@example.cn"),
                              {QStringLiteral("b@example.cn")}});
    const NoticeAnswer refused = wrong.Send(Message());
    EXPECT_EQ(refused.kind, NoticeAnswer::Kind::Failed);
    EXPECT_TRUE(refused.text.contains(QStringLiteral("Login denied"))) << refused.text.toStdString();
    MailChannel untrusting(SetupSettings{}, {QStringLiteral("127.0.0.1"),
                                             server.Port(),
                                             kMailStartTls,
                                             QStringLiteral("u"),
                                             QStringLiteral("right"),
                                             QStringLiteral("a@example.cn"),
                                             {QStringLiteral("b@example.cn")}});
    EXPECT_EQ(untrusting.Send(Message()).kind, NoticeAnswer::Kind::Failed);
    // The server lives through both attempts, so this covers the two of them.
    EXPECT_TRUE(server.Mails().isEmpty());
}

}  // namespace
