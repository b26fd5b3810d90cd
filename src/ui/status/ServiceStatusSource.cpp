#include "ui/status/ServiceStatusSource.h"

#include <QDir>

#include "platform/service_places.h"

StatusSource InProcessStatusSource(std::function<ServiceStatusDocument()> snapshot) {
    return [snapshot = std::move(snapshot)] { return StatusReading{snapshot(), {}}; };
}

StatusSource AttachedStatusSource(QString runtimeFolder) {
    return [runtimeFolder = std::move(runtimeFolder)]() -> StatusReading {
        const QString path = ServiceStatusPath(runtimeFolder);
        std::optional<ServiceStatusDocument> status = ServiceStatusDocument::ReadFrom(path);
        if (!status)
            return {std::nullopt, QStringLiteral("服务未运行（没有状态文件%1）").arg(QDir::toNativeSeparators(path))};
        if (platform::CheckServiceProcess(status->pid, runtimeFolder.toStdString()) !=
            platform::ServiceProcess::Running)
            return {std::nullopt, QStringLiteral("服务未运行（状态文件所记的进程%1已结束）").arg(status->pid)};
        if (status->Stale(QDateTime::currentDateTime()))
            return {std::nullopt, QStringLiteral("服务已停止响应（状态文件自%1起未再更新）")
                                      .arg(status->written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))};
        return {std::move(status), {}};
    };
}
