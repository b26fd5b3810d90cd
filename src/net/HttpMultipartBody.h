#pragma once

#include <curl/curl.h>

#include <QFile>
#include <functional>
#include <memory>

#include "net/HttpTypes.h"

// A multipart/form-data body as curl sends it: the text parts in the form's order, then
// the file part, read from disk while it goes out. curl knows every part's size, so the
// request carries a Content-Length (upload hosts refuse chunked bodies).
class HttpMultipartBody {
public:
    // Opens the form's file; throws AppError when it cannot be read.
    HttpMultipartBody(CURL* handle, const MultipartForm& form);
    ~HttpMultipartBody();
    HttpMultipartBody(const HttpMultipartBody&) = delete;
    HttpMultipartBody& operator=(const HttpMultipartBody&) = delete;

    curl_mime* Mime() const { return mime_.get(); }
    // What the file's bytes draw from the bandwidth budget before they are read: the bytes
    // that may go now (0: the transfer stops), and those given back when the file ended first.
    struct Pace {
        std::function<qint64(qint64 wanted)> draw;
        std::function<void(qint64 unused)> giveBack;
    };
    void SetPace(Pace pace) { pace_ = std::move(pace); }
    // True when the file could not be read to its end while it was sent.
    bool FileFailed() const { return fileFailed_; }

private:
    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static int OnSeek(void* self, curl_off_t offset, int origin);
    void AddFilePart(const MultipartForm& form);

    QFile file_;
    qint64 fileSize_ = 0;
    bool fileFailed_ = false;
    Pace pace_;
    // Owned from the first line of the constructor on, so a file that cannot be opened
    // (the constructor throws) does not leak the form; freed before the file closes.
    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime_;
};
