/*
 * Delivers a notice as one mail through libcurl. Send fills a MailText::Mail from the message and
 * the account, and Transfer hands the composed bytes to the server, reading them through
 * ReadUpload while Progress watches the abort flag. Each Transfer makes its own curl handle, so no
 * connection is kept between mails; a failure comes back as a NoticeAnswer with the server's or
 * libcurl's reason.
 */
#include "notice/MailChannel.h"

#include <curl/curl.h>

#include <QDateTime>
#include <cstring>
#include <memory>

#include "config/SetupSettings.h"
#include "net/CurlGlobal.h"
#include "net/HttpTrust.h"
#include "notice/MailText.h"
#include "notice/NoticeMessage.h"
#include "notice/NoticeSettings.h"

namespace {

// The transfer limit counts from the start of the request, connecting included: a connection that
// takes 9 s leaves 21 s for login and sending.
constexpr long kConnectTimeoutMs = 10000;
constexpr long kTransferTimeoutMs = 30000;

struct Upload {
    QByteArray bytes;
    qsizetype at = 0;
};

// Copies the next part of the mail, at most size * count bytes. At the end nothing is left, and
// the 0 returned tells libcurl that the mail is complete.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const size_t left = size_t(upload->bytes.size() - upload->at);
    const size_t take = std::min(left, size * count);
    std::memcpy(buffer, upload->bytes.constData() + upload->at, take);
    upload->at += qsizetype(take);
    return take;
}

// Any value but 0 makes libcurl break off the transfer, so Abort from another thread takes effect
// at the next progress call.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

QByteArray Angle(const QString& address) { return '<' + address.trimmed().toUtf8() + '>'; }

}  // namespace

MailChannel::MailChannel(const SetupSettings& setup, Account account)
    : caBundle_(setup.caBundle), account_(std::move(account)) {}

NoticeAnswer MailChannel::Send(const NoticeMessage& message) {
    MailText::Mail mail;
    mail.fromName = message.identity.program;
    // Transfer picks the envelope's sender by the same rule; change both together, or the header
    // and the envelope would name different senders.
    mail.fromAddress = account_.from.isEmpty() ? account_.user : account_.from;
    mail.to = account_.to;
    mail.subject = NoticeText::Title(message);
    mail.body = NoticeText::Plain(message);
    mail.date = QDateTime::currentDateTime();
    mail.messageIdHost = message.identity.computer;
    // An abort of an earlier mail would otherwise stop this one at its first progress call.
    abort_.store(false);
    try {
        return Transfer(MailText::Compose(mail));
    } catch (const std::exception& e) {
        return NoticeAnswer::Fail(DisplayName() + QStringLiteral("无法送达：") + QString::fromUtf8(e.what()));
    }
}

NoticeAnswer MailChannel::Transfer(const QByteArray& mail) {
    InitCurlOnce();
    const CurlEasyPtr handle(curl_easy_init());
    if (!handle) return NoticeAnswer::Fail(QStringLiteral("邮件无法送达：libcurl 无法初始化"));
    CURL* curl = handle.get();
    const bool ssl = account_.security == kMailSsl;
    const QByteArray url = (ssl ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://")) +
                           account_.host.trimmed().toUtf8() + ':' + QByteArray::number(account_.port);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(account_.security == kMailNone ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    HttpTrust trust(caBundle_);
    trust.Apply(curl);
    const QByteArray user = account_.user.toUtf8();
    const QByteArray password = account_.password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = Angle(account_.from.isEmpty() ? account_.user : account_.from);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, ListDeleter> recipients;
    for (const QString& to : account_.to)
        recipients.reset(curl_slist_append(recipients.release(), Angle(to).constData()));
    // libcurl does not copy this list, nor what READDATA, XFERINFODATA and ERRORBUFFER point to;
    // all of them must live until curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
    Upload upload{mail, 0};
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(mail.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
    // Keeps libcurl from using signals for its timeouts, which do not work in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without this 0 libcurl never calls Progress, and Abort would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abort_);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(curl);
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    if (code == CURLE_OK)
        return NoticeAnswer::Ok(
            QStringLiteral("邮件服务器已接收（%1，收件人%2位）").arg(reply).arg(account_.to.size()));
    // libcurl does not fill the buffer for every error; the general text for the code stands in.
    const QString detail = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code));
    QString text = QStringLiteral("邮件无法送达：") + detail;
    if (reply > 0) text += QStringLiteral("（服务器回答 %1）").arg(reply);
    return NoticeAnswer::Fail(text);
}
