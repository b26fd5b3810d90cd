#pragma once

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QIODevice>
#include <atomic>
#include <exception>

#include "net/HttpTypes.h"

class BandwidthBudget;

// One request while curl runs it: collects the answer's status line and headers, sends
// the body into memory (up to a cap) or into a device, reads an upload body from a
// device, reports progress and watches for silence. The client sets the request options
// first; Run() adds the callbacks and performs it.
//
// Progress and time-outs: curl calls back often while bytes move and about once a second
// while none do. Every call goes to the send progress while the body is still going out,
// and to the receive progress after that; so a stop request is seen within a second even
// when the peer is silent. A request that moves no byte for longer than the time-out of
// its phase (sending the body, waiting for and reading the answer) is given up.
class HttpTransfer {
public:
    struct Settings {
        qint64 maxBodyBytes = 0;  // cap of an answer kept in memory
        int sendTimeoutMs = 0;
        int responseTimeoutMs = 0;
        HttpProgress send;
        HttpProgress receive;
        const std::atomic<bool>* abortRequested = nullptr;
        // Drawn from by the body going out and the answer coming in (null: no limit).
        BandwidthBudget* budget = nullptr;
    };
    // Why the transfer stopped before curl finished it.
    enum class Stop { None, Aborted, TimedOut, TooLarge, BeyondExpected, SinkFailed, SourceFailed, CallbackThrew };

    HttpTransfer(CURL* handle, Settings settings);

    // An upload body read from the device while it is sent; size bytes must be there.
    void SetSource(QIODevice* source, qint64 size);
    // A successful (2xx) answer goes into the device instead of memory; other answers
    // still go into the response's body, so their error text can be read. With maxBytes
    // (>= 0) the transfer stops as soon as more than that arrives.
    void SetSink(QIODevice* sink, qint64 maxBytes = -1) {
        sink_ = sink;
        sinkMax_ = maxBytes;
    }
    // Marks a body that curl sends itself (form, fields) for the progress split; size -1
    // when curl works it out.
    void SetBodySize(qint64 size) {
        hasBody_ = true;
        bodySize_ = size;
    }

    CURLcode Run();

    // The budget's share for bytes of a body that curl reads through a callback of its own
    // (a form's file): between 1 and wanted, or 0 when the transfer must stop; and the
    // bytes drawn but not sent. Without a budget all of wanted.
    qint64 DrawToSend(qint64 wanted);
    void GiveBackUnsent(qint64 unused);

    HttpResponse& Response() { return response_; }
    Stop StopReason() const { return stop_; }
    qint64 SinkLimit() const { return sinkMax_; }
    std::exception_ptr CallbackError() const { return callbackError_; }
    // The system's reason when the sink could not be written or the source could not be
    // read (empty when the source merely ended early).
    const QString& DeviceError() const { return deviceError_; }

private:
    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static int OnSeek(void* self, curl_off_t offset, int origin);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);

    // Whether a transfer held back by the budget must stop: an abort request or a progress
    // callback that says so, asked while it waits.
    bool HeldStopped(bool sending);
    bool WriteToMemory(const char* data, qsizetype size);
    bool CheckProgress(qint64 dlTotal, qint64 dlNow, qint64 ulTotal, qint64 ulNow);
    bool CallProgress(const HttpProgress& progress, qint64 length, qint64 count);
    bool Stalled(bool sending, qint64 dlNow, qint64 ulNow);

    CURL* handle_;
    Settings settings_;
    HttpResponse response_;
    QIODevice* source_ = nullptr;
    QIODevice* sink_ = nullptr;
    qint64 sinkMax_ = -1;
    QString deviceError_;
    qint64 sinkBytes_ = 0;
    bool hasBody_ = false;
    qint64 bodySize_ = 0;
    Stop stop_ = Stop::None;
    std::exception_ptr callbackError_;
    QElapsedTimer sinceMove_;
    qint64 lastUp_ = -1;  // upload count last reported to the send progress
    qint64 seenUp_ = 0;   // counts at the last move, for the time-out
    qint64 seenDown_ = 0;
    qint64 upLength_ = -1;  // the lengths last reported to the send and receive progress
    qint64 downLength_ = -1;
};
