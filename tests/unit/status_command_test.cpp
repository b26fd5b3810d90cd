// `YingceHelper --status` over status.json documents as the service writes them: whether the
// process that wrote one still runs decides 2, its problems decide 0 or 1.
#include "app/StatusCommand.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>
#include <memory>

#include "platform/service_places.h"
#include "service/ServiceStatusDocument.h"
#include "support/QtPrinters.h"

namespace {

// A document that says "works" unless problems are given: the cases below vary the pid, the
// problems, the lock and the time of writing. `written` is left alone here, and only the stale
// case sets it.
ServiceStatusDocument Document(qint64 pid, QStringList problems = {}) {
    ServiceStatusDocument document;
    document.pid = pid;
    document.runningSince = QDateTime(QDate(2027, 1, 3), QTime(8, 0));
    document.version = QStringLiteral("V1.5(Build2026061501)通用版[A1-S1]");
    document.transfersOn = true;
    document.problems = std::move(problems);
    // The last success (09:00) is later than the last failure (08:30), so the store counts as
    // working again: not failing, with no time since when it fails. The old failure and its text
    // stay in the document, and the summary test expects them to be printed.
    document.stores = {{QStringLiteral("ftp服务器"),
                        QDateTime(QDate(2027, 1, 3), QTime(9, 0)),
                        QDateTime(QDate(2027, 1, 3), QTime(8, 30)),
                        QStringLiteral("Socket Error # 111"),
                        false,
                        {}}};
    return document;
}

// The id of a process that has ended.
qint64 EndedProcessId() {
    QProcess process;
    process.start(QStringLiteral("/bin/true"), {});
    process.waitForFinished();
    return process.processId() ? process.processId() : 0;
}

// Each case prepares an empty runtime folder of its own, then the command runs over it. The exit
// code and a piece of the text are checked together, because four different situations end in 2
// with 已结束 or 未再更新 and only the text tells them apart from a missing file.
TEST(StatusCommand, ExitCodeSaysWhetherTheServiceRunsAndWorks) {
    // This test process plays the service: it is certainly alive, and it is the one that holds the
    // lock.
    const qint64 self = platform::CurrentProcessId();
    struct Case {
        const char* what;
        std::function<void(const QString& runtime, std::unique_ptr<platform::ServiceLock>& lock)> prepare;
        int code;
        QString says;
    };
    // Makes the `prepare` step for a document. The document is captured by value, because the
    // argument is a temporary that is gone before the step runs. The lock goes out through the
    // reference, so it is still held while the command reads the folder; a local one would be
    // released on return and turn every case into "its lock is free".
    auto write = [](const ServiceStatusDocument& document) {
        return [document](const QString& runtime, std::unique_ptr<platform::ServiceLock>& lock) {
            std::string why;
            lock = platform::AcquireServiceLock(runtime.toStdString(), why);
            ASSERT_EQ(document.WriteTo(ServiceStatusPath(runtime)), QString());
        };
    };
    // A live process that is not the service. Its case has a running pid and a held lock, yet must
    // give 2: a pid that exists is not enough, since the system hands out ids again. The 30
    // seconds only have to outlast the table.
    QProcess other;
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    const QList<Case> cases{
        {"no status file", [](const QString&, auto&) {}, 2, QStringLiteral("服务未运行（没有状态文件")},
        {"running and working", write(Document(self)), 0, QStringLiteral("服务正在运行：进程")},
        {"running degraded", write(Document(self, {QStringLiteral("备份文件夹无法访问：/mnt/图片/")})), 1,
         QStringLiteral("  - 备份文件夹无法访问：/mnt/图片/")},
        {"its process has ended", write(Document(EndedProcessId())), 2, QStringLiteral("已结束")},
        {"its id now taken by another program", write(Document(other.processId())), 2, QStringLiteral("已结束")},
        {"its lock is free",
         [&](const QString& runtime, auto& lock) {
             // Same start as "running and working", then the lock is let go. The pid still runs,
             // so the free lock alone has to lead to 2.
             write(Document(self))(runtime, lock);
             lock.reset();
         },
         2, QStringLiteral("已结束")},
        {"not rewritten for three minutes", write([&] {
             // Ten seconds beyond the limit, worked out once when the table is built; the time the
             // earlier cases take only makes it older. The pid and the lock are those of a working
             // service, so the age alone decides.
             ServiceStatusDocument stale = Document(self);
             stale.written = QDateTime::currentDateTime().addSecs(-ServiceStatusDocument::kStaleSeconds - 10);
             return stale;
         }()),
         2, QStringLiteral("未再更新")},
        {"a file that is not the document",
         [](const QString& runtime, auto&) {
             // JSON cut off before its closing brace, as a half-written file would be. It must
             // read as a service that is not running, not as one with the state "ok" that its
             // first bytes spell.
             QFile file(ServiceStatusPath(runtime));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("{\"state\": \"ok\"");
         },
         2, QStringLiteral("服务未运行")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the lock, so that the lock is destroyed first and the folder is removed
        // only after it is released.
        QTemporaryDir runtime;
        std::unique_ptr<platform::ServiceLock> lock;
        c.prepare(runtime.path(), lock);
        QString text;
        QTextStream out(&text);
        EXPECT_EQ(StatusCommand::Run(runtime.path(), out), c.code) << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
    }
    other.kill();
    other.waitForFinished();
}

// What a working service's status says, line by line.
TEST(StatusCommand, SummaryNamesSinceWhenTheTransfersAndEachStore) {
    QTemporaryDir runtime;
    std::string why;
    // Kept in a variable to the end of the test: without a held lock the command would report the
    // process as ended and return 2.
    const auto lock = platform::AcquireServiceLock(runtime.path().toStdString(), why);
    ASSERT_EQ(Document(platform::CurrentProcessId()).WriteTo(ServiceStatusPath(runtime.path())), QString());
    QString text;
    QTextStream out(&text);
    ASSERT_EQ(StatusCommand::Run(runtime.path(), out), 0);
    // The expected texts are the fields set in Document(): 08:00 is `runningSince`, 09:00 and
    // 08:30 are the times of its one store.
    EXPECT_TRUE(text.contains(QStringLiteral("自2027-01-03 08:00:00起，版本V1.5(Build2026061501)通用版[A1-S1]")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("传输：已启动"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("状态：正常（ok）"))) << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("ftp服务器：上次成功 2027-01-03 09:00:00，上次失败 2027-01-03 08:30:00（Socket Error # 111）")))
        << text.toStdString();
}

// --json: the document itself for a running service, its state and the reason otherwise; the
// exit codes are the same.
TEST(StatusCommand, JsonIsTheDocumentOrWhyThereIsNone) {
    QTemporaryDir runtime;
    QString text;
    QTextStream out(&text);
    // Nothing is written yet, so this is the stopped half of the test; the third argument asks for
    // JSON. Even then the output is an object, with a state and a reason a script can read.
    ASSERT_EQ(StatusCommand::Run(runtime.path(), out, true), 2);
    const QJsonObject stopped = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(stopped.value(u"state").toString(), QStringLiteral("stopped"));
    EXPECT_TRUE(stopped.value(u"reason").toString().contains(QStringLiteral("没有状态文件")));

    std::string why;
    const auto lock = platform::AcquireServiceLock(runtime.path().toStdString(), why);
    ASSERT_EQ(Document(platform::CurrentProcessId(), {QStringLiteral("钉盘失败：502")})
                  .WriteTo(ServiceStatusPath(runtime.path())),
              QString());
    // The stream goes on writing into the same string. Without clearing it, the second document
    // would follow the first and the whole would no longer parse as JSON.
    text.clear();
    ASSERT_EQ(StatusCommand::Run(runtime.path(), out, true), 1);
    // Read back with the service's own parser: this succeeds only if nothing but the document was
    // printed.
    const std::optional<ServiceStatusDocument> read = ServiceStatusDocument::FromJson(text.toUtf8());
    ASSERT_TRUE(read) << text.toStdString();
    // The state is not set anywhere in the test; the one problem in the list makes it "degraded",
    // which matches the exit code 1.
    EXPECT_EQ(read->State(), QStringLiteral("degraded"));
    EXPECT_EQ(read->problems, QStringList{QStringLiteral("钉盘失败：502")});
}

}  // namespace
