#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// The names of one folder as its listing gave them, or the refusal of that listing, kept so
// that a login lists a folder at most once however many names it looks up there. Files the
// same login makes, renames or deletes afterwards are kept up to date here. Names match
// exactly: on a server that tells letter case apart, "A.JPG" is another file than "a.jpg".
class FtpListingCache {
public:
    bool Holds(const QString& folder) const { return folder_ == folder; }
    // cut: the listing ended at a cap, and names beyond it were never read.
    void Keep(const QString& folder, const QStringList& names, bool cut = false);
    void KeepFailure(const QString& folder, std::exception_ptr failure);
    void Clear();

    // Throws the kept failure again.
    bool Contains(const QString& name) const;
    bool Cut() const { return cut_; }

    void Added(const QString& folder, const QString& name);
    void Removed(const QString& folder, const QString& name);

private:
    std::optional<QString> folder_;
    QSet<QString> names_;
    bool cut_ = false;
    std::exception_ptr failure_;
};
