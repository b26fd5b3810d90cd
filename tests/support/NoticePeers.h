#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/HttpsFakeFixture.h"
#include "support/PythonPeer.h"

// The chat robots and the webhook recorder of the HTTPS fake (routes_robots.py), set up and
// read through its control channel.
class RobotFake {
public:
    explicit RobotFake(const HttpsFakeFixture& fake) : fake_(fake) {}

    // A DingTalk robot; its webhook address. secret empty: no 加签; keywords empty: none.
    QString AddDingtalk(const QString& token, const QString& secret = {}, const QStringList& keywords = {},
                        int block = 0) const;
    // A WeCom robot; its webhook address.
    QString AddWecom(const QString& key, int block = 0) const;
    QString WebhookUrl(const QString& name = QStringLiteral("notices")) const;

    // The messages the robots took, in order ({"title", "text"} / {"content"}).
    QJsonArray DingtalkMessages() const;
    QJsonArray WecomMessages() const;
    // The JSON documents the webhook recorder received, in order.
    QList<QJsonObject> WebhookDocuments() const;

private:
    const HttpsFakeFixture& fake_;
};

// A real SMTP server on loopback (tests/peers/smtp_server.py, aiosmtpd) with a test CA of its
// own; started by the constructor, stopped by the destructor.
class SmtpServerFixture {
public:
    struct Mail {
        QString from;
        QStringList to;
        QString login;
        QByteArray data;
    };

    // security: "starttls", "ssl" or "none"; a user makes the login required.
    explicit SmtpServerFixture(const QString& security, const QString& user = {}, const QString& password = {});
    SmtpServerFixture(const SmtpServerFixture&) = delete;
    SmtpServerFixture& operator=(const SmtpServerFixture&) = delete;

    int Port() const { return peer_.Port(); }
    QString CaFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    QList<Mail> Mails() const;

private:
    QTemporaryDir dir_;
    PythonPeer peer_;
};

// The header's value with its encoded words decoded (RFC 2047, B encoding, UTF-8), and the
// base64 body decoded.
QString MailHeader(const QByteArray& mail, const QByteArray& name);
QString MailBody(const QByteArray& mail);
