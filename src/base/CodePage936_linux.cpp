/*
 * Converts with a fresh Qt converter for each call, so no state passes between texts.
 */
#include "base/CodePage936.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace CodePage936 {

std::optional<QByteArray> Encode(const QString& text) {
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    if (!encoder.isValid()) return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) return std::nullopt;
    return bytes;
}

QString Decode(const QByteArray& bytes) {
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    // Without the converter each byte becomes the character of the same number, which keeps ASCII
    // names readable; Encode gives up instead.
    if (!decoder.isValid()) return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

}  // namespace CodePage936
