#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The frames of the channel between the service and its windows: a 4-byte length (big
// endian) and that many bytes of one JSON object. Nothing longer than kMaxFrameBytes is
// ever sent or taken: a peer that announces more is cut off.
constexpr qint32 kMaxFrameBytes = 1 << 20;

QByteArray EncodeFrame(const QJsonObject& message);

// Collects the bytes of one connection and gives back its frames in order.
class FrameReader {
public:
    enum class Result { Frame, NeedMore, Broken };

    void Append(const char* data, qint64 size) { buffer_.append(data, size); }
    // The next whole frame into `message`; Broken with `error` set when the stream cannot be
    // read further (too long, not a JSON object): the connection must then be closed.
    Result Next(QJsonObject& message, QString& error);

private:
    QByteArray buffer_;
    bool broken_ = false;
};
