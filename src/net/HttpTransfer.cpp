/*
 * Drives one curl request from start to end on the calling thread. Run() installs static callbacks
 * that get this object back through curl's user pointer, and curl_easy_perform calls them until
 * the transfer is over. Received bytes end in response_ or sink_, sent bytes come from source_,
 * and the budget is asked before either moves. A callback that ends the transfer notes the reason
 * in stop_ and returns a value that makes curl fail, so StopReason() explains the CURLcode. The
 * progress checks and the waits for the budget share the counters last seen and the silence clock
 * sinceMove_.
 */
#include "net/HttpTransfer.h"

#include <cstdio>

#include "base/BandwidthBudget.h"
#include "base/LocalFileError.h"

HttpTransfer::HttpTransfer(CURL* handle, Settings settings) : handle_(handle), settings_(std::move(settings)) {}

// The device is not rewound here. OnRead subtracts the device's position from size, so size counts
// from position 0.
void HttpTransfer::SetSource(QIODevice* source, qint64 size) {
    source_ = source;
    SetBodySize(size);
}

// curl keeps the raw this pointer as callback data, so the object must stay where it is until
// curl_easy_perform returns.
CURLcode HttpTransfer::Run() {
    CURL* h = handle_;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    // curl leaves its progress callback off by default; without this line OnProgress would not
    // run, and neither time-outs nor abort requests would be seen there.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    // A body that curl builds itself (form, fields) has no source_ and keeps its own way of
    // reading.
    if (source_) {
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &HttpTransfer::OnRead);
        curl_easy_setopt(h, CURLOPT_READDATA, this);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &HttpTransfer::OnSeek);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, this);
    }
    // Started last, so the first silence measured includes connecting.
    sinceMove_.start();
    return curl_easy_perform(h);
}

// curl hands over one whole header line per call, with its line end and without a terminating
// null.
size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    HttpResponse& response = transfer->response_;
    if (line.startsWith("HTTP/")) {
        // Each answer (a redirect, an interim 100) starts over; the last one is kept.
        response.headers.clear();
        response.body.clear();
        const QList<QByteArray> parts = line.split(' ');
        // "HTTP/1.1 404 Not Found" gives parts[1] = "404"; a missing or unreadable code becomes 0,
        // which is no success.
        response.statusCode = parts.size() > 1 ? parts[1].toLong() : 0;
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

size_t HttpTransfer::OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    const auto bytes = qsizetype(size * count);
    // The budget is drawn before the bytes are stored. When HeldStopped ends the wait it has
    // already set stop_, so returning 0 is enough.
    if (BandwidthBudget* budget = transfer->settings_.budget;
        budget &&
        !budget->TakeAll(BandwidthBudget::Direction::Down, bytes, [transfer] { return transfer->HeldStopped(false); }))
        return 0;
    if (!transfer->sink_ || !transfer->response_.IsSuccess())
        return transfer->WriteToMemory(data, bytes) ? size * count : 0;
    // Checked before writing, so the sink never gets more than its limit: with a limit of 100 and
    // 90 bytes written, a chunk of 20 is refused whole.
    if (transfer->sinkMax_ >= 0 && transfer->sinkBytes_ + bytes > transfer->sinkMax_) {
        transfer->stop_ = Stop::BeyondExpected;
        return 0;
    }
    transfer->sinkBytes_ += bytes;
    // Cleared so that an error number left by an earlier call is not taken for the reason of this
    // write.
    errno = 0;
    if (transfer->sink_->write(data, bytes) != bytes) {
        transfer->stop_ = Stop::SinkFailed;
        transfer->deviceError_ = LocalFileError::Reason(*transfer->sink_, errno);
        return 0;
    }
    return size * count;
}

bool HttpTransfer::WriteToMemory(const char* data, qsizetype size) {
    QByteArray& body = response_.body;
    curl_off_t announced = -1;
    // Asked only for the first chunk. curl answers -1 when the length is unknown, and then only
    // the running sum guards the cap; a body of exactly maxBodyBytes still fits.
    if (body.isEmpty()) curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // An answer announced too large is refused before a byte of it is kept.
    if (announced > settings_.maxBodyBytes || body.size() + size > settings_.maxBodyBytes) {
        stop_ = Stop::TooLarge;
        return false;
    }
    body.append(data, size);
    return true;
}

size_t HttpTransfer::OnRead(char* buffer, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    QIODevice* source = transfer->source_;
    qint64 wanted = qMin(qint64(size * count), transfer->bodySize_ - source->pos());
    // Returning 0 tells curl that the body is complete.
    if (wanted <= 0) return 0;
    wanted = transfer->DrawToSend(wanted);
    // A draw of 0 means stop. Returning 0 here would pass for a normal end of the body, so curl is
    // told to abort.
    if (wanted == 0) return CURL_READFUNC_ABORT;
    errno = 0;
    const qint64 read = source->read(buffer, wanted);
    // What was drawn but not read goes back: 4096 drawn and 1000 read returns 3096, and a failed
    // read (-1) returns all 4096.
    transfer->GiveBackUnsent(wanted - qMax<qint64>(read, 0));
    // A file that shrank or failed would leave the server waiting for the promised bytes.
    if (read <= 0) {
        transfer->stop_ = Stop::SourceFailed;
        if (read < 0) transfer->deviceError_ = LocalFileError::Reason(*source, errno);
        return CURL_READFUNC_ABORT;
    }
    return size_t(read);
}

int HttpTransfer::OnSeek(void* self, curl_off_t offset, int origin) {
    // curl rewinds the body when it sends the request again (a reused connection that
    // turned out closed); it only ever asks for an absolute position.
    auto* transfer = static_cast<HttpTransfer*>(self);
    // OnRead works out the rest from the device's position, so after a seek no other counter needs
    // resetting.
    if (origin != SEEK_SET || !transfer->source_ || !transfer->source_->seek(qint64(offset)))
        return CURL_SEEKFUNC_CANTSEEK;
    return CURL_SEEKFUNC_OK;
}

int HttpTransfer::OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    return transfer->CheckProgress(dlTotal, dlNow, ulTotal, ulNow) ? 0 : 1;
}

bool HttpTransfer::CheckProgress(qint64 dlTotal, qint64 dlNow, qint64 ulTotal, qint64 ulNow) {
    if (settings_.abortRequested && settings_.abortRequested->load()) {
        stop_ = Stop::Aborted;
        return false;
    }
    const qint64 upTotal = ulTotal > 0 ? ulTotal : bodySize_;
    // The second test gives the send progress one last call at the full count: with 1000 of 1000
    // sent and 800 last reported this is still sending, and the next call at 1000 goes to receive.
    // With an unknown length (-1) it is the only test that can hold.
    const bool sending = hasBody_ && (ulNow < upTotal || ulNow != lastUp_);
    if (Stalled(sending, dlNow, ulNow)) {
        stop_ = Stop::TimedOut;
        return false;
    }
    if (sending) {
        // Kept so that HeldStopped can repeat the last report while the budget holds the transfer.
        lastUp_ = ulNow;
        upLength_ = upTotal;
        return CallProgress(settings_.send, upTotal, ulNow);
    }
    downLength_ = dlTotal > 0 ? dlTotal : -1;
    return CallProgress(settings_.receive, downLength_, dlNow);
}

qint64 HttpTransfer::DrawToSend(qint64 wanted) {
    if (!settings_.budget) return wanted;
    return settings_.budget->Take(BandwidthBudget::Direction::Up, wanted, [this] { return HeldStopped(true); });
}

void HttpTransfer::GiveBackUnsent(qint64 unused) {
    if (settings_.budget) settings_.budget->GiveBack(BandwidthBudget::Direction::Up, unused);
}

// Runs while curl is inside a read or write callback and cannot call OnProgress, so the abort flag
// and the progress callback are asked here. True means stop, the reverse of CallProgress.
bool HttpTransfer::HeldStopped(bool sending) {
    if (settings_.abortRequested && settings_.abortRequested->load()) {
        stop_ = Stop::Aborted;
        return true;
    }
    // The silence of a held transfer is ours, not the peer's. Its progress is asked again as
    // it was last reported, for the stop it may say.
    sinceMove_.restart();
    return sending ? !CallProgress(settings_.send, upLength_, seenUp_)
                   : !CallProgress(settings_.receive, downLength_, seenDown_);
}

// A move in either direction restarts the clock, whatever the phase. With a limit of 30000 ms, a
// silence of 30001 ms is a stall and 30000 is not; a limit of 0 or less switches the check off.
bool HttpTransfer::Stalled(bool sending, qint64 dlNow, qint64 ulNow) {
    if (ulNow != seenUp_ || dlNow != seenDown_) {
        seenUp_ = ulNow;
        seenDown_ = dlNow;
        sinceMove_.restart();
        return false;
    }
    const int limit = sending ? settings_.sendTimeoutMs : settings_.responseTimeoutMs;
    return limit > 0 && sinceMove_.elapsed() > limit;
}

// A missing callback counts as consent. A callback that returns false ends in the same
// Stop::Aborted as the abort flag.
bool HttpTransfer::CallProgress(const HttpProgress& progress, qint64 length, qint64 count) {
    if (!progress) return true;
    try {
        if (progress(length, count)) return true;
        stop_ = Stop::Aborted;
    } catch (...) {
        // An exception must not cross curl's C frames; the client throws it again.
        callbackError_ = std::current_exception();
        stop_ = Stop::CallbackThrew;
    }
    return false;
}
