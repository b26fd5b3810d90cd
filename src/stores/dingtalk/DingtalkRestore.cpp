/*
 * Finds files by name in the storage folder and downloads them, reading the folder's listing only
 * as far as the wanted names need. The pages read so far live in a DingtalkFolderIndex held by
 * reference, so its progress outlasts a single lookup: Find answers from it first and then
 * continues at its nextToken. ListFolder and DownloadEntry both go through Lookup, which turns
 * exceptions into outcomes and remembers a failed listing. A file found is fetched by Download
 * into a temporary path, and Finish puts it in place once its size agrees with the listing.
 */
#include "stores/dingtalk/DingtalkRestore.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "base/AppError.h"
#include "logs/LocationCodes.h"
#include "stores/FailureKind.h"
#include "stores/LocalDownloadName.h"
#include "stores/RestoredFilePlacement.h"
#include "stores/dingtalk/DingtalkJson.h"
#include "stores/dingtalk/DingtalkSession.h"

DingtalkRestore::DingtalkRestore(DingtalkSession& session, DingtalkFolderIndex& index)
    : session_(session), index_(index) {
    // Runs while a file is being received: it reports the bytes to the progress display, if there
    // is one, and answers false once a stop is requested.
    session_.OssClient().SetReceiveProgress([this](qint64, qint64 count) {
        if (session_.StopRequested()) return false;
        if (DingtalkProgress* progress = session_.Env().progress) progress->PartBytes(count);
        return true;
    });
}

DingtalkOutcome DingtalkRestore::ListFolder(const QStringList& wantedNames) {
    std::optional<DingtalkListedFile> found;
    // The lookups are made for their effect on the index; what they find is not used. A name the
    // folder lacks is no failure, but looking for it reads the listing to its end.
    for (const QString& name : wantedNames) {
        const DingtalkOutcome outcome = Lookup(name, found);
        if (outcome.IsFailure()) return outcome;
    }
    return DingtalkOutcome::Ok();
}

DingtalkOutcome DingtalkRestore::Lookup(const QString& name, std::optional<DingtalkListedFile>& found) {
    // A remembered failure is given to later lookups without a request, even for names already in
    // the index.
    if (listingFailure_) return *listingFailure_;
    DingtalkOutcome failure;
    try {
        found = Find(name);
        return DingtalkOutcome::Ok();
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kDingtalkDownload, e);
        failure = Failed(FailureKindOf(e), session_.Redact(ErrorText(e)));
    }
    if (session_.StopRequested()) failure = DingtalkOutcome::Stopped();
    // A refused token is renewed and the lookup tried again; anything else is not asked
    // for again in this run.
    if (!session_.TokenRefused()) listingFailure_ = failure;
    return failure;
}

std::optional<DingtalkListedFile> DingtalkRestore::Find(const QString& name) {
    const DingtalkSettings& s = session_.Settings().dingtalk;
    // Checked before the index is touched, so missing ids do not clear the pages read.
    if (s.D_spaceid.isEmpty() || s.D_folderid.isEmpty()) throw AppError(QStringLiteral("钉盘存放目录未知！"));
    // Another folder, or a listing so old that files may have come or gone since (or one
    // left unfinished long ago): the folder is listed anew.
    if (index_.spaceId != s.D_spaceid || index_.folderId != s.D_folderid ||
        (index_.started && session_.SteadyMs() - index_.startedAtMs >= DingtalkFolderIndex::kFreshSeconds * 1000))
        index_.Clear();
    const auto listed = [&]() -> std::optional<DingtalkListedFile> {
        const auto it = index_.files.constFind(name);
        return it == index_.files.constEnd() ? std::nullopt : std::optional(*it);
    };
    // A name on a page already read needs no request, even while the listing is unfinished.
    if (const auto file = listed()) return file;
    index_.spaceId = s.D_spaceid;
    index_.folderId = s.D_folderid;
    // Continues where the last lookup stopped. If pages 1 and 2 were read for an earlier name,
    // this one starts with page 3; a complete index skips the loop.
    while (!index_.complete) {
        ReadNextPage();
        if (const auto file = listed()) return file;
    }
    return std::nullopt;
}

void DingtalkRestore::ReadNextPage() {
    const DingtalkSettings& s = session_.Settings().dingtalk;
    HttpClient& client = session_.TClient();
    session_.UseToken(client);
    const QString path =
        QStringLiteral("/v1.0/storage/spaces/") + DingtalkSession::Encoded(s.D_spaceid) + QStringLiteral("/dentries");
    QString query = QStringLiteral("parentId=") + DingtalkSession::Encoded(s.D_folderid) + QLatin1Char('&') +
                    session_.UnionQuery() + QStringLiteral("&maxResults=") + QString::number(kPageSize);
    // The age counts from before the first request, not from the last page, because the earliest
    // entries are the first to go stale.
    if (!index_.started) {
        index_.started = true;
        index_.startedAtMs = session_.SteadyMs();
    }
    if (!index_.nextToken.isEmpty())
        query += QStringLiteral("&nextToken=") + DingtalkSession::Encoded(index_.nextToken);
    QStringList pageIds;
    // If the request or the reading throws, the page count and nextToken are unchanged, so another
    // try asks for the same page.
    const QString next = ReadPage(session_.Answer(client.Get(session_.ApiUrl(path, query))), pageIds);
    ++index_.pages;
    // A service that keeps saying "there is more" while answering what it answered before
    // would keep the listing going for ever.
    if (!next.isEmpty() && (index_.tokens.contains(next) || (index_.pages > 1 && pageIds == index_.lastPage)))
        throw AppError(QStringLiteral("钉盘目录列表没有结束：第%1页重复了已读过的内容！").arg(index_.pages));
    index_.tokens.insert(next);
    index_.lastPage = std::move(pageIds);
    index_.nextToken = next;
    index_.complete = next.isEmpty();
}

QString DingtalkRestore::ReadPage(const QByteArray& body, QStringList& pageIds) {
    const std::optional<QJsonObject> answer = DingtalkJson::Object(body);
    if (!answer || !answer->value(u"dentries").isArray()) throw AppError(session_.Quoted(body));
    for (const QJsonValue& value : answer->value(u"dentries").toArray()) {
        const QJsonObject dentry = value.toObject();
        // Collected before the filter below, so the repeat check compares whole pages, folders and
        // skipped entries included.
        pageIds.append(DingtalkJson::Text(dentry.value(u"id")));
        if (DingtalkJson::Text(dentry.value(u"type")) != QStringLiteral("FILE") ||
            DingtalkJson::Text(dentry.value(u"status")) != QStringLiteral("NORMAL"))
            continue;
        const QString name = DingtalkJson::Text(dentry.value(u"name"));
        const QString id = DingtalkJson::Text(dentry.value(u"id"));
        bool sized = false;
        const qint64 size = DingtalkJson::Text(dentry.value(u"size")).toLongLong(&sized);
        // The first usable entry of a name wins; a later namesake does not replace it.
        if (name.isEmpty() || id.isEmpty() || index_.files.contains(name)) continue;
        // A size that cannot be read is kept as -1, which Finish refuses, as it could not tell
        // whether the download is complete.
        index_.files.insert(name, {id, sized ? size : -1});
    }
    return DingtalkJson::Text(answer->value(u"nextToken"));
}

DingtalkOutcome DingtalkRestore::DownloadEntry(const QString& name, const QString& targetPath, bool replaceLocal) {
    std::optional<DingtalkListedFile> found;
    const DingtalkOutcome lookup = Lookup(name, found);
    if (!lookup.IsSuccess()) return lookup;
    if (!found) return DingtalkOutcome::NotOnStore();
    const QString tempPath = LocalDownloadPath(targetPath);
    DingtalkOutcome outcome;
    try {
        outcome = Download(*found, tempPath, targetPath, replaceLocal);
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kDingtalkDownload, e);
        outcome = Failed(FailureKindOf(e), session_.Redact(ErrorText(e)));
    }
    // Covers a thrown error and a returned failure alike, so no partial file is left under the
    // temporary name.
    if (!outcome.IsSuccess()) QFile::remove(tempPath);
    // Only a failure is turned into Stopped; a file that was finished before the stop was noticed
    // stays a success.
    if (outcome.IsFailure() && session_.StopRequested()) return DingtalkOutcome::Stopped();
    return outcome;
}

DingtalkOutcome DingtalkRestore::Download(const DingtalkListedFile& entry, const QString& tempPath,
                                          const QString& targetPath, bool replaceLocal) {
    const DingtalkSettings& s = session_.Settings().dingtalk;
    HttpClient& api = session_.TClient();
    session_.UseToken(api);
    const QString path = QStringLiteral("/v1.0/storage/spaces/") + DingtalkSession::Encoded(s.D_spaceid) +
                         QStringLiteral("/dentries/") + DingtalkSession::Encoded(entry.id) +
                         QStringLiteral("/downloadInfos/query");
    const QByteArray json =
        DingtalkJson::Members()
            .Add(QStringLiteral("option"), DingtalkJson::Members().Add(QStringLiteral("preferIntranet"), false))
            .ToJson();
    const QByteArray body = session_.Answer(api.PostJson(session_.ApiUrl(path, session_.UnionQuery()), json));
    const std::optional<QJsonObject> answer = DingtalkJson::Object(body);
    const QJsonObject info = answer ? answer->value(u"headerSignatureInfo").toObject() : QJsonObject();
    // A missing object, member or array element reads as empty here, so one test on the address
    // covers an answer of the wrong shape at whatever level.
    const QString url = DingtalkJson::Text(info.value(u"resourceUrls").toArray().at(0));
    if (url.isEmpty()) throw AppError(session_.Quoted(body));
    HttpClient& oss = session_.OssClient();
    // The headers belong to one signed address; those of the previous file must not go out with
    // this one.
    oss.ClearHeaders();
    const QJsonObject headers = info.value(u"headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QString value = DingtalkJson::Text(it.value());
        // Header names have no fixed case, so "authorization" is recognised too.
        if (it.key().compare(u"Authorization", Qt::CaseInsensitive) == 0) session_.RememberSignature(value);
        oss.AddHeader(it.key().toUtf8(), value.toUtf8());
    }
    if (DingtalkProgress* progress = session_.Env().progress) {
        progress->FileSize(entry.size);
        // The whole file counts as a single part; its bytes are reported by the callback set in
        // the constructor.
        progress->StartPart(0, 1);
    }
    // No more than the listed size is taken: an answer that goes on is not the file.
    const HttpResponse response = oss.GetToFile(url, tempPath, entry.size);
    if (!response.IsSuccess())
        return Failed(OutcomeKind::Refused, response.body.isEmpty() ? QStringLiteral("HTTP %1").arg(response.statusCode)
                                                                    : session_.Quoted(response.body));
    return Finish(tempPath, targetPath, entry.size, replaceLocal);
}

DingtalkOutcome DingtalkRestore::Finish(const QString& tempPath, const QString& targetPath, qint64 size,
                                        bool replaceLocal) {
    const qint64 received = QFileInfo(tempPath).size();
    // With 1000 bytes listed, 999 received are refused; an empty file passes when 0 is listed.
    // This comes before the placement, so a short download does not reach the target.
    if (size < 0 || received != size)
        return Failed(OutcomeKind::Refused,
                      QStringLiteral("文件大小不符（应为%1字节，收到%2字节）！").arg(size).arg(received));
    const RestoredPlace place = PlaceRestoredFile(tempPath, targetPath, replaceLocal);
    if (DingtalkProgress* progress = session_.Env().progress) progress->FinishPart(received);
    DingtalkOutcome done = DingtalkOutcome::Ok();
    // Carries what the placement has to say about the file to the transfer list, although the step
    // succeeded.
    done.note = place.Note();
    return done;
}

DingtalkOutcome DingtalkRestore::Failed(OutcomeKind kind, const QString& reason) const {
    return DingtalkOutcome::Failed(kind, QStringLiteral("：下载失败！详细信息：") + reason);
}
