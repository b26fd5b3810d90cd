#include "net/FtpListingCache.h"

void FtpListingCache::Keep(const QString& folder, const QStringList& names) {
    Clear();
    folder_ = folder;
    byFoldedName_.reserve(names.size());
    // QHash::insert replaces; filled from the back, the first spelling listed wins.
    for (auto it = names.crbegin(); it != names.crend(); ++it) byFoldedName_.insert(it->toCaseFolded(), *it);
}

void FtpListingCache::KeepFailure(const QString& folder, std::exception_ptr failure) {
    Clear();
    folder_ = folder;
    failure_ = std::move(failure);
}

void FtpListingCache::Clear() {
    folder_.reset();
    byFoldedName_.clear();
    byFoldedName_.squeeze();
    failure_ = nullptr;
}

std::optional<QString> FtpListingCache::Find(const QString& name) const {
    if (failure_) std::rethrow_exception(failure_);
    const auto it = byFoldedName_.constFind(name.toCaseFolded());
    if (it == byFoldedName_.cend()) return std::nullopt;
    return *it;
}

void FtpListingCache::Added(const QString& folder, const QString& name) {
    if (!Holds(folder)) return;
    // What a refused listing would say now is unknown; the next look-up lists again.
    if (failure_) return Clear();
    const QString key = name.toCaseFolded();
    if (!byFoldedName_.contains(key)) byFoldedName_.insert(key, name);
}

void FtpListingCache::Removed(const QString& folder, const QString& name) {
    if (!Holds(folder) || failure_) return;
    const auto it = byFoldedName_.find(name.toCaseFolded());
    if (it != byFoldedName_.end() && *it == name) byFoldedName_.erase(it);
}
