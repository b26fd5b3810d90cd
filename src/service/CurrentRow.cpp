/*
 * Guards three names with one mutex; Get copies them under the lock, so a reader never sees the
 * file name of one SetRow beside the custom name of another.
 */
#include "service/CurrentRow.h"

void CurrentRow::SetAccountSet(const QString& name) {
    std::lock_guard lock(mutex_);
    names_.accountSet = name;
}

void CurrentRow::SetRow(const QString& fileName, const QString& customName) {
    std::lock_guard lock(mutex_);
    names_.fileName = fileName;
    names_.customName = customName;
}

void CurrentRow::Clear() {
    std::lock_guard lock(mutex_);
    names_ = Names{};
}

CurrentRow::Names CurrentRow::Get() const {
    std::lock_guard lock(mutex_);
    return names_;
}
