#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// An Internet mail message (RFC 5322) in UTF-8: header texts beyond ASCII as RFC 2047
// encoded words, the body base64 in lines of 76, every line ended by CR LF.
namespace MailText {

// The text as encoded words of at most 75 characters each, folded onto continuation lines;
// pure ASCII without specials comes back as it is.
QByteArray EncodedWords(const QString& text);

struct Mail {
    QString fromName;
    QString fromAddress;
    QStringList to;
    QString subject;
    QString body;
    QDateTime date;
    QString messageIdHost;
};

QByteArray Compose(const Mail& mail);

}  // namespace MailText
