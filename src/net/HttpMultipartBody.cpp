/*
 * Builds a multipart form for curl and feeds its file part from disk while it is sent. The
 * constructor adds the plain fields and then the file; during the transfer curl calls OnRead and
 * OnSeek with this object as their argument, so it must stay at its address and outlive the
 * transfer.
 */
#include "net/HttpMultipartBody.h"

#include <QFileInfo>
#include <cstdio>

#include "base/AppError.h"
#include "base/LocalFileError.h"

HttpMultipartBody::HttpMultipartBody(CURL* handle, const MultipartForm& form)
    : mime_(curl_mime_init(handle), &curl_mime_free) {
    if (!mime_) throw AppError(QStringLiteral("无法创建表单！"));
    for (const MultipartForm::Field& field : form.fields) {
        curl_mimepart* part = curl_mime_addpart(mime_.get());
        curl_mime_name(part, field.name.constData());
        // curl copies the value, and the explicit size keeps any zero bytes in it.
        curl_mime_data(part, field.value.constData(), size_t(field.value.size()));
    }
    if (!form.fileField.isEmpty()) AddFilePart(form);
}

HttpMultipartBody::~HttpMultipartBody() = default;

void HttpMultipartBody::AddFilePart(const MultipartForm& form) {
    file_.setFileName(form.filePath);
    if (!file_.open(QIODevice::ReadOnly))
        throw LocalFileError(QStringLiteral("无法读取文件：%1（%2）！").arg(form.filePath, file_.errorString()));
    // Announced to curl as the part's length; OnRead stops there even if the file grows later.
    fileSize_ = file_.size();
    const QString name = form.fileName.isEmpty() ? QFileInfo(form.filePath).fileName() : form.fileName;
    curl_mimepart* part = curl_mime_addpart(mime_.get());
    curl_mime_name(part, form.fileField.constData());
    curl_mime_filename(part, name.toUtf8().constData());
    curl_mime_type(part, "application/octet-stream");
    curl_mime_data_cb(part, curl_off_t(fileSize_), &HttpMultipartBody::OnRead, &HttpMultipartBody::OnSeek, nullptr,
                      this);
}

size_t HttpMultipartBody::OnRead(char* buffer, size_t size, size_t count, void* self) {
    auto* body = static_cast<HttpMultipartBody*>(self);
    qint64 wanted = qMin(qint64(size * count), body->fileSize_ - body->file_.pos());
    if (wanted <= 0) return 0;
    if (body->pace_.draw) {
        // Draws from the budget before reading and returns what the read left over: 1000 drawn and
        // 600 read gives back 400. A draw of 0 aborts without marking the file as failed.
        wanted = body->pace_.draw(wanted);
        if (wanted == 0) return CURL_READFUNC_ABORT;
    }
    const qint64 read = body->file_.read(buffer, wanted);
    if (body->pace_.giveBack) body->pace_.giveBack(wanted - qMax<qint64>(read, 0));
    // The announced size is not reached yet, so an early end counts as a failure too.
    if (read <= 0) {
        body->fileFailed_ = true;
        return CURL_READFUNC_ABORT;
    }
    return size_t(read);
}

int HttpMultipartBody::OnSeek(void* self, curl_off_t offset, int origin) {
    auto* body = static_cast<HttpMultipartBody*>(self);
    // curl seeks to send the body again; only offsets from the start are supported.
    if (origin != SEEK_SET || !body->file_.seek(qint64(offset))) return CURL_SEEKFUNC_CANTSEEK;
    return CURL_SEEKFUNC_OK;
}
