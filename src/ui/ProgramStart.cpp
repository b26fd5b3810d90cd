/*
 * Takes the program from its settings to the main window's message loop. RunSteps() loads the
 * setup, names the application, makes the start-up checks and builds the shared services; the
 * database dialog must then leave databaseReady set before the main window is made. A failed check
 * or an unfinished login simply returns, while exceptions end in a message box in RunProgram().
 */
#include "ui/ProgramStart.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <memory>

#include "app/AppError.h"
#include "app/InfoBox.h"
#include "app/ProcessValues.h"
#include "app/StartupChecks.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "ui/Appearance.h"
#include "ui/DataModuleSlot.h"
#include "ui/StoreWiring.h"
#include "ui/TFrm_Main.h"
#include "ui/TFrm_Srv_DBCfg.h"
#include "ui/UiServices.h"
#include "ui/WaitOverlays.h"

namespace {

void PrepareApplication(QApplication& app, const ProcessValues& values) {
    Appearance::InstallFontFallbacks();
    QApplication::setFont(Appearance::WindowFont());
    QApplication::setWindowIcon(Appearance::Emblem());
    // The title comes from the values, so InitGlobalNames() has to run before this function.
    QApplication::setApplicationName(values.ApplicationTitle());
    // The main window hides into the tray; only the exit command ends the program.
    app.setQuitOnLastWindowClosed(false);
}

bool ShowDatabaseDialog(UiServices& services, const ProgramEnvironment& environment) {
    TFrm_Srv_DBCfg dialog(services, nullptr);
    dialog.SetMode(TFrm_Srv_DBCfg::kStartupMode);
    if (environment.databaseDialogCreated) environment.databaseDialogCreated(dialog);
    dialog.exec();
    // The flag set by a successful connection decides, not the dialog's own result code.
    return services.values.databaseReady;
}

// The message loop with the main window. A worker that has not ended within the exit wait
// does not keep the program from ending: the process ends without waiting for it (every
// file the program writes is replaced whole, every row update is one statement).
void RunMainWindow(QApplication& app, UiServices& services, const ProgramEnvironment& environment) {
    // Dereferencing the module relies on databaseReady: the connect worker sets it only after the
    // data module was ensured.
    auto window = std::make_unique<TFrm_Main>(services, *services.dataModule.Get());
    AttachStoreDrivers(*window);
    if (environment.mainWindowCreated) environment.mainWindowCreated(*window);
    window->show();
    app.exec();
    if (window->WorkerStillEnding()) {
        services.log.WriteErrorLog(0, services.values.currentAccountSetId, -1, LocationCode::kMainWindow,
                                   QStringLiteral("传输线程15秒内未结束，程序不再等待"));
        // Ends the process without running destructors, so the window and services are not torn
        // down under a worker that still uses them.
        std::_Exit(0);
    }
}

void RunSteps(QApplication& app, ProcessValues& values, const ProgramEnvironment& environment) {
    values.programFolder = environment.programFolder;
    const SetupSettings setup = LoadSetupSettings(values.programFolder);
    values.InitGlobalNames(setup.copyrightLabel, setup.copyrightLine, setup.webAddress);
    PrepareApplication(app, values);
    // Held in this scope, so the token lives until the main window's loop has ended.
    std::unique_ptr<platform::SingleInstanceToken> instance;
    if (!CheckSingleInstance(values, environment.info, instance)) return;
    if (!CheckDataFiles(values, environment.info)) return;
    const LogWriter log(values.programFolder);
    WaitOverlays wait;
    // The slot keeps references to values, setup and log. They are declared before it and so are
    // destroyed after it; keep this order.
    DataModuleSlot dataModule(values, setup, log);
    UiServices services{values, setup,     log, environment.info, environment.shell, environment.clipboard,
                        wait,   dataModule};
    if (ShowDatabaseDialog(services, environment)) RunMainWindow(app, services, environment);
}

}  // namespace

int RunProgram(QApplication& app, const ProgramEnvironment& environment) {
    // Declared outside the try block so that the handlers can still read the title.
    ProcessValues values;
    try {
        RunSteps(app, values, environment);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, values.ApplicationTitle(), ErrorText(e));
    } catch (...) {
        QMessageBox::critical(nullptr, values.ApplicationTitle(), QString());
    }
    // The exit code is 0 after a reported error or a failed check as well.
    return 0;
}
