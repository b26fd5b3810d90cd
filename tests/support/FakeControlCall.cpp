/*
 * Performs one blocking curl request and returns status, body and error by value. Transport
 * failures fill the error; HTTP failures show only in the status.
 */
#include "support/FakeControlCall.h"

#include <curl/curl.h>

#include <memory>

namespace {

// Curl may deliver a body in several pieces, hence the append. Returning less than the full size
// would make it abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

}  // namespace

FakeControlAnswer FakeControlCall(const QString& url, const QString& caFile, const QByteArray& method,
                                  const QByteArray& body) {
    FakeControlAnswer answer;
    const std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray caBytes = caFile.toLocal8Bit();
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_CAINFO, caBytes.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
    // Curl does not copy the header list or the POST body, so both must live until the transfer
    // ends.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    if (method != "GET") {
        // The explicit size keeps curl from measuring the body with strlen, which would stop at a
        // zero byte.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
    const CURLcode code = curl_easy_perform(h);
    curl_slist_free_all(headers);
    // An answer such as 404 still counts as CURLE_OK here, so callers must check the status too.
    if (code != CURLE_OK)
        answer.error = QString::fromUtf8(curl_easy_strerror(code));
    else
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}
