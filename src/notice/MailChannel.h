#pragma once

#include <QString>
#include <QStringList>
#include <atomic>

#include "notice/NoticeChannel.h"

struct SetupSettings;

// Mail over SMTP with libcurl: TLS from the start (ssl, port 465) or STARTTLS (starttls, port
// 587 or 25; the upgrade is required, never skipped) or neither (none), with a login when a
// user is set, one sender and one or more recipients. The server's certificate is checked as
// the HTTP clients check theirs (system roots plus Http/CaBundle).
class MailChannel final : public NoticeChannel {
public:
    struct Account {
        QString host;
        int port = 465;
        QString security;  // kMailNone, kMailStartTls, kMailSsl
        QString user;
        QString password;
        QString from;
        QStringList to;
    };

    MailChannel(const SetupSettings& setup, Account account);

    QString Key() const override { return QStringLiteral("mail"); }
    QString DisplayName() const override { return QStringLiteral("邮件"); }
    NoticeAnswer Send(const NoticeMessage& message) override;
    void Abort() override { abort_.store(true); }

private:
    NoticeAnswer Transfer(const QByteArray& mail);

    QString caBundle_;
    Account account_;
    std::atomic<bool> abort_{false};
};
