/*
 * Holds one folder's listing outcome, its names or its refusal, and drops the old outcome whole
 * before storing a new one; Holds has to be asked before Contains, which takes no folder.
 */
#include "net/FtpListingCache.h"

void FtpListingCache::Keep(const QString& folder, const QStringList& names, bool cut) {
    Clear();
    folder_ = folder;
    names_ = QSet<QString>(names.cbegin(), names.cend());
    cut_ = cut;
}

void FtpListingCache::KeepFailure(const QString& folder, std::exception_ptr failure) {
    Clear();
    folder_ = folder;
    failure_ = std::move(failure);
}

void FtpListingCache::Clear() {
    folder_.reset();
    names_.clear();
    names_.squeeze();
    cut_ = false;
    failure_ = nullptr;
}

bool FtpListingCache::Contains(const QString& name) const {
    // The name set is empty after a refusal, so answering from it would report every file as
    // absent.
    if (failure_) std::rethrow_exception(failure_);
    return names_.contains(name);
}

void FtpListingCache::Added(const QString& folder, const QString& name) {
    if (!Holds(folder)) return;
    // What a refused listing would say now is unknown; the next look-up lists again.
    if (failure_) return Clear();
    names_.insert(name);
}

void FtpListingCache::Removed(const QString& folder, const QString& name) {
    if (!Holds(folder) || failure_) return;
    names_.remove(name);
}
