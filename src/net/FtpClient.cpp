#include "net/FtpClient.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

FtpIncompleteDownload::FtpIncompleteDownload(qint64 received, qint64 expected)
    : AppError(
          QStringLiteral("下载的文件大小（%1字节）与ftp服务器上的大小（%2字节）不一致！").arg(received).arg(expected)) {
}

void FtpClient::Connect(const QString& host, int port, const QString& user, const QString& password) {
    if (connected_) Disconnect();
    session_.ClearDisconnectRequest();
    folder_.clear();
    features_.clear();
    session_.Open(FtpLogin{host, port, codec_.Encode(user), codec_.Encode(password)}, timeouts_);
    FtpRequest request;
    request.noBody = true;
    request.postQuote = {QByteArrayLiteral("FEAT")};
    try {
        Run(request);
    } catch (...) {
        DropConnection();
        throw;
    }
    connected_ = true;
    ReadFeatures();
}

void FtpClient::ReadFeatures() {
    const FtpReplyLog::Entry* feat = session_.Log().LastFor(QByteArrayLiteral("FEAT"));
    if (!feat || feat->code != 211) return;
    const FtpReply reply = Decode(*feat);
    // "211-Features:" and "211 End" frame one feature per line.
    for (qsizetype i = 1; i + 1 < reply.lines.size(); ++i) {
        const QString feature = reply.lines[i].trimmed();
        if (!feature.isEmpty()) features_.append(feature);
    }
}

bool FtpClient::HasFeature(const QString& name) const {
    for (const QString& feature : features_)
        if (feature.section(u' ', 0, 0).compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void FtpClient::Disconnect() {
    session_.Close();
    session_.ClearDisconnectRequest();
    connected_ = false;
}

void FtpClient::DropConnection() {
    session_.Close();
    connected_ = false;
}

void FtpClient::RequireConnected() {
    if (session_.DisconnectRequested()) {
        DropConnection();
        throw AbortedSocketError();
    }
    if (!connected_) throw AppError(QStringLiteral("Not connected."));
}

FtpReply FtpClient::SendCommand(const QString& command) {
    CheckFtpCommand(command);
    RequireConnected();
    const QByteArray bytes = codec_.Encode(command);
    FtpRequest request;
    request.path = FolderPath();
    request.noBody = true;
    request.postQuote = {bytes};
    Run(request);
    const FtpReplyLog::Entry* entry = session_.Log().LastFor(bytes.split(' ').first());
    return entry ? Decode(*entry) : FtpReply{};
}

void FtpClient::ChangeDir(const QString& folder) {
    CheckFtpFolderName(folder);
    RequireConnected();
    const QString target = folder_.isEmpty() ? folder : folder_ + u'/' + folder;
    FtpRequest request;
    request.path = '/' + FtpPathSegment(codec_.Encode(target)) + '/';
    request.noBody = true;
    Run(request);
    folder_ = target;
}

void FtpClient::MakeDir(const QString& name) {
    CheckFtpFolderName(name);
    RequireConnected();
    FtpRequest request;
    request.path = FolderPath();
    request.noBody = true;
    request.postQuote = {"MKD " + codec_.Encode(name)};
    Run(request);
    const FtpReplyLog::Entry* entry = session_.Log().LastFor(QByteArrayLiteral("MKD"));
    if (!entry) throw AppError(QStringLiteral("ftp服务器没有回答MKD命令！"));
    if (entry->code >= 400) throw FtpReplyError(Decode(*entry));
}

QStringList FtpClient::List() {
    RequireConnected();
    QBuffer listing;
    listing.open(QIODevice::WriteOnly);
    FtpRequest request;
    request.path = FolderPath();
    request.listNames = true;
    request.sink = &listing;
    Run(request);
    QStringList names;
    for (QByteArray line : listing.data().split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) names.append(codec_.Decode(line));
    }
    return names;
}

std::optional<qint64> FtpClient::Size(const QString& name) {
    CheckFtpFileName(name);
    RequireConnected();
    FtpRequest request;
    request.path = FilePath(name);
    request.noBody = true;  // curl asks SIZE itself, after switching to binary type
    Run(request, true);
    const FtpReplyLog::Entry* entry = session_.Log().LastFor(QByteArrayLiteral("SIZE"));
    if (!entry || entry->code != 213) return std::nullopt;
    bool ok = false;
    const qint64 size = Decode(*entry).Text().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(size) : std::nullopt;
}

void FtpClient::Store(const QString& name, QIODevice& source) { Upload(name, source, false); }
void FtpClient::Store(const QString& name, const QString& localPath) { UploadFile(name, localPath, false); }
void FtpClient::Append(const QString& name, QIODevice& source) { Upload(name, source, true); }
void FtpClient::Append(const QString& name, const QString& localPath) { UploadFile(name, localPath, true); }

void FtpClient::UploadFile(const QString& name, const QString& localPath, bool append) {
    CheckFtpFileName(name);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开本地文件%1：%2").arg(localPath, file.errorString()));
    Upload(name, file, append);
}

void FtpClient::Upload(const QString& name, QIODevice& source, bool append) {
    CheckFtpFileName(name);
    RequireConnected();
    FtpRequest request;
    request.path = FilePath(name);
    request.source = &source;
    request.sourceSize = source.isSequential() ? -1 : source.size() - source.pos();
    request.append = append;
    Run(request);
}

qint64 FtpClient::Retrieve(const QString& name, QIODevice& sink) {
    CheckFtpFileName(name);
    RequireConnected();
    FtpRequest request;
    request.path = FilePath(name);
    request.sink = &sink;
    Run(request);
    return session_.TransferredBytes();
}

qint64 FtpClient::Retrieve(const QString& name, const QString& localPath, std::optional<qint64> expectedSize) {
    CheckFtpFileName(name);
    RequireConnected();
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("无法写入本地文件%1：%2").arg(localPath, file.errorString()));
    FtpRequest request;
    request.path = FilePath(name);
    request.sink = &file;
    request.expectedSize = expectedSize.value_or(-1);
    Run(request);
    // An unfinished QSaveFile is discarded when it goes out of scope.
    const qint64 received = file.size();
    if (expectedSize && received != *expectedSize) throw FtpIncompleteDownload(received, *expectedSize);
    if (!file.commit()) throw AppError(QStringLiteral("无法写入本地文件%1：%2").arg(localPath, file.errorString()));
    return received;
}

void FtpClient::Run(const FtpRequest& request, bool fileMissingIsOk) {
    const CURLcode code = [&] {
        try {
            return session_.Perform(request);
        } catch (...) {
            DropConnection();  // the work callback threw; the transfer was cut short
            throw;
        }
    }();
    const FtpReplyLog::Entry* last = session_.Log().LastRefusalOrReply();
    lastReply_ = last ? Decode(*last) : FtpReply{};
    if (code == CURLE_OK || (fileMissingIsOk && code == CURLE_REMOTE_FILE_NOT_FOUND)) return;
    ThrowFailure(code);
}

void FtpClient::ThrowFailure(CURLcode code) {
    // A local file error ends the transfer, not the session: curl logs in again by itself
    // if it had to close the control connection.
    if (!session_.LocalError().isEmpty()) throw AppError(session_.LocalError());
    if (IsCurlSocketFailure(code)) {
        const long osErrno = session_.OsErrno();
        DropConnection();
        throw SocketErrorFromCurl(code, osErrno);
    }
    if (lastReply_.IsRefusal()) throw FtpReplyError(lastReply_);
    throw AppError(session_.CurlErrorText(code));
}

FtpReply FtpClient::Decode(const FtpReplyLog::Entry& entry) const {
    FtpReply reply;
    reply.code = entry.code;
    for (const QByteArray& line : entry.lines) reply.lines.append(codec_.Decode(line));
    return reply;
}

QByteArray FtpClient::FolderPath() const {
    return folder_.isEmpty() ? QByteArrayLiteral("/") : '/' + FtpPathSegment(codec_.Encode(folder_)) + '/';
}

QByteArray FtpClient::FilePath(const QString& name) const { return FolderPath() + FtpPathSegment(codec_.Encode(name)); }
