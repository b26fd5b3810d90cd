#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

// Header lines in the order they are sent or were received; names compare without case.
using HttpHeader = std::pair<QByteArray, QByteArray>;
using HttpHeaders = QList<HttpHeader>;

// Value of the first header with the name, or a null array when there is none.
QByteArray FindHeader(const HttpHeaders& headers, QByteArrayView name);

// Progress of one direction of a request: the announced length of what moves (-1 when
// not known yet) and the bytes moved so far. Returning false aborts the request.
using HttpProgress = std::function<bool(qint64 contentLength, qint64 count)>;

// What the server answered. An HTTP error status is an answer like any other.
struct HttpResponse {
    long statusCode = 0;
    HttpHeaders headers;  // of the final answer, after redirects
    QByteArray body;

    QByteArray Header(QByteArrayView name) const { return FindHeader(headers, name); }
    // The Content-Length header as a number, -1 when absent or not a number.
    qint64 ContentLength() const;
    QString Text() const { return QString::fromUtf8(body); }
    bool IsSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// A multipart/form-data body: text fields in their order, then at most one file field
// whose bytes are read from disk while they are sent.
struct MultipartForm {
    struct Field {
        QByteArray name;
        QByteArray value;
    };
    QList<Field> fields;
    QByteArray fileField;  // empty: no file part
    QString filePath;
    QString fileName;  // name given to the server; empty: the file name part of filePath

    MultipartForm& Add(QByteArray name, QByteArray value) {
        fields.append({std::move(name), std::move(value)});
        return *this;
    }
    MultipartForm& AddText(QByteArray name, const QString& value) { return Add(std::move(name), value.toUtf8()); }
    MultipartForm& SetFile(QByteArray field, QString path, QString name = {}) {
        fileField = std::move(field);
        filePath = std::move(path);
        fileName = std::move(name);
        return *this;
    }
};
