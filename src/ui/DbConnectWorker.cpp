/*
 * Runs one connection attempt from the database dialog, from showing the wait overlay to reporting
 * the outcome. Run() drives the window through the hand-over, while Attempt() reads the saved
 * login, tests the typed one and saves it, turning its errors into a message. An empty message
 * means success, and only then does Publish() change the process-wide settings. The data module
 * must exist before Attempt() uses its pool.
 */
#include "ui/DbConnectWorker.h"

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "config/SetupSettings.h"
#include "db/DataModule.h"
#include "db/DbEncryptionHint.h"
#include "db/DbLoginRefusal.h"
#include "db/DirectConnection.h"
#include "db/ProfileDatabase.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "ui/DataModuleSlot.h"
#include "ui/GuiHandOver.h"
#include "ui/ProductList.h"
#include "ui/TFrm_Srv_DBCfg.h"
#include "ui/UiServices.h"

namespace {

constexpr int kDefaultProductCode = 51;

const QString kFailureWithDetail = QStringLiteral("连接数据库失败！详细信息：");

}  // namespace

DbConnectWorker::DbConnectWorker(TFrm_Srv_DBCfg& dialog, UiServices& services) : dialog_(dialog), services_(services) {}

QStringList DbConnectWorker::TestConnectionParams(const DbBoxes& boxes) {
    return {QStringLiteral("DriverID=MSSQL"),
            QStringLiteral("Server=") + boxes.server,
            QStringLiteral("Database=") + boxes.database,
            QStringLiteral("User_Name=") + boxes.user,
            QStringLiteral("Password=") + boxes.password,
            QStringLiteral("CharacterSet=UTF8")};
}

QString DbConnectWorker::FailureText(const std::exception& error) {
    // A refused login gets a fixed prompt without the server's detail, so this type is tested
    // before the general text is built.
    if (dynamic_cast<const DbLoginRefused*>(&error)) return QStringLiteral("数据库登陆密码错误，请重新输入！");
    const QString detail = ErrorText(error);
    const QString hint = DbEncryptionHint(detail);
    return kFailureWithDetail + detail + (hint.isEmpty() ? QString() : u'\n' + hint);
}

// Every step on the window goes through the dialog's hand-over: once the dialog (or the
// program) closes, the steps are dropped and a step with a result ends the attempt.
void DbConnectWorker::Run() {
    TFrm_Srv_DBCfg* dialog = &dialog_;
    GuiHandOver& handOver = dialog_.HandOver();
    handOver.Run([dialog] { dialog->MainShowWait(true); });
    const QString message = handOver.Run([dialog] { return dialog->MainEnsureDataModule(); });
    // Without a data module there is no pool to work with, so the overlay is taken down and the
    // attempt ends here.
    if (!message.isEmpty()) {
        handOver.Run([dialog] { dialog->MainShowWait(false); });
        handOver.Run([dialog, message] { dialog->MainFailed(message); });
        return;
    }
    DbBoxes boxes;
    const QString result = Attempt(boxes);
    // Set after a failed attempt as well as a successful one.
    dialog_.savedValuesLoaded_ = true;
    handOver.Run([dialog] { dialog->MainShowWait(false); });
    if (result.isEmpty()) {
        // Published first, so that the new login and product code are in place when
        // MainConnected() runs.
        Publish(boxes);
        handOver.Run([dialog] { dialog->MainConnected(); });
    } else {
        handOver.Run([dialog, result] { dialog->MainFailed(result); });
    }
}

QString DbConnectWorker::Attempt(DbBoxes& boxes) {
    TFrm_Srv_DBCfg* dialog = &dialog_;
    GuiHandOver& handOver = dialog_.HandOver();
    try {
        DataModule* module = services_.dataModule.Get();
        const std::optional<SavedConnection> saved =
            ReadSavedConnection(module->Pool(), services_.values.profileDefName, services_.log);
        // The boxes are copied on the GUI thread; from here on the worker uses the copy, whatever
        // is typed meanwhile.
        boxes = handOver.Run([dialog, saved] { return dialog->MainTakeBoxes(saved); });
        // An empty database name ends the attempt before any connection is tried, with the message
        // that has no detail.
        if (boxes.database.isEmpty()) throw StopSignal();
        { DirectConnection test(TestConnectionParams(boxes), OdbcOptions::From(services_.setup)); }
        // Reached only when the test connection opened, since a failure throws past it; a login
        // that does not work never replaces the saved one. The test connection is already closed
        // by its own block.
        SaveConnection(module->Pool(), services_.values.profileDefName,
                       {boxes.server, boxes.database, boxes.user, boxes.password});
        return {};
    } catch (const StopSignal&) {
        return QStringLiteral("连接数据库失败！");
    } catch (const std::exception& e) {
        return FailureText(e);
    } catch (...) {
        // An error of unknown type has no text to add.
        return kFailureWithDetail;
    }
}

void DbConnectWorker::Publish(const DbBoxes& boxes) {
    ProcessValues& values = services_.values;
    values.db = {boxes.server, boxes.database, boxes.user, boxes.password};
    values.databaseReady = true;
    // A product code of -1 becomes 51, while 0 or more is kept.
    const int code = boxes.productCode < 0 ? kDefaultProductCode : boxes.productCode;
    try {
        WriteSoftId(values.programFolder, code);
    } catch (const std::exception& e) {
        // The login works and is saved; only the product choice is not remembered.
        services_.log.WriteErrorLog(0, values.currentAccountSetId, -1, LocationCode::kDbDialog, ErrorText(e));
    }
    // Set even when the write failed, so the choice still holds for this process.
    values.productCodeText = ProductList::CodeText(code);
}
