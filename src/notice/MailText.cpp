/*
 * Builds the complete text of a mail, headers and body, as bytes ready for SMTP. Compose writes
 * the headers one by one, passes the sender's name and the subject through EncodedWords, and ends
 * with the body in base64. The result is ASCII as long as the addresses are, since these go in as
 * UTF-8 without encoding.
 */
#include "notice/MailText.h"

#include <QLocale>
#include <QUuid>

namespace MailText {

namespace {

// 52 characters of base64: an encoded word of 64, which leaves room for "Subject: " on its line.
constexpr int kWordBytes = 39;

bool PlainAscii(const QString& text) {
    // Besides control characters and non-ASCII, =, ? and the quote are refused, since they could
    // be read as part of an encoded word or a quoted string.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'=' || c == u'?' || c == u'"') return false;
    return true;
}

// Splits the UTF-8 bytes of the text into pieces of at most kWordBytes that never cut a
// character: an encoded word must hold whole characters.
QList<QByteArray> Pieces(const QString& text) {
    QList<QByteArray> pieces;
    QByteArray current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted as one; its halves alone are not valid UTF-8.
        const qsizetype length = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        // Thirteen Chinese characters of 3 bytes fill a piece exactly (39); the fourteenth would
        // make 42 and starts the next one.
        if (current.size() + bytes.size() > kWordBytes) pieces.append(std::exchange(current, {}));
        current += bytes;
    }
    if (!current.isEmpty()) pieces.append(current);
    return pieces;
}

QByteArray Base64Lines(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76) lines += encoded.mid(at, 76) + "\r\n";
    return lines;
}

QByteArray Header(const char* name, const QByteArray& value) { return QByteArray(name) + ": " + value + "\r\n"; }

// The right side of the message id: the host's name where it is plain ASCII.
QByteArray IdHost(const QString& host) {
    // Other characters are dropped, not replaced: "PC_01" gives "PC01", and a name with nothing
    // left gives "localhost".
    QByteArray plain;
    for (QChar c : host)
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            plain += char(c.unicode());
        else if (c == u'-' || c == u'.')
            plain += char(c.unicode());
    return plain.isEmpty() ? QByteArrayLiteral("localhost") : plain;
}

QByteArray Address(const QString& address) { return '<' + address.trimmed().toUtf8() + '>'; }

QByteArray Zone(const QDateTime& date) {
    const int offset = date.offsetFromUtc() / 60;
    // The sign is taken before the division: at -30 minutes the hours are 0 and would lose it. An
    // offset of -12600 s is -210 minutes and gives "-0330".
    const char sign = offset < 0 ? '-' : '+';
    return sign + QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') +
           QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0');
}

}  // namespace

QByteArray EncodedWords(const QString& text) {
    if (PlainAscii(text)) return text.toLatin1();
    QList<QByteArray> words;
    for (const QByteArray& piece : Pieces(text)) words.append("=?UTF-8?B?" + piece.toBase64() + "?=");
    // A reader drops the fold between neighbouring encoded words, so the pieces join again without
    // a gap.
    return words.join("\r\n ");
}

QByteArray Compose(const Mail& mail) {
    QByteArray to;
    for (const QString& address : mail.to) to += (to.isEmpty() ? "" : ",\r\n ") + Address(address);
    const QByteArray from = mail.fromName.isEmpty() ? Address(mail.fromAddress)
                                                    : EncodedWords(mail.fromName) + "\r\n " + Address(mail.fromAddress);
    const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    const QDateTime date = mail.date.isValid() ? mail.date : QDateTime::currentDateTime();
    QByteArray text;
    // The C locale keeps the day and month names English, as mail requires, whatever the system's
    // language.
    text += Header("Date",
                   QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() + Zone(date));
    text += Header("From", from);
    text += Header("To", to);
    text += Header("Subject", EncodedWords(mail.subject));
    text += Header("Message-ID", '<' + id + '@' + IdHost(mail.messageIdHost) + '>');
    text += Header("MIME-Version", "1.0");
    text += Header("Content-Type", "text/plain; charset=UTF-8");
    text += Header("Content-Transfer-Encoding", "base64");
    // The empty line ends the headers; no header may be added after it.
    text += "\r\n";
    QString body = mail.body;
    // Bringing CR LF down to LF first keeps an existing CR LF from becoming CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    text += Base64Lines(body.toUtf8());
    return text;
}

}  // namespace MailText
