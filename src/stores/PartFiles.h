#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <functional>

// "T_BlockList" + index: the name of a part file in the part folder.
QString PartFileName(int index);

// The part files of one local file, as cut into the part folder.
struct PartSet {
    QString folder;
    qint64 partSize = 0;
    qint64 fileSize = 0;
    int count = 0;

    QString PathOf(int index) const;
    qint64 SizeOf(int index) const;  // partSize, except the last part: the rest of the file
};

// Sees every byte of the file once, in order, with the index of the part it goes into.
using PartBytes = std::function<void(int partIndex, QByteArrayView bytes)>;

// Cuts the local file into "T_BlockList0", "T_BlockList1", ... of partSize bytes in
// partFolder (created when missing), replacing older part files of those names. The file
// is read once, one buffer at a time, so its size never decides how much memory is used;
// its size is the number of bytes read. Each part file appears under its name only when
// complete. Throws LocalFileError when the file cannot be read or a part cannot be written.
PartSet CutParts(const QString& localPath, const QString& partFolder, qint64 partSize, const PartBytes& onBytes = {});
