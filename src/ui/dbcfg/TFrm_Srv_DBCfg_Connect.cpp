// The database dialog's connect worker in the desktop form: the login is tested and saved in
// this process, over the window's own profile database.
#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "db/DataModule.h"
#include "db/DbLoginSteps.h"
#include "db/OdbcOptions.h"
#include "db/ProfileDatabase.h"
#include "ui/dbcfg/ProductList.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/UiServices.h"

// Every step on the window goes through the dialog's hand-over: once the dialog (or the
// program) closes, the steps are dropped and a step with a result ends the attempt.
void TFrm_Srv_DBCfg::ConnectHere() {
    handOver_.Run([this] { MainShowWait(true); });
    const QString message = handOver_.Run([this] { return MainEnsureDataModule(); });
    if (!message.isEmpty()) {
        handOver_.Run([this] { MainShowWait(false); });
        handOver_.Run([this, message] { MainFailed(message); });
        return;
    }
    DbBoxes boxes;
    const QString result = AttemptHere(boxes);
    savedValuesLoaded_ = true;
    handOver_.Run([this] { MainShowWait(false); });
    if (result.isEmpty()) {
        PublishLogin(boxes);
        handOver_.Run([this] { MainConnected(); });
    } else {
        handOver_.Run([this, result] { MainFailed(result); });
    }
}

QString TFrm_Srv_DBCfg::AttemptHere(DbBoxes& boxes) {
    try {
        DataModule* module = services_.dataModule.Get();
        const std::optional<SavedConnection> saved =
            ReadSavedConnection(module->Pool(), services_.values.profileDefName, services_.log);
        boxes = handOver_.Run([this, saved] { return MainTakeBoxes(saved); });
        if (boxes.database.isEmpty()) throw StopSignal();
        TestDbLogin(boxes, OdbcOptions::From(services_.setup));
        SaveDbLogin(module->Pool(), services_.values.profileDefName, boxes);
        return {};
    } catch (const StopSignal&) {
        return QStringLiteral("连接数据库失败！");
    } catch (const std::exception& e) {
        return DbLoginFailureText(e);
    } catch (...) {
        return DbLoginFailureWithoutDetail();
    }
}

void TFrm_Srv_DBCfg::PublishLogin(const DbBoxes& boxes) {
    ProcessValues& values = services_.values;
    values.db = {boxes.server, boxes.database, boxes.user, boxes.password};
    values.databaseReady = true;
    const int code = DbLoginProductCode(boxes);
    RememberDbLoginProduct(values, code, services_.log);
    values.productCodeText = ProductList::CodeText(code);
}
