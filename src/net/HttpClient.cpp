/*
 * Sends HTTPS requests over one curl handle and turns the outcome into a response or an exception.
 * A request method fills a Plan; Perform resets the handle, applies the common options and
 * headers, runs the plan's setup and lets HttpTransfer move the bytes, and ThrowFailure sorts what
 * went wrong. Plans refer to locals of the method that made them, which works because Perform is
 * done with them before it returns. Custom headers, progress callbacks, the budget and the abort
 * flag last from request to request, while options set on the handle do not.
 */
#include "net/HttpClient.h"

#include <QBuffer>
#include <QFile>
#include <QScopeGuard>

#include "base/AppError.h"
#include "base/LocalFileError.h"
#include "config/PrivateFiles.h"
#include "net/CurlGlobal.h"
#include "net/HttpError.h"
#include "net/HttpMultipartBody.h"
#include "net/HttpTransfer.h"
#include "net/HttpUrl.h"

namespace {

// A sixth redirect in a row fails with CURLE_TOO_MANY_REDIRECTS, which callers see as error 12156.
constexpr long kMaxRedirects = 5;

// A line break inside a name or value would end the header line early and start another one.
bool HoldsLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

// Keeps one entry per name, ignoring case: setting "accept" over "Accept" changes the value and
// keeps the old spelling and place.
void SetHeader(HttpHeaders& headers, const QByteArray& name, const QByteArray& value) {
    for (HttpHeader& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QString FileError(const QString& what, const QString& path, const QString& reason) {
    return QStringLiteral("%1：%2（%3）！").arg(what, path, reason);
}

// A window of an open file seen as a device of its own: position 0 is the window's first
// byte, so the upload body can be read and rewound without knowing where it lies. Opened
// unbuffered, so every read reaches readData at the cursor kept here.
class FileRange final : public QIODevice {
public:
    FileRange(QFile& file, qint64 offset, qint64 length) : file_(file), offset_(offset), length_(length) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return length_; }
    // The end itself (position == length_) is a valid target. The base class moves first, so pos()
    // and cursor_ change together or not at all.
    bool seek(qint64 position) override {
        if (position < 0 || position > length_ || !QIODevice::seek(position)) return false;
        cursor_ = position;
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Clamps to the window: with offset 100, length 50 and cursor 40, a request for 20 bytes
        // reads 10, from file position 140. At the window's end -1 tells QIODevice that nothing is
        // left, even if the file goes on.
        const qint64 wanted = qMin(maxSize, length_ - cursor_);
        if (wanted <= 0) return -1;
        if (!file_.seek(offset_ + cursor_)) return -1;
        const qint64 read = file_.read(data, wanted);
        if (read > 0) cursor_ += read;
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Borrowed, so the file must stay open and outlive the range.
    QFile& file_;
    qint64 offset_;
    qint64 length_;
    qint64 cursor_ = 0;
};

}  // namespace

// What one operation adds to the common request: its body or sink, and the local file
// it reads or writes, for the error text.
struct HttpClient::Plan {
    QByteArray contentType;
    // Runs after the common options are set, so what it sets on the handle wins over them.
    std::function<void(CURL*, HttpTransfer&)> setup;
    QString localFile;
    // Set only where the body reads its file itself and HttpTransfer cannot name the failure, as
    // with multipart forms.
    std::function<bool()> localReadFailed;
};

// The parameter is moved from first, so trust_ and proxy_ read the member config_; this relies on
// config_ being declared before them.
HttpClient::HttpClient(HttpClientConfig config)
    : config_(std::move(config)),
      trust_(config_.caBundle, config_.systemCaFile, config_.revocationBestEffort),
      proxy_(config_.proxy) {
    InitCurlOnce();
    handle_.reset(curl_easy_init());
    if (!handle_) throw AppError(QStringLiteral("无法创建HTTP连接！"));
}

HttpClient::~HttpClient() = default;

void HttpClient::AddHeader(const QByteArray& name, const QByteArray& value) {
    // A colon is refused because BuildHeaders puts one between name and value. The check comes
    // before the list is touched, so a throw leaves the headers as they were.
    if (name.isEmpty() || name.contains(':') || HoldsLineBreak(name) || HoldsLineBreak(value))
        throw AppError(QStringLiteral("HTTP头无效：%1！").arg(QString::fromUtf8(name)));
    SetHeader(customHeaders_, name, value);
}

void HttpClient::RemoveHeader(const QByteArray& name) {
    customHeaders_.removeIf([&](const HttpHeader& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

HttpResponse HttpClient::Get(const QString& url) {
    Plan plan;
    plan.setup = [](CURL* h, HttpTransfer&) { curl_easy_setopt(h, CURLOPT_HTTPGET, 1L); };
    return Perform(url, plan);
}

HttpResponse HttpClient::GetToFile(const QString& url, const QString& filePath, qint64 expectedSize) {
    SafeSaveFile file(filePath, 0666);
    if (!file.open(QIODevice::WriteOnly))
        throw LocalFileError(FileError(QStringLiteral("无法写入文件"), filePath, file.errorString()));
    Plan plan;
    plan.setup = [&](CURL* h, HttpTransfer& t) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        t.SetSink(&file, expectedSize);
    };
    plan.localFile = filePath;
    // A transport failure throws here, so commit is reached only with a complete answer.
    HttpResponse response = Perform(url, plan);
    if (!response.IsSuccess()) return response;  // the file is left as it was
    if (!file.commit()) throw LocalFileError(FileError(QStringLiteral("无法写入文件"), filePath, file.errorString()));
    return response;
}

HttpResponse HttpClient::PostMultipart(const QString& url, const MultipartForm& form) {
    // Lives outside the lambda because curl reads from it during the whole transfer and
    // localReadFailed asks it afterwards. It is built inside the lambda because the form must be
    // attached after Perform has reset the handle.
    std::unique_ptr<HttpMultipartBody> body;
    Plan plan;
    plan.setup = [&](CURL* h, HttpTransfer& t) {
        body = std::make_unique<HttpMultipartBody>(h, form);
        // These hold a reference to the transfer, which ends before the body does; they are called
        // only while curl reads the file part.
        body->SetPace(
            {[&t](qint64 wanted) { return t.DrawToSend(wanted); }, [&t](qint64 unused) { t.GiveBackUnsent(unused); }});
        curl_easy_setopt(h, CURLOPT_MIMEPOST, body->Mime());
        // No length is given, as boundaries and part headers add to the size of the fields and the
        // file.
        t.SetBodySize(-1);
    };
    plan.localFile = form.filePath;
    plan.localReadFailed = [&] { return body && body->FileFailed(); };
    return Perform(url, plan);
}

HttpResponse HttpClient::PostJson(const QString& url, const QByteArray& json) {
    Plan plan;
    plan.contentType = config_.contentType.isEmpty() ? QByteArrayLiteral("application/json") : config_.contentType;
    plan.setup = [&](CURL* h, HttpTransfer& t) {
        // The explicit size lets the JSON hold zero bytes. curl does not copy POSTFIELDS, so json
        // must stay unchanged until Perform returns.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(json.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, json.constData());
        t.SetBodySize(json.size());
    };
    return Perform(url, plan);
}

HttpResponse HttpClient::Put(const QString& url, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return PutFrom(url, buffer, {});
}

HttpResponse HttpClient::PutFile(const QString& url, const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalFileError(FileError(QStringLiteral("无法读取文件"), filePath, file.errorString()));
    return PutFrom(url, file, filePath);
}

HttpResponse HttpClient::PutFileRange(const QString& url, const QString& filePath, qint64 offset, qint64 length) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalFileError(FileError(QStringLiteral("无法读取文件"), filePath, file.errorString()));
    // The end may touch the file's end: in a file of 100 bytes, offset 80 with length 20 passes
    // and length 21 throws before anything is sent.
    if (offset < 0 || length < 0 || offset + length > file.size())
        throw AppError(FileError(QStringLiteral("无法读取文件"), filePath, QStringLiteral("文件比预期短")));
    FileRange range(file, offset, length);
    range.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return PutFrom(url, range, filePath);
}

HttpResponse HttpClient::PutFrom(const QString& url, QIODevice& source, const QString& localFile) {
    // Taken once, so the length announced to the server and the one HttpTransfer expects are the
    // same number.
    const qint64 size = source.size();
    Plan plan;
    plan.contentType = config_.contentType;
    plan.setup = [&](CURL* h, HttpTransfer& t) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
        t.SetSource(&source, size);
    };
    plan.localFile = localFile;
    return Perform(url, plan);
}

HttpResponse HttpClient::Perform(const QString& url, const Plan& plan) {
    // The flag stays set until ClearAbortRequest, so an abort requested between two requests stops
    // the next one before it connects.
    if (abortRequested_.load()) throw HttpAborted();
    CURL* h = handle_.get();
    // Drops all options of the last request but keeps curl's open connections, so the next request
    // to the same host can reuse them.
    curl_easy_reset(h);
    // curl does not fill the buffer for every failure; an old text would otherwise be reported
    // with a new error.
    errorBuffer_[0] = '\0';
    ApplyBaseOptions(EncodeUrl(url));
    // curl keeps only the pointer, so the list must live until the guard below has reset the
    // handle.
    const std::unique_ptr<curl_slist, ListDeleter> headers(BuildHeaders(plan.contentType));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    HttpTransfer transfer(h, {config_.maxBodyBytes, config_.sendTimeoutMs, config_.responseTimeoutMs, sendProgress_,
                              receiveProgress_, &abortRequested_, budget_});
    CURLcode code = CURLE_OK;
    long osErrno = 0;
    {
        // Whatever happens, the handle keeps no pointer into this request's buffers.
        const auto forget = qScopeGuard([h] { curl_easy_reset(h); });
        // May throw, for instance when a form's file cannot be opened; the guard is already in
        // place by then.
        plan.setup(h, transfer);
        code = transfer.Run();
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
    }
    // Asked first: a failed file read makes the form's callback abort curl, which would otherwise
    // be reported as a canceled request (12017).
    if (plan.localReadFailed && plan.localReadFailed())
        throw AppError(FileError(QStringLiteral("无法读取文件"), plan.localFile, QStringLiteral("读取中断")));
    if (code != CURLE_OK || transfer.StopReason() != HttpTransfer::Stop::None)
        ThrowFailure(code, osErrno, transfer, url, plan.localFile);
    const long status = transfer.Response().statusCode;
    // The answer still goes back to the caller as a normal response; only the counter notes it.
    // The counter is atomic because other threads read it.
    if (status == 429 || status == 503) busyAnswers_.fetch_add(1);
    return std::move(transfer.Response());
}

void HttpClient::ApplyBaseOptions(const QByteArray& url) {
    CURL* h = handle_.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Keeps curl from using signals for its time-outs, which is unsafe in a process with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer_);
    // curl_easy_setopt is variadic, so an int must be widened to the long it reads. The send and
    // response time-outs go to HttpTransfer instead.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(config_.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Every service is spoken to over TLS, and a redirect never leaves it.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    if (!config_.userAgent.isEmpty()) curl_easy_setopt(h, CURLOPT_USERAGENT, config_.userAgent.constData());
    // Needed on every request, since the reset in Perform also dropped the trust and proxy
    // options.
    trust_.Apply(h);
    proxy_.Apply(h);
}

// Later layers replace earlier ones: defaults, then the content type, then Expect, then custom
// headers. A default "Accept" and a custom "accept" thus give one line with the custom value. The
// caller frees the list.
curl_slist* HttpClient::BuildHeaders(const QByteArray& contentType) const {
    HttpHeaders headers = config_.defaultHeaders;
    if (!contentType.isEmpty()) SetHeader(headers, QByteArrayLiteral("Content-Type"), contentType);
    // No "Expect: 100-continue" wait before large bodies; servers answer early anyway.
    SetHeader(headers, QByteArrayLiteral("Expect"), {});
    for (const HttpHeader& header : customHeaders_) SetHeader(headers, header.first, header.second);
    curl_slist* list = nullptr;
    for (const HttpHeader& header : headers) {
        // "Name:" tells curl to send no such header, not even its own.
        const QByteArray line = header.second.isEmpty() ? header.first + ':' : header.first + ": " + header.second;
        // curl copies the string, so line may go out of scope.
        list = curl_slist_append(list, line.constData());
    }
    return list;
}

void HttpClient::ThrowFailure(CURLcode code, long osErrno, const HttpTransfer& transfer, const QString& url,
                              const QString& localFile) const {
    using Stop = HttpTransfer::Stop;
    // The transfer's own reason comes before curl's code, because a stop made from a callback
    // reaches curl only as a general error.
    switch (transfer.StopReason()) {
        case Stop::CallbackThrew:
            // Passes on the callback's own exception with its type intact.
            std::rethrow_exception(transfer.CallbackError());
        case Stop::Aborted:
            throw HttpAborted();
        case Stop::TimedOut:
            throw TimedOutError();
        case Stop::TooLarge:
            throw AppError(
                QStringLiteral("服务器的应答超过%1字节，未读取：%2！").arg(config_.maxBodyBytes).arg(RedactedUrl(url)));
        case Stop::BeyondExpected:
            throw AppError(QStringLiteral("下载的数据超过预期的%1字节，已停止！").arg(transfer.SinkLimit()));
        case Stop::SinkFailed:
            throw LocalFileError(
                FileError(QStringLiteral("无法写入文件"), localFile,
                          transfer.DeviceError().isEmpty() ? QStringLiteral("写入中断") : transfer.DeviceError()));
        case Stop::SourceFailed:
            // A file that ended before its announced size changed under the upload; one that
            // could not be read is the disk's or another program's doing.
            if (transfer.DeviceError().isEmpty())
                throw AppError(FileError(QStringLiteral("无法读取文件"), localFile, QStringLiteral("读取中断")));
            throw LocalFileError(FileError(QStringLiteral("无法读取文件"), localFile, transfer.DeviceError()));
        case Stop::None:
            break;
    }
    // An address curl cannot parse is no network failure, so the text must not begin with "Error
    // sending data", by which callers recognize one.
    if (code == CURLE_URL_MALFORMAT) throw AppError(QStringLiteral("地址无效：%1！").arg(RedactedUrl(url)));
    // curl's text can quote the address, hence the redaction. It is trimmed because the system
    // error is recognized by how the text ends.
    throw TransportErrorFromCurl(code, osErrno, RedactedUrl(QString::fromUtf8(errorBuffer_).trimmed()));
}
