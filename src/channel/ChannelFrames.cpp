/*
 * Packs JSON objects into length-prefixed frames and cuts a received byte stream back into them,
 * where one bad frame ends the reading for good.
 */
#include "channel/ChannelFrames.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

QByteArray EncodeFrame(const QJsonObject& message) {
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QByteArray frame(4, '\0');
    // The length counts the body alone, so a body of 300 bytes starts with 00 00 01 2C and the
    // frame is 304 bytes.
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), frame.data());
    return frame + body;
}

FrameReader::Result FrameReader::Next(QJsonObject& message, QString& error) {
    if (broken_) {
        error = QStringLiteral("the stream was broken before");
        return Result::Broken;
    }
    if (buffer_.size() < 4) return Result::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    // Checked before waiting for the body, so an oversized frame is turned down after four bytes
    // instead of being collected.
    if (length > static_cast<quint32>(kMaxFrameBytes)) {
        broken_ = true;
        error = QStringLiteral("a frame of %1 bytes is longer than the limit of %2").arg(length).arg(kMaxFrameBytes);
        return Result::Broken;
    }
    // Nothing is removed yet, so the next call reads the same length again.
    if (buffer_.size() < 4 + static_cast<qint64>(length)) return Result::NeedMore;
    const QByteArray body = buffer_.mid(4, length);
    buffer_.remove(0, 4 + static_cast<qint64>(length));
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        broken_ = true;
        error = QStringLiteral("a frame that is not a JSON object (%1)").arg(parse.errorString());
        return Result::Broken;
    }
    message = document.object();
    return Result::Frame;
}
