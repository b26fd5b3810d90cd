/*
 * Case-blind header lookup and the reading of Content-Length built on it; a negative number counts
 * as unknown, just like a missing header.
 */
#include "net/HttpTypes.h"

QByteArray FindHeader(const HttpHeaders& headers, QByteArrayView name) {
    for (const HttpHeader& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    return {};
}

qint64 HttpResponse::ContentLength() const {
    const QByteArray text = Header("Content-Length").trimmed();
    bool ok = false;
    const qint64 length = text.toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}
