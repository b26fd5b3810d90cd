/*
 * Fills the session's DingTalk settings in a fixed order, token, unionId, space, folder, because
 * the later requests are built from values the earlier steps stored there. Results travel two
 * ways: a DingtalkOutcome carries what ends the preparation, while a settings field left empty
 * tells the next step that nothing was learned. Whether the token was refused is a third state,
 * kept in the session: the answers of the requests are passed to it, and RenewRefusedToken reads
 * it after the steps have run.
 */
#include "stores/dingtalk/DingtalkPreparation.h"

#include <QJsonArray>

#include "base/AppError.h"
#include "base/DateText.h"
#include "logs/LocationCodes.h"
#include "net/HttpError.h"
#include "stores/FailureKind.h"
#include "stores/dingtalk/DingtalkJson.h"
#include "stores/dingtalk/DingtalkPagedSearch.h"
#include "stores/dingtalk/DingtalkSession.h"

namespace {

using DingtalkJson::Members;

// Shared by the answer without a token and the request that threw, so both read alike to the user.
const QString kTokenFailed = QStringLiteral("获取Token失败！详细信息：");

}  // namespace

DingtalkOutcome DingtalkPreparation::DingtalkPrepare() {
    const DingtalkSettings& s = session_.Settings().dingtalk;
    if (s.D_clientid.isEmpty() || s.D_clientsecret.isEmpty())
        return DingtalkOutcome::Failed(OutcomeKind::Authorization,
                                       QStringLiteral("Client ID或Client Secret为空，请重新输入！"));
    // The order matters: an empty date is caught before TokenTooOld, which would record it as
    // unreadable and keep the token.
    if (s.D_access_token.isEmpty() || s.D_date_token.isEmpty() || TokenTooOld()) {
        const DingtalkOutcome token = DingtalkGetToken();
        // The stop is looked at before the outcome, so a token request cut short by it is reported
        // as Stopped and not with the error it left behind.
        if (session_.StopRequested()) return DingtalkOutcome::Stopped();
        if (!token.IsSuccess()) return token;
    }
    // Without a userid the preparation ends as Done with the token alone; unionId, space and
    // folder are not looked for.
    if (!s.D_userid.isEmpty()) {
        // Forgets a refusal noted earlier, so that the renewal below answers to these steps alone.
        session_.ClearTokenRefusal();
        DingtalkOutcome learned = LearnUserSpaceAndFolder();
        DingtalkOutcome failure;
        // The second pass replaces the first one's result, so an Authorization failure from the
        // old token is dropped. Ids the first pass learned are in the settings by now and are not
        // asked for again.
        if (RenewRefusedToken(&failure)) learned = LearnUserSpaceAndFolder();
        if (session_.StopRequested()) return DingtalkOutcome::Stopped();
        // This is Done unless a renewal was tried and failed; then the token request's message is
        // more telling than that of the step which was refused.
        if (!failure.IsSuccess()) return failure;
        if (learned.IsFailure()) return learned;
    }
    if (session_.StopRequested()) return DingtalkOutcome::Stopped();
    return DingtalkOutcome::Ok();
}

bool DingtalkPreparation::RenewRefusedToken(DingtalkOutcome* failure) {
    if (!session_.TokenRefused() || session_.TokenRenewed() || session_.StopRequested()) return false;
    // Noted before the request, so a renewal that fails uses up the run's one attempt too.
    session_.NoteTokenRenewed();
    session_.ClearTokenRefusal();
    const DingtalkOutcome token = DingtalkGetToken();
    if (failure) *failure = token;
    return token.IsSuccess();
}

// A token is renewed once its life (the answer's expireIn, else kTokenLifeSeconds) has less
// than the margin left (a quarter of the life when that is shorter), in whole seconds, so it
// never runs out in the middle of a run; a date that cannot be read keeps the stored token.
bool DingtalkPreparation::TokenTooOld() {
    const QString text = session_.Settings().dingtalk.D_date_token;
    const QDateTime obtained = DateText::ReadStored(text);
    if (!obtained.isValid()) {
        session_.RecordError(LocationCode::kTokenRequest, QStringLiteral("无法识别Token日期：") + text);
        return false;
    }
    // D_expires_in is 0 when expireIn was absent or no number, because toInt gives 0 for such
    // text; the default life applies then.
    const qint64 life =
        session_.Settings().dingtalk.D_expires_in > 0 ? session_.Settings().dingtalk.D_expires_in : kTokenLifeSeconds;
    // A life of 7200 gives a margin of min(600, 1800) = 600, so the token is renewed from an age
    // of 6601 seconds, while 6600 still passes. A life of 1200 gives min(600, 300) = 300 and a
    // limit of 900. Without the quarter, a life of 600 or less would leave no age at which the
    // token counts as fresh.
    return obtained.secsTo(session_.Now()) > life - qMin(kTokenMarginSeconds, life / 4);
}

DingtalkOutcome DingtalkPreparation::LearnUserSpaceAndFolder() {
    const DingtalkSettings& s = session_.Settings().dingtalk;
    // The returned id is not needed here: the request stores it in the settings, which s refers
    // to, so the next line sees it.
    if (s.D_useruid.isEmpty()) DingtalkGetUnionId();
    // No unionId is not a failure of the preparation: the space and folder requests need it, so
    // they are skipped. If a refused token was the cause, DingtalkPrepare renews it and comes back
    // here.
    if (s.D_useruid.isEmpty() || session_.StopRequested()) return DingtalkOutcome::Ok();
    if (s.D_spaceid.isEmpty()) {
        const DingtalkOutcome space = DingtalkEnsureSpace();
        if (space.IsFailure()) return space;
    }
    // Reached with an empty id when creating the space failed; the folder's address cannot be
    // built without it.
    if (s.D_spaceid.isEmpty() || session_.StopRequested()) return DingtalkOutcome::Ok();
    return DingtalkEnsureFolder();
}

DingtalkOutcome DingtalkPreparation::DingtalkGetToken() {
    // Whatever the service answers instead of a token is its refusal of the app's login.
    const auto refused = [](const QString& message) {
        return DingtalkOutcome::Failed(OutcomeKind::Authorization, message);
    };
    DingtalkSettings& s = session_.Settings().dingtalk;
    try {
        HttpClient& client = session_.TClient();
        // The client is shared with the other requests, which put the token on it, so the old one
        // is taken off before asking for a new one. PostJson sets the header again for its own
        // calls.
        client.RemoveHeader(QByteArrayLiteral("x-acs-dingtalk-access-token"));
        const QByteArray json = Members()
                                    .Add(QStringLiteral("appKey"), s.D_clientid)
                                    .Add(QStringLiteral("appSecret"), s.D_clientsecret)
                                    .ToJson();
        const QByteArray body = client.PostJson(session_.ApiUrl(QStringLiteral("/v1.0/oauth2/accessToken")), json).body;
        const std::optional<QJsonObject> answer = DingtalkJson::Object(body);
        if (!answer || !answer->contains(u"accessToken")) return refused(kTokenFailed + session_.Quoted(body));
        const QString token = DingtalkJson::Text(answer->value(u"accessToken"));
        if (token.isEmpty()) return refused(QStringLiteral("获取Token失败！Token为空！"));
        // Stored only after the answer proved to hold a token, so a refused request leaves the old
        // token, life and date together as they were.
        s.D_access_token = token;
        s.D_expires_in = DingtalkJson::Text(answer->value(u"expireIn")).toInt();
        // Taken from the session's clock, the one TokenTooOld measures the age against.
        s.D_date_token = DateText::DateTime(session_.Now());
        for (QStringView key : {u"D_access_token", u"D_expires_in", u"D_date_token"}) session_.WriteKey(key);
        return DingtalkOutcome::Ok();
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kHttpGet, e);
        const OutcomeKind kind = FailureKindOf(e);
        const QString message = kTokenFailed + session_.Redact(ErrorText(e));
        // A Refused exception becomes Authorization, like an answer without a token; the other
        // kinds, such as Network or Stopped, pass through unchanged.
        return kind == OutcomeKind::Refused ? refused(message) : DingtalkOutcome::Failed(kind, message);
    }
}

QString DingtalkPreparation::DingtalkGetUnionId() {
    DingtalkSettings& s = session_.Settings().dingtalk;
    try {
        // The legacy API takes the token in the address; the client never logs an address
        // with its token.
        const QString url =
            session_.LegacyApiUrl(QStringLiteral("/topapi/v2/user/get"),
                                  QStringLiteral("access_token=") + DingtalkSession::Encoded(s.D_access_token));
        const QByteArray body = PostJson(url, Members().Add(QStringLiteral("userid"), s.D_userid).ToJson());
        const std::optional<QJsonObject> answer = DingtalkJson::Object(body);
        // Both members must report success. Compared as text, an errcode of 0 and one of "0" are
        // equal.
        if (!answer || DingtalkJson::Text(answer->value(u"errcode")) != QStringLiteral("0") ||
            DingtalkJson::Text(answer->value(u"errmsg")) != QStringLiteral("ok"))
            return {};
        const QString unionId = DingtalkJson::Text(answer->value(u"result").toObject().value(u"unionid"));
        // A missing result or unionid reads as empty text, which Learn ignores, so the setting
        // keeps its value and the caller gets an empty string.
        Learn(s.D_useruid, unionId, u"D_useruid");
        return unionId;
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kDingtalkUnionId, e);
        return {};
    }
}

DingtalkOutcome DingtalkPreparation::DingtalkFindSpace() {
    DingtalkSettings& s = session_.Settings().dingtalk;
    try {
        const DingtalkListing spaces{QStringLiteral("/v1.0/drive/spaces"),
                                     session_.UnionQuery() + QStringLiteral("&spaceType=org&maxResults=50"),
                                     QStringLiteral("spaces")};
        const std::optional<QJsonObject> space = DingtalkFindListed(session_, spaces, [&](const QJsonObject& entry) {
            // The comparison is exact, case included, and the first space of that name is taken.
            return DingtalkJson::Text(entry.value(u"spaceName")) == s.D_spacename;
        });
        if (!space) return DingtalkOutcome::NotOnStore();
        const QString id = DingtalkJson::Text(space->value(u"spaceId"));
        // A space that was found but has no id must not become NotOnStore, or DingtalkEnsureSpace
        // would create a second one of the same name. Thrown, it counts as a listing that could
        // not be read.
        if (id.isEmpty()) throw ServiceRefusal(QStringLiteral("空间没有spaceId！"), OutcomeKind::Network);
        Learn(s.D_spaceid, id, u"D_spaceid");
        return DingtalkOutcome::Ok();
    } catch (const std::exception& e) {
        return ListingFailure(LocationCode::kDingtalkSpaceList, QStringLiteral("查询钉盘空间列表失败！详细信息："), e);
    }
}

DingtalkOutcome DingtalkPreparation::DingtalkEnsureSpace() {
    const DingtalkOutcome found = DingtalkFindSpace();
    // Lets only a complete listing without the space go on to creation; success, failure and stop
    // are handed back as they are.
    if (found.kind != OutcomeKind::NotOnStore || session_.StopRequested()) return found;
    DingtalkSettings& s = session_.Settings().dingtalk;
    if (!mayMake_) return NotMadeInRestore(LocationCode::kDingtalkSpaceList, QStringLiteral("空间"), s.D_spacename);
    try {
        const QByteArray json =
            Members().Add(QStringLiteral("name"), s.D_spacename).Add(QStringLiteral("unionId"), s.D_useruid).ToJson();
        const std::optional<QJsonObject> answer =
            DingtalkJson::Object(PostJson(session_.ApiUrl(QStringLiteral("/v1.0/drive/spaces")), json));
        // An answer that is no JSON object or lacks spaceId gives empty text, so D_spaceid stays
        // empty and LearnUserSpaceAndFolder ends before the folder step.
        Learn(s.D_spaceid, answer ? DingtalkJson::Text(answer->value(u"spaceId")) : QString(), u"D_spaceid");
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kDingtalkSpaceCreate, e);
    }
    return DingtalkOutcome::Ok();
}

DingtalkOutcome DingtalkPreparation::DingtalkFindFolder() {
    DingtalkSettings& s = session_.Settings().dingtalk;
    try {
        const DingtalkListing root{
            QStringLiteral("/v1.0/storage/spaces/") + DingtalkSession::Encoded(s.D_spaceid) +
                QStringLiteral("/dentries"),
            QStringLiteral("parentId=0&") + session_.UnionQuery() + QStringLiteral("&maxResults=50"),
            QStringLiteral("dentries")};
        const std::optional<QJsonObject> folder = DingtalkFindListed(session_, root, [&](const QJsonObject& entry) {
            // A file of the same name does not match, nor does a folder in another state than
            // NORMAL; the search goes on past them.
            return DingtalkJson::Text(entry.value(u"name")) == s.D_folder &&
                   DingtalkJson::Text(entry.value(u"type")) == u"FOLDER" &&
                   DingtalkJson::Text(entry.value(u"status")) == u"NORMAL";
        });
        if (!folder) return DingtalkOutcome::NotOnStore();
        const QString id = DingtalkJson::Text(folder->value(u"id"));
        const QString uuid = DingtalkJson::Text(folder->value(u"uuid"));
        // Both are checked before either is learned, so the settings do not end up with the id of
        // one folder and the uuid of another. The throw also keeps DingtalkEnsureFolder from
        // creating a folder next to the one just found.
        if (id.isEmpty() || uuid.isEmpty())
            throw ServiceRefusal(QStringLiteral("目录没有id或uuid！"), OutcomeKind::Network);
        Learn(s.D_folderid, id, u"D_folderid");
        Learn(s.D_folderuid, uuid, u"D_folderuid");
        return DingtalkOutcome::Ok();
    } catch (const std::exception& e) {
        return ListingFailure(LocationCode::kDingtalkFolderCreate, QStringLiteral("查询钉盘存放目录失败！详细信息："),
                              e);
    }
}

DingtalkOutcome DingtalkPreparation::DingtalkEnsureFolder() {
    const DingtalkOutcome found = DingtalkFindFolder();
    if (session_.StopRequested()) return found;
    if (found.kind == OutcomeKind::NotOnStore) {
        if (!mayMake_)
            return NotMadeInRestore(LocationCode::kDingtalkFolderCreate, QStringLiteral("文件夹"),
                                    session_.Settings().dingtalk.D_folder);
        // The returned uuid is dropped because the creation stores id and uuid itself. A failed
        // creation does not end the preparation here.
        DingtalkCreateFolder();
        return DingtalkOutcome::Ok();
    }
    const DingtalkSettings& s = session_.Settings().dingtalk;
    // A folder learned before still holds the files: the run goes on with it, unless the
    // token was refused (renewed, and the folder looked for again).
    const bool known = !s.D_folderid.isEmpty() && !s.D_folderuid.isEmpty();
    if (found.IsFailure() && known && found.kind == OutcomeKind::Network) return DingtalkOutcome::Ok();
    // Besides success this passes on Authorization, which DingtalkPrepare needs for its renewal to
    // matter, and a Network failure while no folder is known.
    return found;
}

DingtalkOutcome DingtalkPreparation::NotMadeInRestore(const QString& code, const QString& what, const QString& name) {
    // Both values are filled in by one arg call, so a name that itself holds "%1" is not expanded
    // a second time.
    const QString message = QStringLiteral("钉盘上没有%1“%2”（恢复时不新建）！").arg(what, name);
    session_.RecordError(code, message);
    return DingtalkOutcome::Failed(OutcomeKind::FolderAway, message);
}

DingtalkOutcome DingtalkPreparation::ListingFailure(const QString& code, const QString& what, const std::exception& e) {
    // Checked first, so a stop by the user leaves no error record.
    if (session_.IsStop(e)) return DingtalkOutcome::Stopped();
    session_.RecordError(code, what + ErrorText(e));
    // Whatever kept the listing from its end says nothing about the row.
    const OutcomeKind kind =
        FailureKindOf(e) == OutcomeKind::Authorization ? OutcomeKind::Authorization : OutcomeKind::Network;
    return DingtalkOutcome::Failed(kind, what + session_.Redact(ErrorText(e)));
}

QString DingtalkPreparation::DingtalkCreateFolder() {
    DingtalkSettings& s = session_.Settings().dingtalk;
    try {
        const QString path = QStringLiteral("/v1.0/storage/spaces/") + DingtalkSession::Encoded(s.D_spaceid) +
                             QStringLiteral("/dentries/0/folders");
        const QByteArray json =
            Members()
                .Add(QStringLiteral("name"), s.D_folder)
                .Add(QStringLiteral("option"),
                     Members().Add(QStringLiteral("conflictStrategy"), QStringLiteral("RETURN_DENTRY_IF_EXISTS")))
                .ToJson();
        const std::optional<QJsonObject> answer =
            DingtalkJson::Object(PostJson(session_.ApiUrl(path, session_.UnionQuery()), json));
        const QJsonObject dentry = answer ? answer->value(u"dentry").toObject() : QJsonObject();
        const QString uuid = DingtalkJson::Text(dentry.value(u"uuid"));
        // Without a uuid neither value is touched, and a folder id learned earlier stays in the
        // settings.
        if (uuid.isEmpty()) return {};
        Learn(s.D_folderid, DingtalkJson::Text(dentry.value(u"id")), u"D_folderid");
        Learn(s.D_folderuid, uuid, u"D_folderuid");
        return uuid;
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kDingtalkFolderCreate, e);
        return {};
    }
}

QByteArray DingtalkPreparation::PostJson(const QString& url, const QByteArray& json) {
    HttpClient& client = session_.TClient();
    // Set for each request, since DingtalkGetToken removes the header and may have stored a new
    // token since the last call.
    session_.UseToken(client);
    // Passing the response through the session lets it notice a refused token. The HTTP status is
    // not judged here; callers go by the members of the body.
    return session_.Answer(client.PostJson(url, json));
}

// A learned value is only ever replaced by a value that is not empty, and config.ini is
// written only when the value changed (the folder is answered again on every run).
void DingtalkPreparation::Learn(QString& field, const QString& value, QStringView key) {
    // The field and the key must name the same setting: the field changes the value in memory,
    // while the key alone tells WriteKey what to save.
    if (value.isEmpty() || value == field) return;
    field = value;
    session_.WriteKey(key);
}
