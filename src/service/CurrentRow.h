#pragma once

#include <QString>
#include <mutex>

// The row being handled as the transfer list and the status bar show it: the worker writes
// it, any thread that adds an entry reads it.
class CurrentRow {
public:
    struct Names {
        QString accountSet;
        QString customName;
        QString fileName;
    };

    void SetAccountSet(const QString& name);
    void SetRow(const QString& fileName, const QString& customName);
    void Clear();
    Names Get() const;

private:
    mutable std::mutex mutex_;
    Names names_;
};
