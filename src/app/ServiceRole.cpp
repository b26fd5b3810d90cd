#include "app/ServiceRole.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/LoginRetry.h"
#include "app/ProgramFolder.h"
#include "app/ServiceSession.h"
#include "config/SecretScope.h"
#include "platform/service_host.h"
#include "platform/service_places.h"
#include "platform/system_log.h"
#include "transfer/Clock.h"

namespace {

constexpr int kLoginRetryMs = kLoginRetrySeconds * 1000;
constexpr int kWaitStepMs = 200;
constexpr int kStatusStepMs = 1000;

void TellRefusal(const QString& why) {
    platform::WriteSystemLog(platform::SystemLogLevel::Error, (QStringLiteral("服务未能启动：") + why).toStdString());
}

}  // namespace

ServiceRole::ServiceRole(ServicePlaces places, Clock& clock) : places_(std::move(places)), clock_(clock) {}

bool ServiceRole::Requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--service") == 0) return true;
    return false;
}

void ServiceRole::Stop() { stopping_.store(true); }

bool ServiceRole::Wait(int ms, const std::function<bool()>& woken) {
    const qint64 until = clock_.MonotonicMs() + ms;
    while (!stopping_.load() && clock_.MonotonicMs() < until && !(woken && woken())) clock_.SleepMs(kWaitStepMs);
    return !stopping_.load();
}

int ServiceRole::Run() {
    QDir().mkpath(places_.runtimeFolder);
    std::string why;
    const std::unique_ptr<platform::ServiceLock> lock =
        platform::AcquireServiceLock(places_.runtimeFolder.toStdString(), why);
    if (!lock) {
        TellRefusal(QString::fromStdString(why));
        return 1;
    }
    if (!QFileInfo::exists(places_.programFolder + QStringLiteral("/srvdbcfg.db"))) {
        TellRefusal(QStringLiteral("数据文件夹%1中没有本地配置数据库srvdbcfg.db").arg(places_.programFolder));
        return 1;
    }
    ServiceSession session(places_, clock_);
    session.Begin();
    bool loggedIn = session.Login();
    const auto asked = [&session] { return session.LoginAsked(); };
    while (!loggedIn && Wait(kLoginRetryMs, asked)) loggedIn = session.Login();
    if (loggedIn) {
        session.StartTransfers();
        while (Wait(kStatusStepMs, asked)) {
            session.LoginIfAsked();
            session.KeepStatus();
        }
    }
    // Work that outlived the exit bound does not hold the stop: every file the program writes is
    // replaced whole and every row update is one statement, so the process may end under it.
    if (!session.End().isEmpty()) std::_Exit(0);
    return 0;
}

int RunServiceRole(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QString programFolder = ProgramFolderFor(executableFolder);
    // The service's secrets are its own, whoever saved them: a change of its account or a
    // password reset loses none. What a user's scope still holds is moved at the start.
    UseServiceSecretScope(programFolder);
    SystemClock clock;
    ServiceRole role({programFolder, SetupFolderFor(executableFolder, programFolder),
                      QString::fromStdString(platform::ServiceRuntimeFolder())},
                     clock);
    return platform::RunAsService("YingceHelper", {[&role] { return role.Run(); }, [&role] { role.Stop(); }});
}
