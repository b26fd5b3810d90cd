#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// The names of one folder as its listing gave them, or the refusal of that listing, kept so
// that a login lists a folder at most once however many names it looks up there. Files the
// same login makes, renames or deletes afterwards are kept up to date here.
class FtpListingCache {
public:
    bool Holds(const QString& folder) const { return folder_ == folder; }
    void Keep(const QString& folder, const QStringList& names);
    void KeepFailure(const QString& folder, std::exception_ptr failure);
    void Clear();

    // The name as the listing spells it, letter case ignored; nullopt when it is not listed.
    // Throws the kept failure again.
    std::optional<QString> Find(const QString& name) const;

    void Added(const QString& folder, const QString& name);
    void Removed(const QString& folder, const QString& name);

private:
    std::optional<QString> folder_;
    QHash<QString, QString> byFoldedName_;  // first spelling listed wins, as in a linear search
    std::exception_ptr failure_;
};
