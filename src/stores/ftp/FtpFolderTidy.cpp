#include "stores/ftp/FtpFolderTidy.h"

#include "net/FtpClient.h"
#include "stores/ftp/FtpUploadNames.h"
#include "transfer/TemporaryNames.h"

namespace {

const QString kAsideEnd = QStringLiteral(".old") + kFtpTemporarySuffix;

// The temporary copy of the same attempt as an older copy aside, and the other way round.
QString TemporaryOf(const QString& asideName) { return asideName.chopped(kAsideEnd.size()) + kFtpTemporarySuffix; }
QString AsideOf(const QString& temporaryName) { return temporaryName.chopped(kFtpTemporarySuffix.size()) + kAsideEnd; }

}  // namespace

void FtpFolderTidy::BeforeUpload(const QString& finalName) {
    if (!state_.listed.contains(client_.CurrentDir())) TidyListing();
    PutBackHashed(finalName);
}

void FtpFolderTidy::TidyListing() {
    QList<FtpListedFile> files;
    try {
        bool cut = false;  // names past the cap wait for a later run
        files = client_.ListUpTo(client_.ListingCap(), &cut);
    } catch (const FtpSocketError&) {
        throw;
    } catch (const std::exception&) {
        // A folder the server will not list (or lists as an error when empty) holds nothing
        // this could tidy; it is not asked again.
        state_.listed.insert(client_.CurrentDir());
        return;
    }
    const QString ownMark = TemporaryNames::ProcessMark() + u'-';
    QStringList asides;
    QList<FtpListedFile> temporaries;
    QSet<QString> listed;
    for (const FtpListedFile& file : files) {
        listed.insert(file.name);
        const std::optional<FtpTemporaryName> parsed = FtpTemporaryName::Parse(file.name);
        // This process's own attempts are in the store's list of leftovers, which knows more.
        if (!parsed || parsed->attempt.startsWith(ownMark)) continue;
        if (parsed->aside)
            asides.append(file.name);
        else
            temporaries.append(file);
    }
    QSet<QString> stillAside;
    int handled = 0;
    bool more = false;
    for (const QString& aside : asides) {
        const FtpTemporaryName parsed = *FtpTemporaryName::Parse(aside);
        stillAside.insert(aside);
        if (parsed.hashed) {
            QStringList& waiting = state_.hashedAsides[client_.CurrentDir()];
            if (!waiting.contains(aside) && waiting.size() < kMaxHashedAsides) waiting.append(aside);
            continue;
        }
        if (listed.contains(parsed.FinalName())) continue;
        if (handled == kMaxPerListing) {
            more = true;
            break;
        }
        ++handled;
        if (PutBack(aside, parsed.FinalName())) stillAside.remove(aside);
    }
    for (const FtpListedFile& temporary : temporaries) {
        if (more) break;
        // The older copy could not go back: its new copy may be all the server has of it.
        if (stillAside.contains(AsideOf(temporary.name)) || !IsStale(temporary.modified)) continue;
        if (handled == kMaxPerListing) {
            more = true;
            break;
        }
        ++handled;
        try {
            client_.Delete(temporary.name);
        } catch (const FtpReplyError&) {
            // Held by the server, or gone already: a later listing sees it again.
        }
    }
    if (!more) state_.listed.insert(client_.CurrentDir());
}

// No time (a server listing by NLST, or one that leaves the fact out) tells nothing of the age.
bool FtpFolderTidy::IsStale(const QDateTime& modified) const {
    return modified.isValid() && modified.secsTo(now_()) > kStaleAfterSeconds;
}

// Put back only where nothing stands under the final name: on a server that renames onto a
// name, a rename there would put the older copy over a newer one.
bool FtpFolderTidy::PutBack(const QString& asideName, const QString& finalName) {
    if (!FinalAbsent(finalName)) return false;
    try {
        client_.Rename(asideName, finalName);
    } catch (const FtpReplyError&) {
        return false;
    }
    if (record_)
        record_(QStringLiteral("ftp服务器文件夹“%1”中有上次中断的上传移开的旧副本%2，已放回原名%3")
                    .arg(client_.CurrentDir(), asideName, finalName));
    return true;
}

bool FtpFolderTidy::FinalAbsent(const QString& finalName) {
    const FtpSizeAnswer answer = client_.AskSize(finalName);
    if (answer.kind != FtpSizeAnswer::Kind::NoAnswer) return answer.kind == FtpSizeAnswer::Kind::NotThere;
    // Without SIZE only a whole listing can tell that a name is not there.
    try {
        return !client_.IsListed(finalName) && !client_.ListingCut();
    } catch (const FtpSocketError&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

void FtpFolderTidy::DropTemporaryOf(const QString& asideName) {
    try {
        client_.Delete(TemporaryOf(asideName));
    } catch (const FtpReplyError&) {
        // Never made, gone already, or held: nothing to lose either way.
    }
}

void FtpFolderTidy::PutBackHashed(const QString& finalName) {
    const auto it = state_.hashedAsides.find(client_.CurrentDir());
    if (it == state_.hashedAsides.end()) return;
    QStringList& waiting = it.value();
    for (qsizetype i = 0; i < waiting.size();) {
        const std::optional<FtpTemporaryName> parsed = FtpTemporaryName::Parse(waiting.at(i));
        if (!parsed || !parsed->IsFor(finalName)) {
            ++i;
            continue;
        }
        const QString aside = waiting.takeAt(i);
        if (PutBack(aside, finalName)) DropTemporaryOf(aside);
    }
}
