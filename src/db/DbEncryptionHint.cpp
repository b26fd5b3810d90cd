#include "db/DbEncryptionHint.h"

#include <QStringList>

namespace {

// The Microsoft drivers name their TLS layer "SSL Provider" ("SSL 提供程序" in Chinese) and the
// certificate in its complaint, on Windows and on Linux alike.
bool IsCertificateFailure(const QString& failure) {
    const QStringList marks{QStringLiteral("SSL Provider"), QStringLiteral("SSL 提供程序"),
                            QStringLiteral("certificate"), QStringLiteral("证书")};
    for (const QString& mark : marks) {
        if (failure.contains(mark, Qt::CaseInsensitive)) return true;
    }
    return false;
}

// FreeTDS says no more than this when the server declined the encryption it was asked for, or
// its certificate failed the check against [Db] CaFile.
bool IsFreeTdsEncryptionFailure(const QString& failure) {
    return failure.contains(QStringLiteral("[FreeTDS]")) &&
           failure.contains(QStringLiteral("Adaptive Server connection failed"), Qt::CaseInsensitive);
}

}  // namespace

QString DbEncryptionHint(const QString& failure) {
    if (IsCertificateFailure(failure)) {
        return QStringLiteral(
            "服务器证书未通过校验。服务器使用自签名证书时，请在 setup.ini 的 [Db] 中设置 "
            "TrustServerCertificate=yes。");
    }
    if (IsFreeTdsEncryptionFailure(failure)) {
        return QStringLiteral(
            "服务器未能建立加密连接（服务器不支持加密，或其证书未通过 [Db] CaFile 的校验）。"
            "服务器不支持加密时，请在 setup.ini 的 [Db] 中设置 Encrypt=no（登录密码将不经加密传送）；"
            "证书由其他机构签发时，请在 [Db] CaFile 中指定签发它的证书文件。");
    }
    return {};
}
