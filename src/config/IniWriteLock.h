#pragma once

#include <QLockFile>
#include <QString>
#include <mutex>

// Held around each rewrite of a profile file: a write reads the whole file, changes it and
// replaces it, so two writers at once would each put back the file without the other's keys.
// One mutex keeps the threads of this process apart; a lock file beside the file ("<file>.lock",
// QLockFile: a crashed holder's lock is taken over) keeps other processes out, such as a second
// copy started from the same folder.
class IniWriteLock {
public:
    static constexpr int kWaitMs = 10000;

    // Throws AppError when another process holds the file's lock longer than kWaitMs.
    explicit IniWriteLock(const QString& iniPath);
    ~IniWriteLock();
    IniWriteLock(const IniWriteLock&) = delete;
    IniWriteLock& operator=(const IniWriteLock&) = delete;

private:
    std::unique_lock<std::mutex> inProcess_;
    QLockFile file_;
};
