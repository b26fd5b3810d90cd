/*
 * Sets curl's TLS verification on a request and decides where its root certificates come from.
 * Without an extra file, curl reads the named system file or its own default. With one, Apply has
 * Bundle() join system roots and extra certificates in memory, once, and hands them over as a
 * blob.
 */
#include "net/HttpTrust.h"

#include <QFile>
#include <memory>

#include "base/AppError.h"
#include "net/CurlGlobal.h"
#include "platform/system_roots.h"

namespace {

QByteArray ReadPem(const QString& path, bool required) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!required) return {};
        throw AppError(QStringLiteral("无法读取证书文件：%1（%2）！").arg(path, file.errorString()));
    }
    QByteArray pem = file.readAll();
    if (required && !pem.contains("-----BEGIN CERTIFICATE-----"))
        throw AppError(QStringLiteral("证书文件中没有证书：%1！").arg(path));
    // Keeps the END line of one file and the BEGIN line of the next from running together when
    // Bundle() joins them.
    if (!pem.endsWith('\n')) pem.append('\n');
    return pem;
}

}  // namespace

// The path is looked up on the first call and kept for the whole process.
QString DefaultSystemCaFile() {
    static const QString path = [] {
        InitCurlOnce();
        const CurlEasyPtr handle(curl_easy_init());
        char* text = nullptr;
        if (!handle || curl_easy_getinfo(handle.get(), CURLINFO_CAINFO, &text) != CURLE_OK || !text) return QString();
        // The text belongs to curl, so it is copied before the handle goes.
        return QString::fromLocal8Bit(text);
    }();
    return path;
}

HttpTrust::HttpTrust(QString extraCaFile, QString systemCaFile, bool revocationBestEffort)
    : extraCaFile_(std::move(extraCaFile)),
      systemCaFile_(std::move(systemCaFile)),
      revocationBestEffort_(revocationBestEffort) {}

const QByteArray& HttpTrust::Bundle() {
    if (bundle_.isEmpty()) {
        const QString system = systemCaFile_.isEmpty() ? DefaultSystemCaFile() : systemCaFile_;
        const QByteArray extra = ReadPem(extraCaFile_, true);
        const QByteArray roots = system.isEmpty() ? QByteArray::fromStdString(platform::SystemRootCertificatesPem())
                                                  : ReadPem(system, false);
        // Assigned last: when ReadPem throws, bundle_ stays empty and the next request reads the
        // files again.
        bundle_ = roots + extra;
    }
    return bundle_;
}

void HttpTrust::Apply(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    long sslOptions = revocationBestEffort_ ? long(CURLSSLOPT_REVOKE_BEST_EFFORT) : 0L;
    if (extraCaFile_.isEmpty()) {
        // curl copies string options, so the temporary byte array may end with this statement.
        if (!systemCaFile_.isEmpty()) curl_easy_setopt(handle, CURLOPT_CAINFO, systemCaFile_.toLocal8Bit().constData());
    } else {
        const QByteArray& bundle = Bundle();
        // NOCOPY leaves curl pointing into bundle_, so this object must outlive the transfers made
        // with the handle.
        curl_blob blob{const_cast<char*>(bundle.constData()), size_t(bundle.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
        // Where curl has no bundle file (Windows), the system's own store keeps the roots.
        if (systemCaFile_.isEmpty() && DefaultSystemCaFile().isEmpty()) sslOptions |= long(CURLSSLOPT_NATIVE_CA);
    }
    // The option is a bit mask that each call replaces whole, so the bits are gathered first and
    // set once.
    if (sslOptions != 0) curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, sslOptions);
}
