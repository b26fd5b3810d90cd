#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>

// A program this process downloaded and found to be its maker's: where it was saved and the
// bytes that passed the check. Only such a program is ever started, and only while the file
// still holds those bytes.
struct VerifiedProgram {
    QString path;
    quint64 size = 0;
    QByteArray sha256;  // 32 bytes
    int release = 0;
};

// The record of the verified upgrader: set by the download job once the check and the rename
// have succeeded, read by the exit on the GUI thread.
class VerifiedProgramRecord {
public:
    void Set(VerifiedProgram program) {
        std::lock_guard lock(mutex_);
        program_ = std::move(program);
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        program_.reset();
    }
    std::optional<VerifiedProgram> Get() const {
        std::lock_guard lock(mutex_);
        return program_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<VerifiedProgram> program_;
};
