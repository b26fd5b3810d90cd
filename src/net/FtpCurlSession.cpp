#include "net/FtpCurlSession.h"

#include <QFileDevice>
#include <utility>

#include "base/AppError.h"
#include "base/BandwidthBudget.h"
#include "base/LocalFileError.h"
#include "net/CurlGlobal.h"

namespace {

// "ftp://host:port" with the host checked by curl's own parser, so that a host text can
// never carry a user, a path or a second address.
QByteArray BaseUrl(const FtpLogin& login) {
    QString host = login.host.trimmed();
    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" becomes
    // "[::1]", while a host already in brackets is left alone.
    if (host.contains(QChar(u':')) && !host.startsWith(QChar(u'['))) host = u'[' + host + u']';
    CURLU* url = curl_url();
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray portText = QByteArray::number(login.port);
    const bool ok = url && curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
                    curl_url_set(url, CURLUPART_HOST, hostBytes.constData(), 0) == CURLUE_OK &&
                    curl_url_set(url, CURLUPART_PORT, portText.constData(), 0) == CURLUE_OK;
    char* text = nullptr;
    const bool built = ok && curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK;
    QByteArray result = built ? QByteArray(text) : QByteArray();
    curl_free(text);
    curl_url_cleanup(url);
    // The range is checked here as well as by curl, so port 0 is refused too. The throw comes
    // after both curl objects are released, so a bad address leaks nothing.
    if (!built || login.port <= 0 || login.port > 65535)
        throw AppError(QStringLiteral("ftp服务器地址无效：%1:%2！").arg(login.host).arg(login.port));
    // Request paths bring their own leading '/'. Keeping curl's final one would give "//", which
    // curl reads as a path from the server's root instead of the login folder.
    if (result.endsWith('/')) result.chop(1);
    return result;
}

// "读取本地数据失败：<file>（<the system's reason>）"; a device that is no file has no name.
QString DeviceFailure(const QString& what, const QIODevice& device, int errorAfter) {
    const QString reason = LocalFileError::Reason(device, errorAfter);
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (!file) return what + QStringLiteral("：") + reason;
    return what + QStringLiteral("：%1（%2）").arg(file->fileName(), reason);
}

}  // namespace

FtpCurlSession::FtpCurlSession() { InitCurlOnce(); }

FtpCurlSession::~FtpCurlSession() {
    handle_.reset();
    multi_.reset();
    curl_slist_free_all(postQuote_);
}

void FtpCurlSession::Open(FtpLogin login, FtpTimeouts timeouts, const FtpSecurity& security) {
    Close();
    // Built before login is moved from. If the address is refused, the handles are already gone
    // from Close(), so Perform() answers "Not connected.".
    url_ = BaseUrl(login);
    login_ = std::move(login);
    timeouts_ = timeouts;
    if (security.tls) trust_.emplace(security.extraCaFile);
    multi_.reset(curl_multi_init());
    handle_.reset(curl_easy_init());
    if (!multi_ || !handle_) throw AppError(QStringLiteral("无法创建ftp连接！"));
}

void FtpCurlSession::Close() {
    // Cleaning up the handle closes its connection; curl sends QUIT only over a control
    // connection it still trusts, and one that failed was closed at once.
    handle_.reset();
    multi_.reset();
    login_.password.fill('\0');
    login_ = {};
    // Without this, a later Open() with TLS off would still find trust_ set and ask for TLS.
    trust_.reset();
}

CURLcode FtpCurlSession::Perform(const FtpRequest& request) {
    if (!handle_) throw AppError(QStringLiteral("Not connected."));
    log_.Clear();
    localError_.clear();
    callbackError_ = nullptr;
    osErrno_ = 0;
    lastBytes_ = 0;
    written_ = 0;
    overrun_ = 0;
    heldStop_ = false;
    lastTotal_ = request.source ? request.sourceSize : request.expectedSize;
    errorBuffer_[0] = '\0';
    request_ = &request;

    curl_easy_reset(handle_.get());
    ApplyBaseOptions();
    ApplyRequestOptions(request);
    const bool transfers = request.source || request.sink;
    CURLcode result = CURLE_OK;
    if (transfers && !Report(FtpWorkEvent::Kind::Begin, 0, lastTotal_)) result = CURLE_ABORTED_BY_CALLBACK;
    if (result == CURLE_OK) result = Drive();
    if (heldStop_) result = CURLE_ABORTED_BY_CALLBACK;
    curl_off_t moved = 0;
    curl_easy_getinfo(handle_.get(), request.source ? CURLINFO_SIZE_UPLOAD_T : CURLINFO_SIZE_DOWNLOAD_T, &moved);
    lastBytes_ = qint64(moved);
    if (transfers) Report(FtpWorkEvent::Kind::End, lastBytes_, lastTotal_);
    curl_easy_getinfo(handle_.get(), CURLINFO_OS_ERRNO, &osErrno_);
    request_ = nullptr;
    curl_slist_free_all(postQuote_);
    postQuote_ = nullptr;
    if (callbackError_) std::rethrow_exception(std::exchange(callbackError_, nullptr));
    return result;
}

CURLcode FtpCurlSession::Drive() {
    constexpr int kPollMs = 50;
    CURLM* multi = multi_.get();
    CURL* easy = handle_.get();
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_FAILED_INIT;  // stays if the request never finishes
    int running = 1;
    CURLMcode state = CURLM_OK;
    while (state == CURLM_OK) {
        state = curl_multi_perform(multi, &running);
        if (state != CURLM_OK || running == 0) break;
        // Returns as soon as a socket is ready; 50 ms is only the longest wait before curl is
        // driven again.
        state = curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    int left = 0;
    // The transfer's own result arrives only as a message; the multi calls report just the state
    // of the multi handle. It is read before the handle is removed, since removal invalidates the
    // message.
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
    // Lets the next request add the handle again; the connection stays in the multi handle's
    // cache.
    curl_multi_remove_handle(multi, easy);
    return result;
}

QString FtpCurlSession::CurlErrorText(CURLcode code) const {
    // curl's buffer text is more specific than the general one but is not always filled. Perform()
    // empties it first, so an old message cannot reappear.
    const QString detail = QString::fromUtf8(errorBuffer_).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

void FtpCurlSession::ApplyBaseOptions() {
    CURL* h = handle_.get();
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(h, CURLOPT_USERNAME, login_.user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, login_.password.constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeouts_.connectSeconds);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeouts_.stallSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeouts_.stallSeconds);
    // One CWD per folder change, sent as the folder was given, instead of one per level.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    // An environment's ftp_proxy or all_proxy would turn the session into requests of an
    // HTTP proxy, which know no APPE, SIZE or rename: the FTP server is always reached directly.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    if (trust_) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        trust_->Apply(h);
    }
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);  // feeds OnDebug; nothing is printed
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &FtpCurlSession::OnDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &FtpCurlSession::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
}

void FtpCurlSession::ApplyRequestOptions(const FtpRequest& request) {
    CURL* h = handle_.get();
    const QByteArray url = url_ + request.path;
    curl_easy_setopt(h, CURLOPT_URL, url.constData());  // curl copies the text
    // The leading '*' tells curl to carry on when the server refuses the command: "NOOP" is listed
    // as "*NOOP". The list copies each text, so the temporary may go.
    for (const QByteArray& command : request.postQuote)
        postQuote_ = curl_slist_append(postQuote_, QByteArray('*' + command).constData());
    if (postQuote_) curl_easy_setopt(h, CURLOPT_POSTQUOTE, postQuote_);
    if (request.noBody) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (request.listNames) curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    // curl sends a custom request of a folder address in place of its LIST (and copies the text).
    if (!request.listCommand.isEmpty()) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.listCommand.constData());
    if (request.source) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_APPEND, request.append ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.sourceSize));
        if (request.maxSendBytesPerSecond > 0)
            curl_easy_setopt(h, CURLOPT_MAX_SEND_SPEED_LARGE, curl_off_t(request.maxSendBytesPerSecond));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &FtpCurlSession::OnRead);
        curl_easy_setopt(h, CURLOPT_READDATA, this);
    }
    // Without a sink, what curl would write (the size it learned, as header lines) is
    // dropped instead of landing on stdout.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, request.sink ? &FtpCurlSession::OnWrite : &FtpCurlSession::OnDiscard);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
}

bool FtpCurlSession::Report(FtpWorkEvent::Kind kind, qint64 bytes, qint64 total) {
    // True means go on, so a session without a callback is never stopped here.
    if (!work_) return true;
    FtpWorkEvent event;
    event.kind = kind;
    event.mode = request_ && request_->source ? FtpWorkEvent::Mode::Write : FtpWorkEvent::Mode::Read;
    event.bytes = bytes;
    event.total = total;
    try {
        return work_(event);
    } catch (...) {
        // An exception must not cross curl's C frames; it is thrown again after the request.
        if (!callbackError_) callbackError_ = std::current_exception();
        return false;
    }
}

int FtpCurlSession::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto* session = static_cast<FtpCurlSession*>(self);
    // The data has no terminating zero, hence the explicit size. Other kinds, such as file
    // contents and curl's own remarks, are ignored.
    if (type == CURLINFO_HEADER_OUT) session->log_.CommandSent(QByteArray(data, qsizetype(size)));
    if (type == CURLINFO_HEADER_IN) session->log_.LineReceived(QByteArray(data, qsizetype(size)));
    return 0;
}

bool FtpCurlSession::HeldStopped() {
    const bool stop =
        DisconnectRequested() || callbackError_ || !Report(FtpWorkEvent::Kind::Progress, lastBytes_, lastTotal_);
    if (stop) heldStop_ = true;
    return stop;
}

int FtpCurlSession::OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
    // A non-zero return makes curl abort the request. The disconnect flag is not cleared by
    // Perform(), so later requests stop as well until ClearDisconnectRequest().
    auto* session = static_cast<FtpCurlSession*>(self);
    // Checked on every call, so a stalled transfer stops too: curl calls at least once a second.
    if (session->DisconnectRequested() || session->callbackError_) return 1;
    const FtpRequest* request = session->request_;
    if (!request || !(request->source || request->sink)) return 0;
    const qint64 now = request->source ? qint64(ulNow) : qint64(dlNow);
    // curl passes 0 while the total is unknown, which must not overwrite the expected size.
    if (!request->source && dlTotal > 0) session->lastTotal_ = qint64(dlTotal);
    // curl also calls when nothing has moved; the work callback hears only of a changed count.
    if (now == session->lastBytes_) return 0;
    session->lastBytes_ = now;
    return session->Report(FtpWorkEvent::Kind::Progress, now, session->lastTotal_) ? 0 : 1;
}

size_t FtpCurlSession::OnRead(char* buffer, size_t size, size_t count, void* self) {
    auto* session = static_cast<FtpCurlSession*>(self);
    QIODevice* source = session->request_->source;
    qint64 room = qint64(size * count);
    if (session->budget_) {
        room =
            session->budget_->Take(BandwidthBudget::Direction::Up, room, [session] { return session->HeldStopped(); });
        if (room == 0) return CURL_READFUNC_ABORT;
    }
    errno = 0;
    const qint64 got = source->read(buffer, room);
    if (session->budget_) session->budget_->GiveBack(BandwidthBudget::Direction::Up, room - qMax<qint64>(got, 0));
    if (got >= 0) return size_t(got);
    session->localError_ = DeviceFailure(QStringLiteral("读取本地数据失败"), *source, errno);
    return CURL_READFUNC_ABORT;
}

// Claims every byte as taken, because a smaller count would make curl fail the request.
size_t FtpCurlSession::OnDiscard(char*, size_t size, size_t count, void*) { return size * count; }

size_t FtpCurlSession::OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* session = static_cast<FtpCurlSession*>(self);
    const FtpRequest& request = *session->request_;
    const qint64 wanted = qint64(size * count);
    // A server that sends more than it announced (a file still growing, or one that never
    // ends) is not followed to the end of the disk.
    if (request.expectedSize >= 0 && session->written_ + wanted > request.expectedSize) {
        session->overrun_ = session->written_ + wanted;
        session->overrunLimit_ = request.expectedSize;
        return 0;
    }
    if (session->budget_ && !session->budget_->TakeAll(BandwidthBudget::Direction::Down, wanted,
                                                       [session] { return session->HeldStopped(); }))
        return 0;
    QIODevice* sink = request.sink;
    session->written_ += wanted;
    errno = 0;
    if (sink->write(data, wanted) == wanted) return size * count;
    session->localError_ = DeviceFailure(QStringLiteral("写入本地数据失败"), *sink, errno);
    return 0;
}
