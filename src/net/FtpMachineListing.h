#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "net/FtpNames.h"

// A file of a machine listing (MLSD): its name and, where the server says, its size and the
// time it was last written.
struct FtpListedFile {
    QString name;
    qint64 size = -1;    // -1: no size fact
    QDateTime modified;  // UTC, as the modify fact says it; invalid: no such fact
};

// The plain files of an MLSD answer ("type=file;size=1234;modify=...; name" per line);
// folders, links and lines without a name are left out. Names are decoded with the codec
// of the control connection.
QList<FtpListedFile> ParseMachineListing(const QByteArray& listing, const FtpNameCodec& codec);
