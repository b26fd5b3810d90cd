/*
 * Shortens a service's answer for quoting; a surrogate pair straddling the limit is dropped whole,
 * leaving 1023 units.
 */
#include "net/AnswerQuote.h"

namespace AnswerQuote {

QString Cut(const QString& text) {
    if (text.size() <= kMaxChars) return text;
    qsizetype end = kMaxChars;
    if (text.at(end - 1).isHighSurrogate()) --end;
    return text.left(end) + QStringLiteral("……（共%1字符）").arg(text.size());
}

QString Of(const QByteArray& body) { return Cut(QString::fromUtf8(body)); }

}  // namespace AnswerQuote
