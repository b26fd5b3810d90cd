#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>
#include <QString>
#include <functional>
#include <optional>

#include "transfer/RowFinding.h"
#include "transfer/VerifyRow.h"

// Lower-case hexadecimal MD5 of a file, read in pieces; the stop query is asked between
// pieces. Nothing when the file cannot be read or a stop was asked for.
std::optional<QByteArray> Md5OfLocalFile(const QString& path, const std::function<bool()>& stopAsked);

// A write-only device that keeps nothing but the MD5 and the count of what it was given:
// a copy is compared without landing on disk.
class Md5Sink final : public QIODevice {
public:
    Md5Sink();
    QByteArray Hex() const { return hash_.result().toHex(); }
    qint64 Count() const { return count_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    QCryptographicHash hash_{QCryptographicHash::Md5};
    qint64 count_ = 0;
};

// The answer for a copy whose bytes were fetched: the same bytes as the local file or not.
// A local file that cannot be read leaves nothing to compare with.
ContentAnswer CompareWithLocal(const LocalFile& local, qint64 remoteBytes, const QByteArray& remoteMd5,
                               const std::function<bool()>& stopAsked);
