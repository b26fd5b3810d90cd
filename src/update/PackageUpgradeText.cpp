#include "update/PackageUpgradeText.h"

#include "update/UpdateCheck.h"

namespace {

#if defined(__aarch64__)
constexpr char kArchitecture[] = "arm64";
#else
constexpr char kArchitecture[] = "amd64";
#endif

}  // namespace

QString PackageUpgradeText(const UpdateInfo& newest) {
    const QString package = QStringLiteral("yingce-helper_1.5.%1.%2_%3.deb")
                                .arg(newest.version, newest.title, QString::fromLatin1(kArchitecture));
    return QStringLiteral(
               "新版本由系统的软件包管理器安装：请下载%1，以管理员身份在其所在的文件夹运行\n"
               "sudo apt install ./%1\n（或用软件包管理器安装它），服务随后以新版本重新启动。")
        .arg(package);
}
