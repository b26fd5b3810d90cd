#include "stores/dingtalk/DingtalkUploader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "base/AppError.h"
#include "base/LocalFileError.h"
#include "logs/LocationCodes.h"
#include "stores/FailureKind.h"
#include "stores/dingtalk/DingtalkJson.h"
#include "stores/dingtalk/DingtalkSession.h"

namespace {

using DingtalkJson::Members;

QString Md5Hex(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw LocalFileError(QStringLiteral("无法读取文件：%1（%2）！").arg(path, file.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

DingtalkUploader::DingtalkUploader(DingtalkSession& session) : session_(session) {
    // The part uploads move the panel; the answers to them are a few bytes.
    session_.OssClient().SetSendProgress([this](qint64, qint64 count) {
        if (session_.StopRequested()) return false;
        if (DingtalkProgress* progress = session_.Env().progress) progress->PartBytes(count);
        return true;
    });
}

DingtalkOutcome DingtalkUploader::DingtalkUploadFile(const QString& localPath, const QString& name, Existing existing) {
    DingtalkOutcome outcome;
    try {
        outcome = Upload(localPath, name, existing);
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kUploadFile, e);
        outcome = DingtalkOutcome::Failed(FailureKindOf(e),
                                          QStringLiteral("：上传失败！详细信息：") + session_.Redact(ErrorText(e)));
    }
    // Whatever cut the file short while a stop was asked for is the stop.
    if (outcome.IsFailure() && session_.StopRequested()) return DingtalkOutcome::Stopped();
    return outcome;
}

DingtalkOutcome DingtalkUploader::Upload(const QString& localPath, const QString& name, Existing existing) {
    QDir(session_.Env().programFolder).mkpath(QStringLiteral("D_BlockList"));
    FileUpload file;
    file.localPath = localPath;
    file.name = name.isEmpty() ? QFileInfo(localPath).fileName() : name;
    file.existing = existing;
    const QString md5 = Md5Hex(localPath);
    file.size = QFileInfo(localPath).size();
    file.partCount = PartCount(file.size);
    if (DingtalkProgress* progress = session_.Env().progress) progress->FileSize(file.size);
    const DingtalkAnswer<QString> init = DingtalkUploadInit(md5, file.size, file.name);
    if (init.value.isEmpty())
        return DingtalkOutcome::Failed(init.failure, QStringLiteral("：初始化文件分片上传失败！"));
    file.uploadKey = init.value;
    const DingtalkOutcome sent = SendParts(file);
    if (!sent.IsSuccess()) return sent;
    return Commit(file);
}

DingtalkOutcome DingtalkUploader::SendParts(FileUpload& file) {
    for (int first = 0; first < file.partCount; first += kPartsPerQuery) {
        const int last = qMin(first + kPartsPerQuery, file.partCount);
        for (int index = first; index < last; ++index) {
            if (session_.StopRequested()) return DingtalkOutcome::Stopped();
            if (NeedsTargets(file, index + 1)) {
                const DingtalkOutcome asked = AskTargets(file, index + 1, last);
                if (!asked.IsSuccess()) return asked;
            }
            const DingtalkOutcome part = SendPart(file, file.batch.targets.value(index + 1), index);
            if (!part.IsSuccess()) return part;
        }
    }
    return DingtalkOutcome::Ok();
}

// A part goes out only under a signature that will outlive it, by a margin that grows with
// the slowest part seen, but never takes more than half of the signature's life.
bool DingtalkUploader::NeedsTargets(const FileUpload& file, int partNumber) {
    const Batch& batch = file.batch;
    if (!batch.targets.contains(partNumber)) return true;
    const qint64 margin = qMin(batch.lifetimeMs / 2, qMax(kSignatureMarginMs, 2 * file.slowestPartMs));
    return batch.age.elapsed() >= batch.lifetimeMs - margin;
}

DingtalkOutcome DingtalkUploader::AskTargets(FileUpload& file, int firstPart, int lastPart) {
    session_.ForgetSignatures();
    Batch& batch = file.batch;
    batch.targets.clear();
    batch.age.start();
    const DingtalkAnswer<QList<PartTarget>> answer = DingtalkUploadQuery(file.uploadKey, firstPart, lastPart);
    const QList<PartTarget>& targets = answer.value;
    if (targets.isEmpty())
        return DingtalkOutcome::Failed(answer.failure, QStringLiteral("：获取文件分片上传信息失败！"));
    int lifetimeSeconds = kSignatureSeconds;
    for (const PartTarget& target : targets) {
        batch.targets.insert(target.partNumber, target);
        lifetimeSeconds = qMin(lifetimeSeconds, target.lifetimeSeconds);
    }
    batch.lifetimeMs = lifetimeSeconds * qint64(1000);
    // Each part goes to the target of its own number, in whatever order the answer lists
    // them; a part without one cannot go up at all.
    for (int number = firstPart; number <= lastPart; ++number)
        if (!batch.targets.contains(number))
            throw AppError(QStringLiteral("分片上传信息不足：第%1片没有上传地址！").arg(number));
    return DingtalkOutcome::Ok();
}

DingtalkOutcome DingtalkUploader::SendPart(FileUpload& file, const PartTarget& target, int index) {
    HttpClient& oss = session_.OssClient();
    oss.ClearHeaders();
    // Object storage checks the type against its signature: none may be sent at all.
    oss.AddHeader(QByteArrayLiteral("Content-Type"), {});
    for (const HttpHeader& header : target.headers) oss.AddHeader(header.first, header.second);
    DingtalkProgress* progress = session_.Env().progress;
    if (progress) progress->StartPart(index, file.partCount);
    const qint64 size = file.PartSize(index);
    QElapsedTimer took;
    took.start();
    const HttpResponse response = oss.PutFileRange(target.url, file.localPath, index * kPartSize, size);
    file.slowestPartMs = qMax(file.slowestPartMs, took.elapsed());
    ++file.partsSent;
    if (response.body.isEmpty() && response.IsSuccess()) {
        if (progress) progress->FinishPart(size);
        return DingtalkOutcome::Ok();
    }
    const QString answer =
        response.body.isEmpty() ? QStringLiteral("HTTP %1").arg(response.statusCode) : session_.Quoted(response.body);
    return DingtalkOutcome::Refused(QStringLiteral("：创建图文失败！详细信息：") + answer);
}

qint64 DingtalkUploader::FileUpload::PartSize(int index) const {
    return index == partCount - 1 ? size - index * kPartSize : kPartSize;
}

DingtalkOutcome DingtalkUploader::Commit(const FileUpload& file) {
    const DingtalkSettings& s = session_.Settings().dingtalk;
    const QByteArray property = Members()
                                    .Add(QStringLiteral("name"), QStringLiteral("uFile"))
                                    .Add(QStringLiteral("value"), QStringLiteral("1"))
                                    .Add(QStringLiteral("visibility"), QStringLiteral("PUBLIC"))
                                    .ToJson();
    const Members option = Members()
                               .Add(QStringLiteral("size"), QJsonValue(file.size))
                               .Add(QStringLiteral("conflictStrategy"), file.existing == Existing::Replace
                                                                            ? QStringLiteral("OVERWRITE")
                                                                            : QStringLiteral("RETURN_ERROR_IF_EXISTS"))
                               .Add(QStringLiteral("convertToOnlineDoc"), QStringLiteral("false"))
                               .AddRaw(QStringLiteral("appProperties"), '[' + property + ']');
    const QByteArray json = Members()
                                .Add(QStringLiteral("uploadKey"), file.uploadKey)
                                .Add(QStringLiteral("name"), file.name)
                                .Add(QStringLiteral("option"), option)
                                .ToJson();
    HttpClient& client = session_.CommitClient();
    session_.UseToken(client);
    const QString path = QStringLiteral("/v2.0/storage/spaces/files/") + DingtalkSession::Encoded(s.D_folderuid) +
                         QStringLiteral("/commit");
    const QByteArray body = session_.Answer(client.PostJson(session_.ApiUrl(path, session_.UnionQuery()), json));
    const QString answer = session_.Quoted(body);
    const QString part = QStringLiteral("：分片") + QString::number(file.partsSent);
    const std::optional<QJsonObject> object = DingtalkJson::Object(body);
    if (!object || !object->contains(u"dentry")) {
        DingtalkOutcome failed =
            DingtalkOutcome::Failed(session_.RefusalKind(), part + QStringLiteral("上传失败！详细信息：") + answer);
        const QString code = object ? DingtalkJson::Text(object->value(u"code")) : QString();
        failed.existed = code == u"dentryNameConflict" || code == u"dentryAlreadyExist";
        return failed;
    }
    if (!object->value(u"dentry").isObject())
        return DingtalkOutcome::Refused(part + QStringLiteral("上传解析失败！详细信息：") + answer);
    if (DingtalkJson::Text(object->value(u"dentry").toObject().value(u"id")).isEmpty())
        return DingtalkOutcome::Refused(part + QStringLiteral("上传获取fileid失败！详细信息：") + answer);
    return DingtalkOutcome::Ok();
}
