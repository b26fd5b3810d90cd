#include "ui/support/UiHarness.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "app/StoreTable.h"
#include "config/IniFile.h"
#include "support/ErrorLogText.h"
#include "support/TestSetup.h"

bool CopyEmptyProfileDb(const QString& folder) {
    const QString target = folder + QStringLiteral("/srvdbcfg.db");
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    // The copy takes over the source's permissions, so a read-only source would otherwise leave a
    // database that cannot be written.
    return QFile::copy(QStringLiteral(YINGCE_PROFILE_DB), target) &&
           QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

UiHarness::UiHarness()
    : log(dir.path()), dataModule(values, setup, log), services{values, setup,      log,
                                                                info,   shell,      clipboard,
                                                                wait,   dataModule, TableStoreMakers()} {
    services.system = &system;
    QDir().mkpath(system.autostartPlace);
    values.programFolder = dir.path();
    values.InitGlobalNames(QStringLiteral("© 测试版权"), QStringLiteral("版权所有 © 2026 测试公司"),
                           QStringLiteral("https://www.example.com"));
    CopyEmptyProfileDb(dir.path());
}

void UiHarness::WriteSetupIni(const QString& odbcDriver) {
    const IniFile ini(Path(QStringLiteral("setup.ini")));
    ini.WriteString(QStringLiteral("Db"), QStringLiteral("OdbcDriver"), odbcDriver);
    ini.WriteString(QStringLiteral("Site"), QStringLiteral("WebAddress"), QStringLiteral("https://www.example.com"));
    AddTestTransferKeys(ini);
    setup = LoadSetupSettings(dir.path());
}

QString UiHarness::ErrorLog() const { return ReadErrorLogText(dir.path()); }

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) { return QTest::qWaitFor(pred, timeoutMs); }

QString SaveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = QStringLiteral(YINGCE_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    widget.grab().save(path, "PNG");
    return path;
}
