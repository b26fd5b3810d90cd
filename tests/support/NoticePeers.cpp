/*
 * Registers chat robots with the HTTPS fake, reads back what they and the webhook recorder took,
 * and decodes mails received by an SMTP server process. RobotFake keeps only a reference to the
 * HTTPS fixture, which must outlive it; the messages stay in the fake and are fetched anew on each
 * call. The SMTP server leaves its mails as numbered JSON files in the fixture's folder. Mails()
 * turns them into structs, whose raw data MailHeader and MailBody then decode.
 */
#include "support/NoticePeers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

QString RobotFake::AddDingtalk(const QString& token, const QString& secret, const QStringList& keywords,
                               int block) const {
    fake_.Control("POST", QStringLiteral("/__control/robots/dingtalk"),
                  {{QStringLiteral("access_token"), token},
                   {QStringLiteral("secret"), secret},
                   {QStringLiteral("keywords"), QJsonArray::fromStringList(keywords)},
                   {QStringLiteral("block"), block}});
    // The token goes into the address unescaped, so it must consist of characters that a query
    // value can hold as they are.
    return fake_.BaseUrl() + QStringLiteral("/robot/send?access_token=") + token;
}

QString RobotFake::AddWecom(const QString& key, int block) const {
    fake_.Control("POST", QStringLiteral("/__control/robots/wecom"),
                  {{QStringLiteral("key"), key}, {QStringLiteral("block"), block}});
    return fake_.BaseUrl() + QStringLiteral("/cgi-bin/webhook/send?key=") + key;
}

QString RobotFake::WebhookUrl(const QString& name) const { return fake_.BaseUrl() + QStringLiteral("/hook/") + name; }

QJsonArray RobotFake::DingtalkMessages() const {
    return QJsonDocument::fromJson(fake_.Control("GET", QStringLiteral("/__control/robots/messages?kind=dingtalk")))
        .object()
        .value(u"messages")
        .toArray();
}

QJsonArray RobotFake::WecomMessages() const {
    return QJsonDocument::fromJson(fake_.Control("GET", QStringLiteral("/__control/robots/messages?kind=wecom")))
        .object()
        .value(u"messages")
        .toArray();
}

QList<QJsonObject> RobotFake::WebhookDocuments() const {
    QList<QJsonObject> documents;
    // The recorder keeps each body as text inside its own JSON, hence the second parse. A body
    // that is no JSON object still adds an empty one, so the list length equals the number of
    // requests.
    for (const QJsonValue& request : fake_.Requests(QStringLiteral("webhook")))
        documents.append(QJsonDocument::fromJson(request.toObject().value(u"text").toString().toUtf8()).object());
    return documents;
}

namespace {

QStringList SmtpArguments(const QString& dir, const QString& security, const QString& user, const QString& password) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/smtp_server.py"), QStringLiteral("--dir"), dir,
                     QStringLiteral("--security"), security};
    // A password without a user is ignored: both arguments are passed together or not at all.
    if (!user.isEmpty()) args << QStringLiteral("--user") << user << QStringLiteral("--password") << password;
    return args;
}

}  // namespace

SmtpServerFixture::SmtpServerFixture(const QString& security, const QString& user, const QString& password)
    : peer_(QStringLiteral("SMTP server"), SmtpArguments(dir_.path(), security, user, password),
            dir_.filePath(QStringLiteral("smtp.log"))) {}

QList<SmtpServerFixture::Mail> SmtpServerFixture::Mails() const {
    QList<Mail> mails;
    const QDir folder(dir_.filePath(QStringLiteral("mails")));
    // Counts up from 1.json and stops at the first file that cannot be opened; with 1, 2 and 4
    // present, two mails are returned. A mail that arrives later is seen by the next call.
    for (int n = 1;; ++n) {
        QFile file(folder.filePath(QStringLiteral("%1.json").arg(n)));
        if (!file.open(QIODevice::ReadOnly)) break;
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        QStringList to;
        for (const QJsonValue& address : json.value(u"to").toArray()) to.append(address.toString());
        mails.append({json.value(u"from").toString(), to, json.value(u"login").toString(),
                      QByteArray::fromBase64(json.value(u"data_b64").toString().toLatin1())});
    }
    return mails;
}

namespace {

QByteArray HeaderText(const QByteArray& mail, const QByteArray& name) {
    const qsizetype end = mail.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = mail.left(end).split('\n');
    QByteArray value;
    bool inside = false;
    for (QByteArray line : lines) {
        line = line.chopped(line.endsWith('\r') ? 1 : 0);
        // Only lines directly after the wanted header count as its continuation; any other line
        // clears the flag. If the header occurs twice, the later value replaces the earlier one.
        if (inside && (line.startsWith(' ') || line.startsWith('\t'))) {
            value += line;  // folding: the line break and the space between two words go
            continue;
        }
        inside = false;
        if (line.toLower().startsWith(name.toLower() + ':')) {
            value = line.mid(name.size() + 1).trimmed();
            inside = true;
        }
    }
    return value;
}

}  // namespace

QString MailHeader(const QByteArray& mail, const QByteArray& name) {
    QString value = QString::fromLatin1(HeaderText(mail, name));
    // The pattern takes in the whitespace around an encoded word, so a folded value joins without
    // gaps: "=?UTF-8?B?QUI=?= =?UTF-8?B?Qw==?=" becomes "ABC". Each word is decoded by itself and
    // must hold whole UTF-8 characters.
    static const QRegularExpression word(QStringLiteral(R"(\s*=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=\s*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString decoded;
    qsizetype at = 0;
    for (auto it = word.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        decoded += value.mid(at, match.capturedStart() - at);
        decoded += QString::fromUtf8(QByteArray::fromBase64(match.captured(1).toLatin1()));
        at = match.capturedEnd();
    }
    // Text after the last encoded word; for a value with no encoded word, at is still 0 and this
    // is the whole value.
    return decoded + value.mid(at);
}

QString MailBody(const QByteArray& mail) {
    const qsizetype end = mail.indexOf("\r\n\r\n");
    // Skips the four bytes of the blank line. All that follows is taken as one base64 text, so
    // this suits single-part mails only.
    QByteArray body = mail.mid(end + 4);
    body.replace("\r\n", "");
    return QString::fromUtf8(QByteArray::fromBase64(body));
}
