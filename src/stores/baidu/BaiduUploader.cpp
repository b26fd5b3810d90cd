#include "stores/baidu/BaiduUploader.h"

#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "net/AnswerQuote.h"
#include "net/HttpError.h"
#include "stores/FailureKind.h"
#include "stores/baidu/BaiduJson.h"
#include "stores/baidu/BaiduParts.h"
#include "stores/baidu/BaiduSession.h"
#include "stores/baidu/BaiduTexts.h"
#include "transfer/ProgressReporter.h"

namespace {

// ["a","b"]: compact, as the service compares it.
QByteArray JsonList(const QStringList& md5s) {
    QByteArray list = "[";
    for (int i = 0; i < md5s.size(); ++i) list += (i ? ",\"" : "\"") + md5s.at(i).toLatin1() + '"';
    return list + ']';
}

}  // namespace

BaiduUploader::Outcome BaiduUploader::Upload(const QString& localPath, const QString& remotePath,
                                             const QString& partFolder, ProgressReporter& reporter, Existing existing) {
    // The answers' own complaints (no uploadid, a part without its md5, an errno of create)
    // are the server's refusal of this file; a refused token is told apart by the caller.
    Outcome outcome{EntryResult::Failure(OutcomeKind::Refused, QStringLiteral("：上传失败！")), {}};
    try {
        const BaiduPartSet parts = CutBaiduParts(localPath, partFolder);
        reporter.RestartBytes(parts.fileSize);
        Plan plan{remotePath, parts, existing == Existing::Replace ? "3" : "0", {}};
        const QString failure = Send(plan, reporter, outcome.fsId);
        outcome.existed = plan.existed;
        outcome.result = failure.isEmpty() ? EntryResult::Done() : EntryResult::Failure(OutcomeKind::Refused, failure);
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        if (FailureKindOf(e) == OutcomeKind::Stopped && session_.StopRequested()) {
            outcome.result =
                EntryResult::Failure(OutcomeKind::Stopped, QStringLiteral("：终止传输！详细信息：") + kStopMarker);
        } else {
            if (StoreRecordsFailure(e)) session_.RecordError(LocationCode::kUploadFile, message);
            outcome.result = FailureOf(e, QStringLiteral("：上传失败！详细信息：") + message);
        }
    }
    session_.FollowTransfer(true, {});  // the reporter is not the client's beyond this file
    return outcome;
}

QString BaiduUploader::Send(Plan& plan, ProgressReporter& reporter, QString& fsId) {
    QString failure = Precreate(plan, fsId);
    // A file the netdisk already holds (a retried row) is done at precreate.
    if (!failure.isEmpty() || !fsId.isEmpty()) return failure;
    QStringList serverMd5s;
    failure = UploadParts(plan, reporter, serverMd5s);
    if (!failure.isEmpty()) return failure;
    return Create(plan, serverMd5s, fsId);
}

QString BaiduUploader::Precreate(Plan& plan, QString& rapidFsId) {
    MultipartForm form;
    form.AddText("path", plan.remotePath).Add("size", QByteArray::number(plan.parts.fileSize)).Add("isdir", "0");
    form.Add("block_list", JsonList(plan.parts.partMd5s)).Add("autoinit", "1").Add("rtype", plan.rtype);
    form.AddText("content-md5", plan.parts.fileMd5);
    const QString url = session_.Api(QStringLiteral("precreate"), QStringLiteral("/rest/2.0/xpan/file"));
    const QByteArray body = session_.ApiClient().PostMultipart(url, form).body;
    const QString text = AnswerQuote::Of(body);
    const std::optional<QJsonObject> answer = BaiduJson::Object(body);
    if (!answer) return QStringLiteral("：预上传失败！详细信息：") + text;
    session_.NoteTokenRefusal(*answer);
    if (BaiduJson::Text(answer->value(u"return_type")) == QStringLiteral("2") &&
        BaiduJson::Text(answer->value(u"errno")) == QStringLiteral("0")) {
        rapidFsId = BaiduJson::Text(answer->value(u"info").toObject().value(u"fs_id"));
        if (!rapidFsId.isEmpty()) return {};
    }
    // The conflict may come as early as here where the netdisk checks the path at once.
    plan.existed = BaiduJson::Text(answer->value(u"errno")) == QStringLiteral("-8");
    if (!answer->contains(u"uploadid")) return QStringLiteral("：预上传解析uploadid失败！详细信息：") + text;
    plan.uploadId = BaiduJson::Text(answer->value(u"uploadid"));
    if (plan.uploadId.isEmpty()) return QStringLiteral("：预上传获取uploadid失败！详细信息：") + text;
    return {};
}

QString BaiduUploader::UploadParts(const Plan& plan, ProgressReporter& reporter, QStringList& serverMd5s) {
    // Only the bytes going out move the panel: the part's short JSON answer would show a
    // wrong count.
    session_.FollowTransfer(true, [&reporter](qint64, qint64 count) {
        reporter.ShowDetail(true);
        reporter.Progress(count);
    });
    for (int index = 0; index < plan.parts.Count(); ++index) {
        if (session_.StopRequested()) throw StopSignal();
        reporter.StartPart(index, plan.parts.Count());
        const QString failure = UploadPart(plan, index, serverMd5s);
        reporter.FinishPart(plan.parts.SizeOf(index));
        // A failed part ends this file at once: the rest and the create step would fail too.
        // A part cut by a stop reads as the stop, not as the part's own failure.
        if (!failure.isEmpty() && session_.StopRequested()) throw StopSignal();
        if (!failure.isEmpty()) return failure;
    }
    return {};
}

QString BaiduUploader::UploadPart(const Plan& plan, int index, QStringList& serverMd5s) {
    using BaiduTexts::QueryValue;
    const QString url = QStringLiteral("https://") + session_.Setup().baiduUploadHost +
                        QStringLiteral("/rest/2.0/pcs/superfile2?method=upload") + session_.TokenQuery() +
                        QStringLiteral("&type=tmpfile&path=") + QueryValue(plan.remotePath) +
                        QStringLiteral("&uploadid=") + QueryValue(plan.uploadId) + QStringLiteral("&partseq=") +
                        QString::number(index);
    MultipartForm form;
    form.SetFile("file", plan.parts.PathOf(index), PartFileName(index));
    const QByteArray body = session_.TransferClient().PostMultipart(url, form).body;
    const QString text = AnswerQuote::Of(body);
    const QString part = QStringLiteral("：分片") + QString::number(index);
    const std::optional<QJsonObject> answer = BaiduJson::Object(body);
    if (!answer) return part + QStringLiteral("上传失败！详细信息：") + text;
    session_.NoteTokenRefusal(*answer);
    if (!answer->contains(u"md5")) return part + QStringLiteral("上传解析md5失败！详细信息：") + text;
    const QString md5 = BaiduJson::Text(answer->value(u"md5"));
    if (md5.isEmpty()) return part + QStringLiteral("上传获取md5失败！详细信息：") + text;
    serverMd5s.append(md5);
    return {};
}

QString BaiduUploader::Create(Plan& plan, const QStringList& serverMd5s, QString& fsId) {
    MultipartForm form;
    form.AddText("path", plan.remotePath).Add("size", QByteArray::number(plan.parts.fileSize)).Add("isdir", "0");
    form.Add("rtype", plan.rtype)
        .AddText("uploadid", plan.uploadId)
        .Add("block_list", JsonList(serverMd5s))
        .Add("mode", "3");
    const QString url = session_.Api(QStringLiteral("create"), QStringLiteral("/rest/2.0/xpan/file"));
    const QByteArray body = session_.ApiClient().PostMultipart(url, form).body;
    const std::optional<QJsonObject> answer = BaiduJson::Object(body);
    const QString failed = QStringLiteral("：创建图文失败！详细信息：");
    if (!answer) return failed + AnswerQuote::Of(body);
    session_.NoteTokenRefusal(*answer);
    const QString errorNumber = BaiduJson::Text(answer->value(u"errno"));
    fsId = BaiduJson::Text(answer->value(u"fs_id"));
    if (errorNumber == QStringLiteral("0")) return {};
    plan.existed = errorNumber == QStringLiteral("-8");
    return failed + errorNumber;
}
