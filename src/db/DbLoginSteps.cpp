#include "db/DbLoginSteps.h"

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "db/DbEncryptionHint.h"
#include "db/DbLoginRefusal.h"
#include "db/DirectConnection.h"
#include "db/ProfileDatabase.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"

namespace {

constexpr int kDefaultProductCode = 51;

const QString kFailureWithDetail = QStringLiteral("连接数据库失败！详细信息：");

}  // namespace

QStringList TestConnectionParams(const DbBoxes& boxes) {
    return {QStringLiteral("DriverID=MSSQL"),
            QStringLiteral("Server=") + boxes.server,
            QStringLiteral("Database=") + boxes.database,
            QStringLiteral("User_Name=") + boxes.user,
            QStringLiteral("Password=") + boxes.password,
            QStringLiteral("CharacterSet=UTF8")};
}

void TestDbLogin(const DbBoxes& boxes, const OdbcOptions& odbc) {
    DirectConnection test(TestConnectionParams(boxes), odbc);
}

QString DbLoginFailureText(const std::exception& error) {
    if (dynamic_cast<const DbLoginRefused*>(&error)) return QStringLiteral("数据库登陆密码错误，请重新输入！");
    const QString detail = ErrorText(error);
    const QString hint = DbEncryptionHint(detail);
    return kFailureWithDetail + detail + (hint.isEmpty() ? QString() : u'\n' + hint);
}

QString DbLoginFailureWithoutDetail() { return kFailureWithDetail; }

void SaveDbLogin(ConnectionManager& pool, const QString& definitionName, const DbBoxes& boxes) {
    SaveConnection(pool, definitionName, {boxes.server, boxes.database, boxes.user, boxes.password});
}

int DbLoginProductCode(const DbBoxes& boxes) { return boxes.productCode < 0 ? kDefaultProductCode : boxes.productCode; }

void RememberDbLoginProduct(const ProcessValues& values, int productCode, const LogWriter& log) {
    try {
        WriteSoftId(values.programFolder, productCode);
    } catch (const std::exception& e) {
        log.WriteErrorLog(0, values.currentAccountSetId, -1, LocationCode::kDbDialog, ErrorText(e));
    }
}
