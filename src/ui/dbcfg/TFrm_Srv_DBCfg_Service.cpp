// The database dialog of a window of the system's service: the service reads, tests and saves
// the login; the window only shows it and holds a typed password while the dialog is open.
#include <QComboBox>
#include <QLineEdit>

#include "base/AppError.h"
#include "base/InfoBox.h"
#include "ui/dbcfg/DbLogins.h"
#include "ui/dbcfg/ProductList.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/UiServices.h"

void TFrm_Srv_DBCfg::SetServiceLogins(std::shared_ptr<DbLogins> logins) {
    logins_ = std::move(logins);
    mode_ = kReconfigurationMode;  // the service logs in with its saved login by itself
    SetServiceForm(true);
}

void TFrm_Srv_DBCfg::ReadServiceLogin() {
    SavedLoginView saved;
    QString error;
    try {
        saved = logins_->Saved();
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    handOver_.Run([this, saved, error] { MainShowServiceLogin(saved, error); });
}

void TFrm_Srv_DBCfg::MainShowServiceLogin(const SavedLoginView& saved, const QString& error) {
    if (!error.isEmpty()) services_.info.ShowInfo(error);
    storedProductCode_ = saved.productCode;
    const int index = ProductList::IndexOfCode(saved.productCode);
    ready_ = false;  // the product of the saved login does not replace its database name
    CB_Soft->setCurrentIndex(index);
    ready_ = true;
    SetDatabaseHint(index < 0 ? QString()
                              : QStringLiteral("*默认为") + ProductList::DefaultSystemDatabase(saved.productCode));
    CB_Server->setEditText(saved.server);
    Edit_DB->setText(saved.database);
    Edit_User->setText(saved.user);
    Edit_Pwd->clear();
    Edit_Pwd->setPlaceholderText(saved.passwordSet ? kPasswordKeptText : QString());
    FocusServer();
}

void TFrm_Srv_DBCfg::ConnectThroughService() {
    handOver_.Run([this] { MainShowWait(true); });
    const DbBoxes boxes = handOver_.Run([this] { return MainTakeBoxes(std::nullopt); });
    const QString result = logins_->Connect(boxes);
    handOver_.Run([this] { MainShowWait(false); });
    if (result.isEmpty()) {
        handOver_.Run([this] { accept(); });
    } else {
        handOver_.Run([this, result] { MainFailed(result); });
    }
}
