#include "stores/ftp/FtpUploadNames.h"

#include "transfer/TemporaryNames.h"

namespace {

const QString kAsideMark = QStringLiteral(".old");

QString StemOf(const QString& finalName) {
    // A final name that looks like a hash is hashed too, so that a stem never says wrongly
    // which it is.
    if (finalName.toUtf8().size() <= kFtpSpeltOutMax && !TemporaryNames::IsNameHash(finalName)) return finalName;
    return TemporaryNames::NameHash(finalName);
}

}  // namespace

bool IsFtpTemporaryName(const QString& name) { return name.endsWith(kFtpTemporarySuffix, Qt::CaseInsensitive); }

FtpUploadNames FtpUploadNames::For(const QString& finalName) {
    const QString base = StemOf(finalName) + u'.' + TemporaryNames::NextAttempt();
    return {finalName, base + kFtpTemporarySuffix, base + kAsideMark + kFtpTemporarySuffix};
}

bool FtpTemporaryName::IsFor(const QString& finalName) const { return stem == StemOf(finalName); }

std::optional<FtpTemporaryName> FtpTemporaryName::Parse(const QString& name) {
    if (!IsFtpTemporaryName(name)) return std::nullopt;
    QString rest = name.chopped(kFtpTemporarySuffix.size());
    FtpTemporaryName parsed;
    parsed.aside = rest.endsWith(kAsideMark);
    if (parsed.aside) rest.chop(kAsideMark.size());
    const qsizetype dot = rest.lastIndexOf(u'.');
    if (dot <= 0) return std::nullopt;
    parsed.attempt = rest.mid(dot + 1);
    parsed.stem = rest.left(dot);
    if (!TemporaryNames::IsAttempt(parsed.attempt)) return std::nullopt;
    parsed.hashed = TemporaryNames::IsNameHash(parsed.stem);
    return parsed;
}

void FtpLeftovers::Add(FtpLeftover leftover) {
    items_.append(std::move(leftover));
    while (items_.size() > kMax) items_.removeFirst();
}

QList<FtpLeftover> FtpLeftovers::TakeIn(const QString& folder) {
    QList<FtpLeftover> taken;
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->folder != folder) {
            ++it;
            continue;
        }
        taken.append(std::move(*it));
        // erase already returns the entry after the removed one, so this branch must not advance
        // the iterator as well.
        it = items_.erase(it);
    }
    return taken;
}
