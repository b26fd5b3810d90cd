#include "app/ProgramStart.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>
#include <cstdlib>
#include <memory>

#include "app/ChannelHost.h"
#include "app/NoticeServiceObserver.h"
#include "app/ProgramFolder.h"
#include "app/ServiceHealth.h"
#include "app/StartupChecks.h"
#include "app/StatusSnapshot.h"
#include "app/StoreTable.h"
#include "app/SummarySources.h"
#include "base/AppError.h"
#include "base/BandwidthBudget.h"
#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettings.h"
#include "notice/ProgramIdentity.h"
#include "platform/service_places.h"
#include "service/TransferService.h"
#include "transfer/Clock.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/SessionEndWatcher.h"
#include "ui/kit/UiServices.h"
#include "ui/main/TFrm_Main.h"
#include "ui/wait/WaitOverlays.h"

namespace {

void PrepareApplication(QApplication& app, const ProcessValues& values) {
    Appearance::InstallFontFallbacks();
    QApplication::setFont(Appearance::WindowFont());
    QApplication::setWindowIcon(Appearance::Emblem());
    QApplication::setApplicationName(values.ApplicationTitle());
    // The main window hides into the tray; only the exit command ends the program.
    app.setQuitOnLastWindowClosed(false);
}

constexpr int kExitBoundMs = 15000;
constexpr const char* kServiceName = "YingceHelper";
// Starting the service takes an administrator: the window cannot do it for a group member.
#ifdef _WIN32
const QString kServiceNotRunningText = QStringLiteral(
    "服务未运行：请管理员在“服务”中启动 YingceHelper（或运行 net start YingceHelper），窗口将自动连接。");
#else
const QString kServiceNotRunningText =
    QStringLiteral("服务未运行：请管理员以 root 身份运行 systemctl start yingce-helper，窗口将自动连接。");
#endif

// Work that has not ended within the exit bound does not keep the program from ending: the
// process ends without waiting for it (every file the program writes is replaced whole,
// every row update is one statement, the login is saved in one transaction).
[[noreturn]] void EndWithoutWaiting(const UiServices& services, const QString& reason) {
    services.log.WriteErrorLog(0, services.values.currentAccountSetId, -1, LocationCode::kMainWindow, reason);
    std::_Exit(0);
}

// A session end during the dialog ends its loop (and with it the program); a connection test
// still waiting for its server then gets the rest of the exit bound.
bool ShowDatabaseDialog(UiServices& services, const ProgramEnvironment& environment, const SessionEndWatcher& session) {
    TFrm_Srv_DBCfg dialog(services, nullptr);
    dialog.SetMode(TFrm_Srv_DBCfg::kStartupMode);
    if (environment.databaseDialogCreated) environment.databaseDialogCreated(dialog);
    dialog.exec();
    if (!session.Requested()) return services.values.databaseReady;
    dialog.HandOver().Close();
    QDeadlineTimer bound(kExitBoundMs);
    while (dialog.IsConnecting() && !bound.hasExpired()) QThread::msleep(20);
    if (dialog.IsConnecting()) EndWithoutWaiting(services, QStringLiteral("数据库连接测试15秒内未结束，程序不再等待"));
    return false;
}

// The message loop with the main window; a session end runs its exit at once.
// The notices outlive the window and its worker: they tell the start, and the stop once the
// worker has ended.
void RunMainWindow(QApplication& app, UiServices& services, const ProgramEnvironment& environment,
                   std::function<void()>& onSessionEnd) {
    SystemClock noticeClock;
    const ProcessValues& values = services.values;
    NoticeCenter notices(values.programFolder, services.setup, noticeClock, &services.log,
                         [&values] { return ProgramIdentity(values); });
    RememberNoticeCustomer(values.programFolder, values.customerName, services.log);
    notices.SetSources(ProgramNoticeSources(values, services.setup, *services.dataModule.Get(), services.log));
    notices.Reload();
    notices.ProgramStarted();
    NoticeServiceObserver observer(notices);
    // The window's own health for its 状态 view; the system's log is the service's.
    const auto now = [&noticeClock] { return noticeClock.WallTime(); };
    ServiceHealth health(observer, now, false);
    services.notices = &notices;
    std::unique_ptr<TFrm_Main> window;
    const QDateTime since = noticeClock.WallTime();
    services.serviceStatus = [&] {
        ServiceStatusDocument status = TakeStatusSnapshot(
            {since, values.VersionLabel(), &window->Service(), health, notices, noticeClock.WallTime()});
        status.written = noticeClock.WallTime();
        return status;
    };
    window = std::make_unique<TFrm_Main>(services, *services.dataModule.Get());
    AttachStoreDrivers(*window);
    window->Service().SetObserver(&health);
    if (environment.mainWindowCreated) environment.mainWindowCreated(*window);
    onSessionEnd = [w = window.get()] { w->EndSession(); };
    window->show();
    app.exec();
    onSessionEnd = [] {};
    const QString stillRunning = window->EndBackground();
    window->Service().SetObserver(nullptr);
    services.serviceStatus = {};
    services.notices = nullptr;
    notices.ProgramStopped();
    // A worker that outlived the exit bound ends the process at once: the notices get little.
    notices.Stop(stillRunning.isEmpty() ? 5000 : 500);
    if (!stillRunning.isEmpty()) EndWithoutWaiting(services, stillRunning);
}

// The window of the system's service: the service owns the database, the worker, the logs and
// the notices; the window only shows them and asks. Its exit detaches and ends the loop.
void RunAttachedWindow(UiServices& services, const ProgramEnvironment& environment,
                       std::function<void()>& onSessionEnd) {
    // On Windows the pipe's server must be this service's process before anything is sent.
    ChannelClient::Options channel{environment.serviceChannel, kServiceName};
    channel.notRunningText = kServiceNotRunningText;
    channel.deniedText = ChannelHost::AccessRefusalText(platform::ServiceAdminGroup());
    auto window = std::make_unique<TFrm_Main>(services, channel);
    if (environment.mainWindowCreated) environment.mainWindowCreated(*window);
    onSessionEnd = [w = window.get()] { w->EndSession(); };
    window->show();
    QApplication::exec();
    onSessionEnd = [] {};
    window->EndBackground();
}

void RunSteps(QApplication& app, ProcessValues& values, const ProgramEnvironment& environment) {
    values.programFolder = environment.programFolder;
    const SetupSettings setup = LoadSetupSettings(SetupFolderOfProgram(values.programFolder));
    values.InitGlobalNames(setup.copyrightLabel, setup.copyrightLine, setup.webAddress);
    PrepareApplication(app, values);
    if (!environment.serviceChannel.empty()) {
        const LogWriter log(values.programFolder);
        WaitOverlays wait;
        DataModuleSlot dataModule(values, setup, log);
        const StoreMakers& stores = TableStoreMakers();
        UiServices services{values, setup,      log,   environment.info, environment.shell, environment.clipboard,
                            wait,   dataModule, stores};
        std::function<void()> onSessionEnd = [] { QCoreApplication::exit(0); };
        const SessionEndWatcher session([&onSessionEnd] { onSessionEnd(); });
        RunAttachedWindow(services, environment, onSessionEnd);
        return;
    }
    std::unique_ptr<platform::SingleInstanceToken> instance;
    if (!CheckSingleInstance(values, environment.info, instance)) return;
    if (!CheckDataFiles(values, environment.info)) return;
    const LogWriter log(values.programFolder);
    MoveSecretsAtStart(values, log);
    WaitOverlays wait;
    DataModuleSlot dataModule(values, setup, log);
    const StoreMakers& stores = TableStoreMakers();
    UiServices services{values, setup,      log,   environment.info, environment.shell, environment.clipboard,
                        wait,   dataModule, stores};
    // One budget for every transfer of this process, whichever store, file or row it serves.
    BandwidthBudget bandwidth;
    services.bandwidth = &bandwidth;
    // Until the main window runs, a session end leaves whatever loop runs (the dialog's).
    std::function<void()> onSessionEnd = [] { QCoreApplication::exit(0); };
    const SessionEndWatcher session([&onSessionEnd] { onSessionEnd(); });
    if (ShowDatabaseDialog(services, environment, session)) RunMainWindow(app, services, environment, onSessionEnd);
}

// The error may quote a database's or server's answer: shown as it is, never read as markup.
void ShowStartFailure(const ProcessValues& values, const QString& text) {
    QMessageBox box(QMessageBox::Critical, values.ApplicationTitle(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

int RunProgram(QApplication& app, const ProgramEnvironment& environment) {
    ProcessValues values;
    try {
        RunSteps(app, values, environment);
    } catch (const std::exception& e) {
        ShowStartFailure(values, ErrorText(e));
    } catch (...) {
        ShowStartFailure(values, QString());
    }
    return 0;
}
