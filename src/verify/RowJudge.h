#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "verify/CopyState.h"
#include "verify/VerifyRow.h"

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

namespace RowJudge {

// The copy of a file on the store (looked up by the file's name; the local side tells a
// store whether a name its listing lacks is worth asking for again).
using Lookup = std::function<RemoteFile(const LocalFile& local)>;
// Fetches the copy and compares it with the local file; called only for files present on
// both sides with equal sizes, when the row's content is compared.
using Compare = std::function<ContentAnswer(const LocalFile& local, const RemoteFile& remote)>;
// Whether the store keeps a copy of a local file that is there (its own rule, the one its
// upload follows: the netdisk takes no empty file).
using Keeps = std::function<bool(const LocalFile& local)>;

RowFinding Judge(
    const VerifyRow& row, const Lookup& lookup, const Compare& compare,
    const Keeps& keeps = [](const LocalFile&) { return true; });

// One file: nothing when it is not expected (a variant neither here nor on the store, or
// one the store does not keep and does not have).
std::optional<CopyState> JudgeFile(const LocalFile& local, const RemoteFile& remote, bool rowFile, bool compareContent,
                                   const Compare& compare, QString& why, bool storeKeeps = true);

}  // namespace RowJudge
