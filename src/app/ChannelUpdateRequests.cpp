#include "app/ChannelUpdateRequests.h"

#include <QJsonObject>

#include "base/ProcessValues.h"
#include "channel/ServiceRequests.h"
#include "ui/TFrm_Main.h"
#include "update/PackageUpgradeText.h"
#include "update/UpdateCheck.h"

ChannelUpdateRequests::ChannelUpdateRequests(const ProcessValues& values, const SetupSettings& setup,
                                             const LogWriter& log)
    : values_(values), setup_(setup), log_(log) {}

bool ChannelUpdateRequests::Handles(const QString& name) { return name == ServiceRequest::kUpdateCheck; }

bool ChannelUpdateRequests::InstalledByPackage() {
#if defined(_WIN32)
    return false;
#else
    return true;
#endif
}

ChannelAnswer ChannelUpdateRequests::Handle() {
    if (values_.webAddress.trimmed().isEmpty())
        return {true,
                QString(),
                {{QStringLiteral("status"), UpdateCheck::kNoResult},
                 {QStringLiteral("message"), QStringLiteral("    未设置官方网站地址，无法检测新版本！")}}};
    UpdateInfo info;
    const int status = UpdateCheck::CheckUpdateVersion(values_.updateInfoAddress, TFrm_Main::kUpdateReleaseNumber,
                                                       setup_, log_, &info);
    QJsonObject fields{{QStringLiteral("status"), status},
                       {QStringLiteral("version"), info.version},
                       {QStringLiteral("title"), info.title},
                       {QStringLiteral("content"), info.content}};
    if (status == UpdateCheck::kNewer && InstalledByPackage())
        fields.insert(QStringLiteral("install"), PackageUpgradeText(info));
    return {true, QString(), fields};
}
