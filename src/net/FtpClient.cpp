#include "net/FtpClient.h"

#include <QBuffer>
#include <QFile>

#include "base/LocalFileError.h"
#include "config/PrivateFiles.h"

namespace {

// A listing buffer that keeps what fits under its cap and then refuses the rest; curl then
// ends the transfer.
class CappedBuffer final : public QBuffer {
public:
    explicit CappedBuffer(qint64 cap) : cap_(cap) {}
    bool Overflowed() const { return overflowed_; }

protected:
    // With a cap of 100 and 90 bytes held, a block of 10 still fits. A block of 11 has its first
    // 10 bytes stored, sets the flag and returns -1. The flag lets the readers tell a full buffer
    // from any other failed transfer.
    qint64 writeData(const char* data, qint64 length) override {
        if (size() + length <= cap_) return QBuffer::writeData(data, length);
        overflowed_ = true;
        const qint64 room = cap_ - size();
        if (room > 0) QBuffer::writeData(data, room);
        return -1;
    }

private:
    qint64 cap_;
    bool overflowed_ = false;
};

}  // namespace

FtpIncompleteDownload::FtpIncompleteDownload(qint64 received, qint64 expected)
    : AppError(
          QStringLiteral("下载的文件大小（%1字节）与ftp服务器上的大小（%2字节）不一致！").arg(received).arg(expected)) {
}

FtpIncompleteDownload::FtpIncompleteDownload()
    : AppError(QStringLiteral("下载的文件为空，而ftp服务器没有报告文件大小，无法确认文件完整！")) {}

void FtpClient::Connect(const QString& host, int port, const QString& user, const QString& password) {
    // login_ is tested too: after a lost line connected_ is false, but the old login, the cause of
    // the loss and the cached listing still have to be cleared.
    if (connected_ || login_) Disconnect();
    folder_.clear();
    login_ = FtpLogin{host, port, codec_.Encode(user), codec_.Encode(password)};
    LogIn();
}

// Uses the login kept by Connect and leaves folder_ alone, so later requests go to the same folder
// as before. The UTF-8 option holds for one login only and is therefore sent again.
void FtpClient::Reconnect() {
    if (!login_) throw AppError(QStringLiteral("Not connected."));
    LogIn();
    if (codec_.IsUtf8() && HasFeature(QStringLiteral("UTF8"))) SendCommand(QStringLiteral("OPTS UTF8 ON"));
}

void FtpClient::LogIn() {
    session_.ClearDisconnectRequest();
    connected_ = false;
    binaryType_ = false;  // a new login starts in ASCII type
    features_.clear();
    session_.Open(*login_, timeouts_, security_);
    FtpRequest request;
    request.noBody = true;
    request.postQuote = {QByteArrayLiteral("FEAT")};
    try {
        Run(request);
    } catch (...) {
        DropConnection();
        throw;
    }
    connected_ = true;  // what lost the last connection stays for HangUp()
    ReadFeatures();
}

// Any answer but 211 leaves the list empty, and HasFeature then says no to every name. Of the four
// lines "211-Features:", " UTF8", " REST STREAM" and "211 End", the middle two are kept, trimmed.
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
    // Only the first word counts, in any letter case: "REST STREAM" is found by "rest".
    for (const QString& feature : features_)
        if (feature.section(u' ', 0, 0).compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Ends the session for good: unlike DropConnection it forgets the login, so Reconnect is refused
// until the next Connect.
void FtpClient::Disconnect() {
    session_.Close();
    session_.ClearDisconnectRequest();
    connected_ = false;
    lostBy_.reset();
    // Overwritten first, since releasing the memory would not clear it.
    if (login_) login_->password.fill('\0');
    login_.reset();
    listings_.Clear();
    appendRefused_ = false;
}

// Closes the line but keeps the login for Reconnect. The loss is recorded as a receive error
// unless a cause is already known, and RequireConnected then throws that cause.
void FtpClient::HangUp() {
    session_.Close();
    connected_ = false;
    if (!lostBy_) lostBy_ = SocketErrorFromCurl(CURLE_RECV_ERROR, 0);
}

void FtpClient::DropConnection() {
    session_.Close();
    connected_ = false;
}

// Never returns. The cause is stored so that later calls fail with the same socket error until a
// new login.
void FtpClient::LoseConnection(const FtpSocketError& cause) {
    DropConnection();
    lostBy_ = cause;
    throw cause;
}

// A disconnect request comes first and counts as a lost line even while connected_ is true. After
// a loss the caller gets the socket error again and can tell it from a client that was never
// connected, which gets a plain AppError.
void FtpClient::RequireConnected() {
    if (session_.DisconnectRequested()) LoseConnection(AbortedSocketError());
    if (connected_) return;
    if (lostBy_) throw *lostBy_;
    throw AppError(QStringLiteral("Not connected."));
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
    // The reply is found by the command's first word, so "SITE CHMOD 644 a" looks for the last
    // SITE entry. Without an entry the result is an empty reply, where ReplyTo would throw.
    const FtpReplyLog::Entry* entry = session_.Log().LastFor(bytes.split(' ').first());
    return entry ? Decode(*entry) : FtpReply{};
}

// Takes one folder name below the current one: from "a", the name "b" leads to "a/b". The request
// ends in a slash, so curl enters the folder itself, and folder_ changes only after that worked.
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
    RunCommands({"MKD " + codec_.Encode(name)});
    // Run does not report a refused command, so the reply has to be read here.
    const FtpReply reply = ReplyTo(QByteArrayLiteral("MKD"));
    if (reply.IsRefusal()) throw FtpReplyError(reply);
}

FtpClient::Listing FtpClient::ReadListing(qint64 maxBytes) {
    RequireConnected();
    CappedBuffer buffer(maxBytes);
    buffer.open(QIODevice::WriteOnly);
    FtpRequest request;
    request.path = FolderPath();
    request.listNames = true;
    request.sink = &buffer;
    Listing listing;
    try {
        Run(request);
    } catch (const FtpSocketError&) {
        throw;
    } catch (const AppError&) {
        // Only a full buffer turns the failure into a cut listing. Socket errors are caught before
        // this, so a lost line is never taken for one.
        if (!buffer.Overflowed()) throw;
        listing.cut = true;
    }
    QByteArray data = buffer.data();
    // A cut listing may end inside a name.
    if (listing.cut) data.truncate(data.lastIndexOf('\n') + 1);
    // Names end in CR LF or LF alone. If "a.jpg", CR, LF, "b.j" was cut there, the truncation
    // above leaves the first 7 bytes and "a.jpg" is the only name; without any line end nothing is
    // left.
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) listing.names.append(codec_.Decode(line));
    }
    return listing;
}

// Refuses a cut listing, because a name missing from it could still be on the server.
QStringList FtpClient::List(qint64 maxBytes) {
    Listing listing = ReadListing(maxBytes);
    if (listing.cut)
        throw AppError(QStringLiteral("ftp服务器上文件夹“%1”的列表超过%2字节的上限，无法在其中查找图文！")
                           .arg(folder_)
                           .arg(maxBytes));
    return std::move(listing.names);
}

QList<FtpListedFile> FtpClient::ListUpTo(qint64 maxBytes, bool* cut) {
    if (HasFeature(QStringLiteral("MLST"))) return ListFiles(maxBytes, cut);
    const Listing listing = ReadListing(maxBytes);
    if (cut) *cut = listing.cut;
    QList<FtpListedFile> files;
    files.reserve(listing.names.size());
    for (const QString& name : listing.names) files.append({name, -1, {}});
    return files;
}

// Unlike List, hands back the complete lines of a cut listing and reports the cut through the
// flag, which may be null.
QList<FtpListedFile> FtpClient::ListFiles(qint64 maxBytes, bool* cut) {
    RequireConnected();
    CappedBuffer buffer(maxBytes);
    buffer.open(QIODevice::WriteOnly);
    FtpRequest request;
    request.path = FolderPath();
    request.listCommand = QByteArrayLiteral("MLSD");
    request.sink = &buffer;
    try {
        Run(request);
    } catch (const FtpSocketError&) {
        throw;
    } catch (const AppError&) {
        if (!buffer.Overflowed()) throw;
    }
    if (cut) *cut = buffer.Overflowed();
    QByteArray data = buffer.data();
    // A cut listing may end inside a line.
    if (buffer.Overflowed()) data.truncate(data.lastIndexOf('\n') + 1);
    return ParseMachineListing(data, codec_);
}

// Asks the server only when the cache does not hold the current folder. The cut mark is kept with
// the names, since absence from a cut listing proves nothing, and a failure is kept in place of
// names.
bool FtpClient::IsListed(const QString& name) {
    if (!listings_.Holds(folder_)) {
        try {
            const Listing listing = ReadListing(listingCap_);
            listings_.Keep(folder_, listing.names, listing.cut);
        } catch (const FtpSocketError&) {
            throw;  // the login is gone; a new one lists again
        } catch (const std::exception&) {
            listings_.KeepFailure(folder_, std::current_exception());
        }
    }
    return listings_.Contains(name);
}

// No value covers both a missing file and a server that gives no usable size; AskSize keeps the
// two apart.
std::optional<qint64> FtpClient::Size(const QString& name) {
    const FtpSizeAnswer answer = AskSize(name);
    return answer.kind == FtpSizeAnswer::Kind::Size ? std::optional<qint64>(answer.size) : std::nullopt;
}

FtpSizeAnswer FtpClient::AskSize(const QString& name) {
    CheckFtpFileName(name);
    RequireConnected();
    FtpRequest request;
    if (binaryType_) {
        // One command: curl's own SIZE request of a file adds a REST 0, a round trip more.
        request.path = FolderPath();
        request.postQuote = {"SIZE " + codec_.Encode(name)};
    } else {
        // Servers answer SIZE in ASCII type with a refusal ("SIZE not allowed in ASCII mode")
        // that would read as no such file: curl switches to binary type first.
        request.path = FilePath(name);
    }
    request.noBody = true;
    Run(request, true);
    const FtpReplyLog::Entry* entry = session_.Log().LastFor(QByteArrayLiteral("SIZE"));
    FtpSizeAnswer answer;
    if (!entry) return answer;
    if (entry->code == 213) {
        bool ok = false;
        const qint64 size = Decode(*entry).Text().trimmed().toLongLong(&ok);
        if (ok && size >= 0) answer = {FtpSizeAnswer::Kind::Size, size};
        return answer;
    }
    const bool unknownCommand = entry->code == 500 || entry->code == 501 || entry->code == 502 || entry->code == 504;
    if (entry->code >= 500 && !unknownCommand) answer.kind = FtpSizeAnswer::Kind::NotThere;
    return answer;
}

void FtpClient::Store(const QString& name, QIODevice& source) { Upload(name, source, false); }
void FtpClient::Store(const QString& name, const QString& localPath, qint64 maxBytesPerSecond) {
    UploadFile(name, localPath, false, maxBytesPerSecond);
}
void FtpClient::Append(const QString& name, QIODevice& source) { Upload(name, source, true); }
void FtpClient::Append(const QString& name, const QString& localPath) { UploadFile(name, localPath, true); }

void FtpClient::UploadFile(const QString& name, const QString& localPath, bool append, qint64 maxBytesPerSecond) {
    CheckFtpFileName(name);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalFileError(QStringLiteral("无法打开本地文件%1：%2").arg(localPath, file.errorString()));
    Upload(name, file, append, maxBytesPerSecond);
}

void FtpClient::Upload(const QString& name, QIODevice& source, bool append, qint64 maxBytesPerSecond) {
    CheckFtpFileName(name);
    RequireConnected();
    FtpRequest request;
    request.path = FilePath(name);
    request.source = &source;
    // Counts from the current position: a 1000-byte file positioned at 400 announces 600 bytes. A
    // sequential device cannot tell its size, hence -1.
    request.sourceSize = source.isSequential() ? -1 : source.size() - source.pos();
    request.append = append;
    request.maxSendBytesPerSecond = maxBytesPerSecond;
    try {
        Run(request);
    } catch (const FtpReplyError& refusal) {
        // The first APPE reply shows whether the command itself was refused. If it was accepted
        // and the refusal came after the data, the original error goes on. Only a refused command
        // is remembered in appendRefused_, which stays set until Disconnect.
        const FtpReplyLog::Entry* first = session_.Log().FirstFor(QByteArrayLiteral("APPE"));
        if (!append || !first || first->code < 400) throw;
        appendRefused_ = true;
        throw FtpAppendRefused(refusal.Reply());
    }
    listings_.Added(folder_, name);
}

void FtpClient::Rename(const QString& from, const QString& to) {
    CheckFtpFileName(from);
    CheckFtpFileName(to);
    // RNTO follows even a refused RNFR (curl goes on after a starred command); its
    // "503 Bad sequence" then changes nothing, and the RNFR reply is the one reported.
    RunCommands({"RNFR " + codec_.Encode(from), "RNTO " + codec_.Encode(to)});
    const FtpReply source = ReplyTo(QByteArrayLiteral("RNFR"));
    if (source.IsRefusal()) throw FtpReplyError(source);
    // Reached only when the old name was accepted, so a refusal here concerns the new name and
    // gets its own exception type. The cached listing changes only after both replies.
    const FtpReply target = ReplyTo(QByteArrayLiteral("RNTO"));
    if (target.IsRefusal()) throw FtpRenameTargetRefused(target);
    listings_.Removed(folder_, from);
    listings_.Added(folder_, to);
}

void FtpClient::Delete(const QString& name) {
    CheckFtpFileName(name);
    RunCommands({"DELE " + codec_.Encode(name)});
    const FtpReply reply = ReplyTo(QByteArrayLiteral("DELE"));
    if (reply.IsRefusal()) throw FtpReplyError(reply);
    listings_.Removed(folder_, name);
}

// Runs the commands in order in the current folder. A refusal does not surface as an exception, so
// callers must check each reply through ReplyTo.
void FtpClient::RunCommands(const QList<QByteArray>& commands) {
    RequireConnected();
    FtpRequest request;
    request.path = FolderPath();
    request.noBody = true;
    request.postQuote = commands;
    Run(request);
}

FtpReply FtpClient::ReplyTo(const QByteArray& verb) const {
    const FtpReplyLog::Entry* entry = session_.Log().LastFor(verb);
    // Silence is an error: without a reply nobody knows whether the command took effect.
    if (!entry) throw AppError(QStringLiteral("ftp服务器没有回答%1命令！").arg(QString::fromLatin1(verb)));
    return Decode(*entry);
}

// Does not compare sizes. If it throws, the sink may already hold part of the file.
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
    SafeSaveFile file(localPath, 0666);
    if (!file.open(QIODevice::WriteOnly))
        throw LocalFileError(QStringLiteral("无法写入本地文件%1：%2").arg(localPath, file.errorString()));
    FtpRequest request;
    request.path = FilePath(name);
    request.sink = &file;
    request.expectedSize = expectedSize.value_or(-1);
    try {
        Run(request);
    } catch (const FtpSocketError&) {
        throw;
    } catch (const AppError&) {
        if (session_.Overran()) throw FtpIncompleteDownload(session_.Overrun(), session_.OverrunLimit());
        throw;
    }
    // An unfinished SafeSaveFile is discarded when it goes out of scope.
    const qint64 received = file.size();
    if (expectedSize && received != *expectedSize) throw FtpIncompleteDownload(received, *expectedSize);
    if (!expectedSize && received == 0) throw FtpIncompleteDownload();
    if (!file.commit())
        throw LocalFileError(QStringLiteral("无法写入本地文件%1：%2").arg(localPath, file.errorString()));
    return received;
}

void FtpClient::Run(const FtpRequest& request, bool fileMissingIsOk) {
    // Listings go in ASCII type; any failure may have cost the connection, and with it the
    // type (curl logs in again by itself after some).
    const bool listing = request.listNames || !request.listCommand.isEmpty();
    const bool fileRequest = !request.path.endsWith('/');
    binaryType_ = binaryType_ && !listing;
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
    if (code == CURLE_OK || (fileMissingIsOk && code == CURLE_REMOTE_FILE_NOT_FOUND)) {
        // curl sets binary type for every request of a file (transfers and its SIZE).
        if (code == CURLE_OK && fileRequest && !listing) binaryType_ = true;
        return;
    }
    binaryType_ = false;
    ThrowFailure(code, request);
}

void FtpClient::ThrowFailure(CURLcode code, const FtpRequest& request) {
    // A local file error ends the transfer, not the session: curl logs in again by itself
    // if it had to close the control connection.
    if (!session_.LocalError().isEmpty()) throw LocalFileError(session_.LocalError());
    if (const std::optional<FtpReply> refusal = RefusalAfterData(code, request)) throw FtpReplyError(*refusal);
    if (HandshakeLostLine(code)) LoseConnection(SocketErrorFromCurl(code, session_.OsErrno()));
    if (IsCurlTlsFailure(code)) {
        DropConnection();
        throw TlsFailure(code);
    }
    if (IsCurlSocketFailure(code)) LoseConnection(SocketErrorFromCurl(code, session_.OsErrno()));
    if (lastReply_.IsRefusal()) throw FtpReplyError(lastReply_);
    throw AppError(session_.CurlErrorText(code));
}

// The data of an upload went through and the server's final word on them was no (a virus
// scanner, a quota, a full disk): curl calls that a partial file, but the line is fine and
// the file was refused. A 426 says the data connection broke, which is the line's doing.
std::optional<FtpReply> FtpClient::RefusalAfterData(CURLcode code, const FtpRequest& request) const {
    // Replies 150 and then 552 to STOR give two entries, and the 552 is returned as the refusal. A
    // lone 553 is both first and last entry, so this returns nothing and the later tests decide.
    if (code != CURLE_PARTIAL_FILE || !request.source) return std::nullopt;
    const QByteArray verb = request.append ? QByteArrayLiteral("APPE") : QByteArrayLiteral("STOR");
    const FtpReplyLog::Entry* accepted = session_.Log().FirstFor(verb);
    const FtpReplyLog::Entry* final = session_.Log().LastFor(verb);
    if (!accepted || !final || accepted == final || accepted->code >= 400) return std::nullopt;
    if (final->code < 400 || final->code == 426) return std::nullopt;
    return Decode(*final);
}

// A handshake cut off by the line (a reset, a broken pipe) is a lost line, not a TLS
// failure of the server's making: curl reports it as a TLS connect error and keeps the
// system's error of the failed receive or send as the OS error number.
bool FtpClient::HandshakeLostLine(CURLcode code) const {
    return code == CURLE_SSL_CONNECT_ERROR && IsLineLossErrno(session_.OsErrno());
}

bool FtpClient::IsCurlTlsFailure(CURLcode code) {
    switch (code) {
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
            return true;
        default:
            return false;
    }
}

AppError FtpClient::TlsFailure(CURLcode code) const {
    // When the server turns TLS down, its own reply explains why; for the other failures only
    // curl's text does.
    if (code == CURLE_USE_SSL_FAILED)
        return AppError(QStringLiteral("ftp服务器不接受TLS加密连接（AUTH TLS）：%1").arg(lastReply_.Raw()));
    return AppError(QStringLiteral("无法与ftp服务器建立经验证的TLS加密连接：%1").arg(session_.CurlErrorText(code)));
}

// The log holds raw bytes; only here do they become text, in the connection's encoding.
FtpReply FtpClient::Decode(const FtpReplyLog::Entry& entry) const {
    FtpReply reply;
    reply.code = entry.code;
    for (const QByteArray& line : entry.lines) reply.lines.append(codec_.Decode(line));
    return reply;
}

// Ends in a slash in both cases, which makes curl treat it as a folder and lets FilePath append a
// name: folder "a" and file "b.jpg" give "/a/b.jpg".
QByteArray FtpClient::FolderPath() const {
    return folder_.isEmpty() ? QByteArrayLiteral("/") : '/' + FtpPathSegment(codec_.Encode(folder_)) + '/';
}

QByteArray FtpClient::FilePath(const QString& name) const { return FolderPath() + FtpPathSegment(codec_.Encode(name)); }
