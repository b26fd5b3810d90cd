#include "app/VerifySession.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <atomic>
#include <thread>

#include "app/VerifyCommand.h"
#include "base/AppError.h"
#include "config/SettingsFile.h"
#include "db/AccountSetChoices.h"
#include "db/DataModule.h"
#include "db/ProfileDatabase.h"
#include "platform/termination_signals.h"
#include "service/StoreConfig.h"
#include "verify/VerifyRequeue.h"
#include "verify/VerifySummary.h"

namespace {

constexpr int kCannotRun = 2;
constexpr int kProgressEveryMs = 2000;
constexpr int kSignalPollMs = 200;

}  // namespace

VerifySession::VerifySession(const QString& programFolder) : setup_(LoadSetupSettings(programFolder)), log_(programFolder) {
    values_.programFolder = programFolder;
    values_.InitGlobalNames(setup_.copyrightLabel, setup_.copyrightLine, setup_.webAddress);
}

VerifySession::~VerifySession() = default;

int VerifySession::Run(const VerifyCommandLine& line, QTextStream& out, QTextStream& err) {
    VerifyRequest request;
    const QString problem = Prepare(line, request);
    if (!problem.isEmpty()) {
        err << QStringLiteral("无法校验：") << problem << Qt::endl;
        return kCannotRun;
    }
    VerifyRun run({data_->Pool(), settings_, setup_, values_.programFolder, log_, {}}, request);
    const VerifyOutcome outcome = RunWithSignals(run, err);
    out << VerifySummary::Text(outcome) << Qt::endl;
    if (line.requeue && !outcome.tally.problems.isEmpty())
        out << RequeueMissing(data_->Pool(), request.accountSets, outcome.tally.problems).Text() << Qt::endl;
    return VerifySummary::ExitCode(outcome);
}

QString VerifySession::Prepare(const VerifyCommandLine& line, VerifyRequest& request) {
    const QString folder = values_.programFolder;
    if (!QFileInfo::exists(folder + QStringLiteral("/srvdbcfg.db")))
        return QStringLiteral("程序文件夹中没有本地配置数据库srvdbcfg.db！");
    QString problem = ConnectDatabase();
    if (!problem.isEmpty()) return problem;
    LoadServiceSettings(folder, settings_, log_);
    problem = ChooseAccountSets(line, request);
    if (problem.isEmpty()) problem = ChooseStores(request);
    request.contentPercent = line.contentPercent;
    request.reportPath = line.reportPath;
    request.restart = line.restart;
    return problem;
}

// The saved login as the database dialog tries it at a start, and the account sets it leads to.
QString VerifySession::ConnectDatabase() {
    try {
        data_ = std::make_unique<DataModule>(values_, setup_, log_);
        data_->LoadProfile();
        const std::optional<SavedConnection> saved =
            ReadSavedConnection(data_->Pool(), values_.profileDefName, log_);
        if (!saved || saved->database.isEmpty())
            return QStringLiteral("还没有保存的数据库登录，请先启动程序连接数据库！");
        values_.db = {saved->server, saved->database, saved->user, saved->password};
        values_.databaseReady = true;
        data_->LoadProfile();
        // The data module keeps quiet about a server it cannot reach; asked directly, it says why.
        if (values_.accountSets.size() == 0 && ReadAccountSetChoices(values_.db, setup_.odbcDriver).isEmpty())
            return QStringLiteral("系统数据库中没有在用的账套！");
        if (values_.accountSets.size() == 0) return QStringLiteral("无法读取账套列表！");
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("连接数据库失败！详细信息：") + ErrorText(e);
    }
}

QString VerifySession::ChooseAccountSets(const VerifyCommandLine& line, VerifyRequest& request) const {
    const AccountSetList& sets = values_.accountSets;
    QStringList known;
    for (int i = 0; i < sets.size(); ++i) {
        known.append(QStringLiteral("%1（%2）").arg(sets.ids[i]).arg(sets.names[i]));
        if (line.accountSetId && *line.accountSetId != sets.ids[i]) continue;
        request.accountSets.append(
            {sets.ids[i], sets.names[i], values_.connectionDefPrefix + QString::number(sets.ids[i])});
    }
    if (request.accountSets.isEmpty())
        return QStringLiteral("没有编号为%1的账套；现有账套：%2").arg(*line.accountSetId).arg(known.join(QStringLiteral("，")));
    return {};
}

QString VerifySession::ChooseStores(VerifyRequest& request) const {
    for (StoreKind kind : StoreConfig::kAllStores)
        if (StoreConfig::Ready(settings_, kind)) request.stores.append({kind, StoreConfig::Name(kind)});
    if (request.stores.isEmpty()) return QStringLiteral("config.ini中没有启用并配置好的存储！");
    return {};
}

// A termination signal (Ctrl+C) stops the run the way the dialog's stop does: the batch under
// way is dropped and the next verification goes on from the last one finished.
VerifyOutcome VerifySession::RunWithSignals(VerifyRun& run, QTextStream& err) {
    const int signalFd = platform::WatchTerminationSignals();
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done.load() && signalFd >= 0) {
            if (platform::TakeTerminationRequests(signalFd) > 0) run.RequestStop();
            std::this_thread::sleep_for(std::chrono::milliseconds(kSignalPollMs));
        }
    });
    QElapsedTimer sinceShown;
    sinceShown.start();
    const VerifyOutcome outcome = run.Run([&](const VerifyProgress& progress) {
        if (sinceShown.elapsed() < kProgressEveryMs) return;
        sinceShown.restart();
        err << QStringLiteral("%1：已校验%2/%3条，每秒%4条")
                   .arg(progress.accountSetName)
                   .arg(progress.rowsDone)
                   .arg(progress.rowsTotal)
                   .arg(progress.rowsPerSecond, 0, 'f', 1)
            << Qt::endl;
    });
    done.store(true);
    watcher.join();
    return outcome;
}
