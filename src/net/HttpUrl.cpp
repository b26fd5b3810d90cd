/*
 * EncodeUrl makes the bytes to send and RedactedUrl the text to show. Both work on the plain text
 * without splitting the address into its parts.
 */
#include "net/HttpUrl.h"

#include <QRegularExpression>

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// '%' is not decided here but in EncodeUrl, which has to look at the two characters after it.
bool NeedsEscape(unsigned char byte) {
    if (byte <= 0x20 || byte >= 0x7F) return true;
    return QByteArrayView("\"<>\\^`{|}").contains(char(byte));
}

void AppendEscape(QByteArray& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out.append('%');
    out.append(kHex[byte >> 4]);
    out.append(kHex[byte & 0x0F]);
}

}  // namespace

QByteArray EncodeUrl(const QString& url) {
    const QByteArray utf8 = url.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // The bound makes sure both digits exist. "%41" stays, so an encoded address is not
        // encoded twice, while "100%" becomes "100%25".
        const bool keptEscape =
            byte == '%' && i + 2 < utf8.size() && IsHexDigit(utf8[i + 1]) && IsHexDigit(utf8[i + 2]);
        if ((byte == '%' && !keptEscape) || NeedsEscape(byte))
            AppendEscape(out, byte);
        else
            out.append(char(byte));
    }
    return out;
}

QString RedactedUrl(const QString& url) {
    // The name must follow a separator, so "mycode=1" is left alone. "?code=abc&x=1" becomes
    // "?code=***&x=1".
    static const QRegularExpression secret(
        QStringLiteral("([?&;#](?:access_token|refresh_token|client_secret|code)=)[^&#]*"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = url;
    return text.replace(secret, QStringLiteral("\\1***"));
}
