#pragma once

#include <QByteArray>
#include <QString>

// How names travel on an FTP control connection: as UTF-8 when the server speaks it,
// otherwise as bytes of code page 936 (GBK), the system code page of the servers the
// program is installed against.
class FtpNameCodec {
public:
    explicit FtpNameCodec(bool utf8 = true) : utf8_(utf8) {}

    bool IsUtf8() const { return utf8_; }

    // Bytes of a text for the control connection; throws AppError when code page 936
    // cannot hold a character (a '?' in its place would name another file).
    QByteArray Encode(const QString& text) const;
    // Text of bytes the server sent (replies, listings).
    QString Decode(const QByteArray& bytes) const;

private:
    bool utf8_;
};

// A file name that may be sent: not empty, no CR, LF, NUL and no path separator.
// Throws AppError otherwise, before anything reaches the server.
void CheckFtpFileName(const QString& name);
// The same rule as a question: whether CheckFtpFileName lets the name through.
bool IsSendableFtpFileName(const QString& name);
// A folder may hold '/' between its levels, but never CR, LF or NUL.
void CheckFtpFolderName(const QString& folder);
// A raw command: one line, so no CR, LF or NUL.
void CheckFtpCommand(const QString& command);

// The path part of an ftp:// address: each '/'-separated level of the encoded bytes
// percent-encoded, so that curl sends the bytes unchanged.
QByteArray FtpPathSegment(const QByteArray& encodedName);
