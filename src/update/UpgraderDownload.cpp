/*
 * Fetches the upgrader under a temporary name, checks it and gives it its final name only after
 * the check has passed. Run clears the final path, calls Download and turns exceptions into the
 * text for the user and an error record. Download holds the order that matters: clear the .part
 * file, transfer, verify, make executable, rename. NotVerified separates a failed check from other
 * errors, because Run keeps its reason out of the returned text.
 */
#include "update/UpgraderDownload.h"

#include <QDir>
#include <QFile>
#include <string>

#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "net/HttpError.h"
#include "platform/signature_check.h"

namespace UpgraderDownload {
namespace {

// A check that failed: the file is not the maker's, or there is nothing to check it with.
class NotVerified : public AppError {
public:
    using AppError::AppError;
};

QByteArray FetchSignature(HttpClient& client, const QString& downloadAddress) {
    const HttpResponse response = client.Get(downloadAddress + QStringLiteral(".sig"));
    // Thrown as NotVerified, so a missing signature is reported like a failed check: the status
    // code goes to the log and the user sees the plain message.
    if (!response.IsSuccess()) throw NotVerified(QStringLiteral("signature: HTTP %1").arg(response.statusCode));
    return response.body;
}

platform::VerifiedFile Verify(const QString& file, const QByteArray& signature, const SetupSettings& setup,
                              int runningRelease) {
    platform::SignatureRequirements requirements;
    requirements.detachedSignature = signature.toStdString();
    requirements.publicKeyBase64 = setup.updatePublicKey.trimmed().toStdString();
    requirements.signerKeySha256 = setup.updateSignerKeySha256.trimmed().toStdString();
    // The floor that keeps an older release out: while release 37 runs, an upgrader of release 36
    // is refused even with a good signature.
    requirements.minimumRelease = runningRelease;
    platform::VerifiedFile verified;
    std::string error;
    if (!platform::VerifyProgramSignature(file.toStdString(), requirements, &verified, &error))
        throw NotVerified(QString::fromStdString(error));
    return verified;
}

// A file that cannot be removed (read-only, held open, not a file) fails the download.
void RemoveExisting(const QString& path) {
    QFile file(path);
    // exists() follows links, so a link whose target is gone counts as absent; the second test
    // catches it, and remove() then deletes the link itself.
    if (!file.exists() && !QFileInfo(path).isSymLink()) return;
    if (!file.remove())
        throw AppError(QStringLiteral("无法删除文件：") + QDir::toNativeSeparators(path) + QStringLiteral("，") +
                       file.errorString());
}

// The upgrader is started as a program: saved files are not executable by themselves.
void MakeExecutable(const QString& path) {
    // The whole set is replaced, not added to: on Unix this is mode 0755, writable by the owner
    // alone.
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (!QFile::setPermissions(path, executable))
        throw AppError(QStringLiteral("无法设置文件权限：") + QDir::toNativeSeparators(path));
}

// The transfer into the temporary name; false for an empty answer.
bool Fetch(HttpClient& client, const UpgraderSource& source, const QString& partial) {
    const HttpResponse response = client.GetToFile(source.downloadAddress, partial);
    if (!response.IsSuccess()) throw AppError(QStringLiteral("HTTP %1").arg(response.statusCode));
    // A file that was not created has size 0 too, so it also counts as an empty answer.
    return QFile(partial).size() > 0;
}

QString Download(const UpgraderSource& source, const SetupSettings& setup, const std::function<bool()>& cancelled,
                 HttpProgress progress, VerifiedProgram* verified) {
    const bool detached = platform::UsesDetachedSignature();
    // Tested before any request, so without a key nothing is downloaded that could not be checked
    // afterwards.
    if (detached && setup.updatePublicKey.trimmed().isEmpty())
        throw NotVerified(QStringLiteral("no public key for the update signature ([Update] PublicKey of setup.ini)"));
    HttpClient client(DownloadConfig(setup));
    client.SetReceiveProgress([&](qint64 length, qint64 count) {
        // Cancelling is asked first and works without a progress callback; returning false ends
        // the transfer.
        if (cancelled()) return false;
        return progress ? progress(length, count) : true;
    });
    const QString partial = source.programPath + QStringLiteral(".part");
    RemoveExisting(partial);
    if (!Fetch(client, source, partial)) {
        QFile::remove(partial);
        // Returned, not thrown: an empty answer leaves no error record.
        return kNoUpdateFile;
    }
    try {
        // The signature is no part of the download the user watches.
        client.SetReceiveProgress([&](qint64, qint64) { return !cancelled(); });
        const QByteArray signature = detached ? FetchSignature(client, source.downloadAddress) : QByteArray();
        const platform::VerifiedFile facts = Verify(partial, signature, setup, source.runningRelease);
        // The last chance to cancel: past this line the file gets its final name.
        if (cancelled()) throw HttpAborted();
        // Done before the rename, so a file under the final name is already executable.
        MakeExecutable(partial);
        // QFile::rename does not overwrite, so this relies on Run having removed the old program
        // first.
        if (!QFile::rename(partial, source.programPath))
            throw AppError(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(source.programPath));
        *verified = {source.programPath, facts.size, QByteArray::fromStdString(facts.sha256), facts.release};
    } catch (...) {
        // Whatever failed after the transfer, the temporary file goes. The bare throw below keeps
        // the exception's type, which Run needs to recognise NotVerified.
        QFile::remove(partial);
        throw;
    }
    return {};
}

}  // namespace

HttpClientConfig DownloadConfig(const SetupSettings& setup) {
    HttpClientConfig config;
    config.name = QStringLiteral("NetHttp_UpdateVer");
    config.connectTimeoutMs = 5000;
    config.responseTimeoutMs = 600000;
    const QByteArray types = QByteArrayLiteral("text/javascript, text/html, application/xml, text/xml");
    config.contentType = types;
    config.defaultHeaders = {{QByteArrayLiteral("Accept"), types},
                             {QByteArrayLiteral("Accept-Charset"), QByteArrayLiteral("UTF-8;")},
                             {QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("UTF-8;")},
                             {QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("zh-CN")}};
    config.userAgent = setup.userAgent.toUtf8();
    config.caBundle = setup.caBundle;
    config.proxy = setup.httpProxy;
    return config;
}

QString Run(const UpgraderSource& source, const SetupSettings& setup, const LogWriter& log,
            const std::function<bool()>& cancelled, HttpProgress progress, VerifiedProgram* verified) {
    try {
        // An upgrader of an earlier attempt, or a file put there by someone else, is never
        // taken for this one: it goes first, or the download fails.
        RemoveExisting(source.programPath);
        return Download(source, setup, cancelled, std::move(progress), verified);
    } catch (const NotVerified& e) {
        // This handler has to stand before the general one, which would otherwise append the
        // reason to the text shown to the user.
        log.WriteErrorLog(0, -1, -1, LocationCode::kUpgraderDownload, e.Message());
        return kFailed;
    } catch (const std::exception& e) {
        log.WriteErrorLog(0, -1, -1, LocationCode::kUpgraderDownload, ErrorText(e));
        return kFailed + ErrorText(e);
    }
}

}  // namespace UpgraderDownload
