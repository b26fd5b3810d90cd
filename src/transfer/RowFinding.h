#pragma once

#include <QString>

#include "transfer/CopyState.h"

// A file as one store holds it.
struct RemoteFile {
    bool present = false;
    qint64 size = -1;  // -1: the store gave no size
    QString ref;       // what the store needs to fetch it: its listed name, id or link
};

// How the bytes of a copy compare with the local file.
struct ContentAnswer {
    enum class Kind { Same, Differs, Gone, Failed };
    Kind kind = Kind::Same;
    QString detail;
};

// The verdict on one row for one store: the worst state of its files, and what is wrong
// with each file that is not fine ("l_a.jpg缺失；a.jpg大小不符（本地10字节，存储上8字节）").
struct RowFinding {
    qint32 rowId = -1;
    CopyState state = CopyState::Ok;
    QString detail;
    bool anyMissing = false;  // a file of the row is not on the store
    bool anyDiffers = false;  // a file of the row is there with other bytes than the local one

    void Add(const QString& name, CopyState fileState, const QString& why = {});
};
