#include "app/StatusCommand.h"

#include <QTextStream>
#include <cstring>

#include "platform/service_places.h"
#include "service/ServiceStatusDocument.h"

namespace StatusCommand {
namespace {

const QString kTitle = QStringLiteral("澄枫映册助手1.5");

QString TimeText(const QDateTime& at) {
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("无");
}

void PrintStores(const ServiceStatusDocument& status, QTextStream& out) {
    for (const StoreHealth& store : status.stores) {
        out << QStringLiteral("  %1：上次成功 %2，上次失败 %3")
                   .arg(store.name, TimeText(store.lastSuccess), TimeText(store.lastFailure));
        if (store.lastFailure.isValid()) out << QStringLiteral("（%1）").arg(store.lastFailureReason);
        out << Qt::endl;
    }
}

}  // namespace

bool Requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--status") == 0) return true;
    return false;
}

int Run(const QString& runtimeFolder, QTextStream& out) {
    const QString path = ServiceStatusPath(runtimeFolder);
    const std::optional<ServiceStatusDocument> status = ServiceStatusDocument::ReadFrom(path);
    if (!status) {
        out << kTitle << QStringLiteral("服务未运行（没有状态文件%1）。").arg(path) << Qt::endl;
        return 2;
    }
    if (platform::CheckServiceProcess(status->pid, runtimeFolder.toStdString()) != platform::ServiceProcess::Running) {
        out << kTitle << QStringLiteral("服务未运行（状态文件所记的进程%1已结束）。").arg(status->pid) << Qt::endl;
        return 2;
    }
    out << kTitle
        << QStringLiteral("服务正在运行：进程%1，自%2起，版本%3。")
               .arg(status->pid)
               .arg(TimeText(status->runningSince), status->version)
        << Qt::endl;
    out << QStringLiteral("传输：") << (status->transfersOn ? QStringLiteral("已启动") : QStringLiteral("已停止"))
        << Qt::endl;
    out << QStringLiteral("状态：") << (status->problems.isEmpty() ? QStringLiteral("正常") : QStringLiteral("异常"))
        << QStringLiteral("（") << status->State() << QStringLiteral("）") << Qt::endl;
    for (const QString& problem : status->problems) out << QStringLiteral("  - ") << problem << Qt::endl;
    PrintStores(*status, out);
    return status->problems.isEmpty() ? 0 : 1;
}

}  // namespace StatusCommand
