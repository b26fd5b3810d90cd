#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "net/AnswerQuote.h"
#include "net/HttpError.h"
#include "stores/baidu/BaiduJson.h"
#include "stores/baidu/BaiduParts.h"
#include "stores/baidu/BaiduStore.h"

namespace {

// ["a","b"]: compact, as the service compares it.
QByteArray JsonList(const QStringList& md5s) {
    QByteArray list = "[";
    // Entries are put between quotes without escaping, which suits hex digests but not text
    // holding quotes or backslashes. Two entries give ["a","b"], an empty list gives [].
    for (int i = 0; i < md5s.size(); ++i) list += (i ? ",\"" : "\"") + md5s.at(i).toLatin1() + '"';
    return list + ']';
}

}  // namespace

EntryResult BaiduStore::BaiduUploadFile() {
    uploading_ = true;
    uploadId_.clear();
    // The answers' own complaints (no uploadid, a part without its md5, an errno of create)
    // are the server's refusal of this file; a refused token is told apart by the caller.
    EntryResult result = NumberedFailure(OutcomeKind::Refused, QStringLiteral("：上传失败！"));
    QString outcome;
    QString fsId;
    try {
        const BaiduPartSet parts = CutBaiduParts(localPath_, PartFolder());
        fileSize_ = parts.fileSize;
        Reporter().RestartBytes(fileSize_);
        QStringList serverMd5s;
        outcome = Precreate(parts, fsId);
        // A file the netdisk already holds (a retried row) is done at precreate.
        const bool rapid = outcome.isEmpty() && !fsId.isEmpty();
        if (outcome.isEmpty() && !rapid) outcome = UploadParts(parts, serverMd5s);
        if (outcome.isEmpty() && !rapid) outcome = Create(parts, serverMd5s, fsId);
        result = outcome.isEmpty() ? EntryResult::Done() : EntryResult::Failure(OutcomeKind::Refused, outcome);
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        if (FailureKindOf(e) == OutcomeKind::Stopped && StopAsked()) {
            result = NumberedFailure(OutcomeKind::Stopped, QStringLiteral("：终止传输！详细信息：") + kStopMarker);
        } else {
            WriteErrorLog(LocationCode::kUploadFile, message);
            result = NumberedFailure(e, QStringLiteral("：上传失败！详细信息：") + message);
        }
    }
    AppendFsId(fsId);
    return result;
}

QString BaiduStore::Precreate(const BaiduPartSet& parts, QString& rapidFsId) {
    MultipartForm form;
    form.AddText("path", remotePath_).Add("size", QByteArray::number(parts.fileSize)).Add("isdir", "0");
    form.Add("block_list", JsonList(parts.partMd5s)).Add("autoinit", "1").Add("rtype", "3");
    form.AddText("content-md5", parts.fileMd5);
    const QByteArray body =
        apiClient_->PostMultipart(Api(QStringLiteral("precreate"), QStringLiteral("/rest/2.0/xpan/file")), form).body;
    const QString text = AnswerQuote::Of(body);
    const std::optional<QJsonObject> answer = BaiduJson::Object(body);
    if (!answer) return Numbered(QStringLiteral("：预上传失败！详细信息：") + text);
    NoteTokenRefusal(*answer);
    if (BaiduJson::Text(answer->value(u"return_type")) == QStringLiteral("2") &&
        BaiduJson::Text(answer->value(u"errno")) == QStringLiteral("0")) {
        rapidFsId = BaiduJson::Text(answer->value(u"info").toObject().value(u"fs_id"));
        if (!rapidFsId.isEmpty()) return {};
    }
    if (!answer->contains(u"uploadid")) return Numbered(QStringLiteral("：预上传解析uploadid失败！详细信息：") + text);
    uploadId_ = BaiduJson::Text(answer->value(u"uploadid"));
    if (uploadId_.isEmpty()) return Numbered(QStringLiteral("：预上传获取uploadid失败！详细信息：") + text);
    return {};
}

QString BaiduStore::UploadParts(const BaiduPartSet& parts, QStringList& serverMd5s) {
    for (int index = 0; index < parts.Count(); ++index) {
        if (StopAsked()) RaiseStop();
        Reporter().StartPart(index, parts.Count());
        const QString outcome = UploadPart(parts, index, serverMd5s);
        Reporter().FinishPart(parts.SizeOf(index));
        // A failed part ends this file at once: the rest and the create step would fail too.
        // A part cut by a stop reads as the stop, not as the part's own failure.
        if (!outcome.isEmpty() && StopAsked()) RaiseStop();
        if (!outcome.isEmpty()) return outcome;
    }
    return {};
}

QString BaiduStore::UploadPart(const BaiduPartSet& parts, int index, QStringList& serverMd5s) {
    using BaiduTexts::QueryValue;
    const QString url = QStringLiteral("https://") + setup_.baiduUploadHost +
                        QStringLiteral("/rest/2.0/pcs/superfile2?method=upload") + TokenQuery() +
                        QStringLiteral("&type=tmpfile&path=") + QueryValue(remotePath_) + QStringLiteral("&uploadid=") +
                        QueryValue(uploadId_) + QStringLiteral("&partseq=") + QString::number(index);
    MultipartForm form;
    form.SetFile("file", parts.PathOf(index), PartFileName(index));
    const QByteArray body = transferClient_->PostMultipart(url, form).body;
    const QString text = AnswerQuote::Of(body);
    const QString part = QStringLiteral("：分片") + QString::number(index);
    const std::optional<QJsonObject> answer = BaiduJson::Object(body);
    if (!answer) return Numbered(part + QStringLiteral("上传失败！详细信息：") + text);
    NoteTokenRefusal(*answer);
    if (!answer->contains(u"md5")) return Numbered(part + QStringLiteral("上传解析md5失败！详细信息：") + text);
    const QString md5 = BaiduJson::Text(answer->value(u"md5"));
    if (md5.isEmpty()) return Numbered(part + QStringLiteral("上传获取md5失败！详细信息：") + text);
    serverMd5s.append(md5);
    return {};
}

QString BaiduStore::Create(const BaiduPartSet& parts, const QStringList& serverMd5s, QString& fsId) {
    MultipartForm form;
    form.AddText("path", remotePath_).Add("size", QByteArray::number(parts.fileSize)).Add("isdir", "0");
    form.Add("rtype", "3").AddText("uploadid", uploadId_).Add("block_list", JsonList(serverMd5s)).Add("mode", "3");
    const QByteArray body =
        apiClient_->PostMultipart(Api(QStringLiteral("create"), QStringLiteral("/rest/2.0/xpan/file")), form).body;
    const std::optional<QJsonObject> answer = BaiduJson::Object(body);
    const QString failed = QStringLiteral("：创建图文失败！详细信息：");
    if (!answer) return Numbered(failed + AnswerQuote::Of(body));
    NoteTokenRefusal(*answer);
    const QString errorNumber = BaiduJson::Text(answer->value(u"errno"));
    fsId = BaiduJson::Text(answer->value(u"fs_id"));
    if (errorNumber == QStringLiteral("0")) return {};
    return Numbered(failed + errorNumber);
}

void BaiduStore::AppendFsId(const QString& fsId) { CurrentRun().result.AppendRemoteId(fsId); }
