/*
 * Opens the web site and the QQ contact page through the shell opener. Both go through one helper,
 * which reports a blank address and a failed opening in an info box.
 */
#include "ui/kit/WebLinks.h"

#include <QUrl>

#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "ui/kit/ShellOpener.h"
#include "ui/kit/UiServices.h"

namespace WebLinks {

namespace {

void Open(UiServices& services, const QString& address, const QString& missingMessage) {
    if (address.trimmed().isEmpty()) {
        services.info.ShowInfo(missingMessage);
        return;
    }
    if (!services.shell.Open(QUrl::fromUserInput(address.trimmed()))) {
        services.info.ShowInfo(QStringLiteral("无法打开：") + address);
    }
}

}  // namespace

void OpenWebSite(UiServices& services) {
    Open(services, services.values.webAddress, QStringLiteral("未设置官方网站地址！"));
}

QString QqContactAddress(const QString& host, const QString& number) {
    if (host.trimmed().isEmpty() || number.trimmed().isEmpty()) return {};
    QString base = host.trimmed();
    // A host that names its own scheme keeps it; trailing slashes go, because the path appended
    // below brings its own.
    if (!base.contains(QStringLiteral("://"))) base = QStringLiteral("https://") + base;
    while (base.endsWith(u'/')) base.chop(1);
    // Percent-encoding keeps a character such as & in the number from starting another query
    // parameter.
    return base + QStringLiteral("/msgrd?v=3&uin=") + QString::fromLatin1(QUrl::toPercentEncoding(number.trimmed())) +
           QStringLiteral("&site=qq&menu=yes");
}

// A blank host or number yields an empty address, which ends in the message.
void OpenQqContact(UiServices& services) {
    Open(services, QqContactAddress(services.setup.qqHost, services.setup.qq), QStringLiteral("未设置QQ联系方式！"));
}

}  // namespace WebLinks
