/*
 * Answers a status query from the command line out of the status file, without asking the service
 * itself. Run reads the document, NotRunning decides whether it still speaks for a live process,
 * and the answer goes out as text or JSON. The exit code follows the same path: 2 from Stopped,
 * otherwise 1 or 0 by whether the document lists problems.
 */
#include "app/StatusCommand.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstring>

#include "platform/service_places.h"
#include "service/ServiceStatusDocument.h"
#include "service/ServiceStatusText.h"

namespace StatusCommand {
namespace {

const QString kTitle = QStringLiteral("澄枫映册助手1.5");

// Matches the whole argument, case included, so `--status=1` does not count. Index 0 is skipped
// because it holds the program's name.
bool HasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

int Stopped(const QString& reason, QTextStream& out, bool json) {
    if (json) {
        const QJsonObject stopped{{QStringLiteral("state"), QStringLiteral("stopped")},
                                  {QStringLiteral("reason"), reason}};
        out << QString::fromUtf8(QJsonDocument(stopped).toJson(QJsonDocument::Indented));
    } else {
        out << kTitle << QStringLiteral("服务未运行（%1）。").arg(reason) << Qt::endl;
    }
    return 2;
}

// Why the document does not speak for a running service; empty when it does.
QString NotRunning(const ServiceStatusDocument& status, const QString& runtimeFolder) {
    // A process that is gone is the more exact reason, so it is tested before the file's age. Any
    // answer other than Running counts as ended.
    if (platform::CheckServiceProcess(status.pid, runtimeFolder.toStdString()) != platform::ServiceProcess::Running)
        return QStringLiteral("状态文件所记的进程%1已结束").arg(status.pid);
    // A service that hangs still has its process.
    if (status.Stale(QDateTime::currentDateTime()))
        return QStringLiteral("状态文件自%1起未再更新，服务已停止响应").arg(ServiceStatusText::Time(status.written));
    return {};
}

void PrintText(const ServiceStatusDocument& status, QTextStream& out) {
    // The time and the version go in with one two-argument arg call, so a percent sign inside the
    // time's text is not taken for a further place to fill.
    out << kTitle
        << QStringLiteral("服务正在运行：进程%1，自%2起，版本%3。")
               .arg(status.pid)
               .arg(ServiceStatusText::Time(status.runningSince), status.version)
        << Qt::endl;
    out << QStringLiteral("传输：") << (status.transfersOn ? QStringLiteral("已启动") : QStringLiteral("已停止"))
        << Qt::endl;
    for (const StatusSection& section : ServiceStatusText::Sections(status)) {
        out << section.title << QStringLiteral("：") << section.summary << Qt::endl;
        for (const QString& line : section.lines) out << QStringLiteral("  - ") << line << Qt::endl;
    }
}

}  // namespace

bool Requested(int argc, char** argv) { return HasArgument(argc, argv, "--status"); }

bool JsonRequested(int argc, char** argv) { return HasArgument(argc, argv, "--json"); }

int Run(const QString& runtimeFolder, QTextStream& out, bool json) {
    const QString path = ServiceStatusPath(runtimeFolder);
    const std::optional<ServiceStatusDocument> status = ServiceStatusDocument::ReadFrom(path);
    if (!status) return Stopped(QStringLiteral("没有状态文件%1").arg(QDir::toNativeSeparators(path)), out, json);
    const QString notRunning = NotRunning(*status, runtimeFolder);
    if (!notRunning.isEmpty()) return Stopped(notRunning, out, json);
    if (json) {
        out << QString::fromUtf8(status->ToJson());
    } else {
        PrintText(*status, out);
    }
    // One problem in the document is enough for 1. Transfers that are switched off do not change
    // the code by themselves.
    return status->problems.isEmpty() ? 0 : 1;
}

}  // namespace StatusCommand
