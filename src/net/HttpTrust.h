#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <QString>

// The certificates a client trusts: the system's roots plus the installation's extra
// ones (setup.ini Http/CaBundle). curl's CURLOPT_CAINFO would replace the system roots,
// so both are handed over together as one in-memory PEM bundle.
class HttpTrust {
public:
    // systemCaFile empty: curl's built-in bundle of the system roots. revocationBestEffort:
    // CURLSSLOPT_REVOKE_BEST_EFFORT (read by Windows' TLS only; the others check no
    // revocation and leave the bit alone).
    HttpTrust(QString extraCaFile, QString systemCaFile = {}, bool revocationBestEffort = false);

    // Sets the TLS options of a request: peer and host verification always on. Throws
    // AppError when the extra file cannot be read or holds no certificate.
    void Apply(CURL* handle);

private:
    const QByteArray& Bundle();

    QString extraCaFile_;
    QString systemCaFile_;
    bool revocationBestEffort_;
    QByteArray bundle_;  // read once, on the first request that needs it
};

// The system roots curl uses when told nothing else; empty when it has no file.
QString DefaultSystemCaFile();
