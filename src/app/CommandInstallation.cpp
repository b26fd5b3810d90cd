/*
 * Reads what a windowless command needs of the installation, in stages. The constructor loads the
 * setup settings and the global names; Open then checks for the profile database, connects with
 * the saved login and reads the service settings last. AccountSets and ReadyStores only filter
 * what Open left in values_ and settings_, so they have something to tell only after Open has
 * returned an empty text.
 */
#include "app/CommandInstallation.h"

#include <QFileInfo>

#include "app/ProgramFolder.h"
#include "base/AppError.h"
#include "config/SettingsFile.h"
#include "db/AccountSetChoices.h"
#include "db/DataModule.h"
#include "db/ProfileDatabase.h"
#include "service/StoreConfig.h"

CommandInstallation::CommandInstallation(const QString& programFolder)
    : setup_(LoadSetupSettings(SetupFolderOfProgram(programFolder))), log_(programFolder) {
    values_.programFolder = programFolder;
    values_.InitGlobalNames(setup_.copyrightLabel, setup_.copyrightLine, setup_.webAddress);
}

// Defined here because the header only forward-declares DataModule, and unique_ptr needs the
// complete type to delete it.
CommandInstallation::~CommandInstallation() = default;

// Needs an Open that got as far as making data_; until then the pointer is null.
ConnectionManager& CommandInstallation::Pool() { return data_->Pool(); }

QString CommandInstallation::Open() {
    if (!QFileInfo::exists(values_.programFolder + QStringLiteral("/srvdbcfg.db")))
        return QStringLiteral("程序文件夹中没有本地配置数据库srvdbcfg.db！");
    const QString problem = ConnectDatabase();
    if (!problem.isEmpty()) return problem;
    LoadServiceSettings(values_.programFolder, settings_, log_);
    return {};
}

// The saved login as the database dialog tries it at a start, and the account sets it leads to.
QString CommandInstallation::ConnectDatabase() {
    try {
        data_ = std::make_unique<DataModule>(values_, setup_, log_);
        data_->LoadProfile();
        const std::optional<SavedConnection> saved = ReadSavedConnection(data_->Pool(), values_.profileDefName, log_);
        if (!saved || saved->database.isEmpty())
            return QStringLiteral("还没有保存的数据库登录，请先启动程序连接数据库！");
        values_.db = {saved->server, saved->database, saved->user, saved->password};
        values_.databaseReady = true;
        // Loaded a second time now that values_.db and databaseReady are set; the first call ran
        // before the saved login was read.
        data_->LoadProfile();
        // The data module keeps quiet about a server it cannot reach; asked directly, it says why.
        if (values_.accountSets.size() == 0 && ReadAccountSetChoices(values_.db, setup_.odbcDriver).isEmpty())
            return QStringLiteral("系统数据库中没有在用的账套！");
        // Reached when the direct query did find account sets but the data module loaded none.
        if (values_.accountSets.size() == 0) return QStringLiteral("无法读取账套列表！");
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("连接数据库失败！详细信息：") + ErrorText(e);
    }
}

QList<VerifyAccountSet> CommandInstallation::AccountSets(std::optional<qint32> id, QString& why) const {
    const AccountSetList& sets = values_.accountSets;
    QList<VerifyAccountSet> chosen;
    QStringList known;
    for (int i = 0; i < sets.size(); ++i) {
        // Gathered before the filter, so an unknown id is answered with the whole choice: asking
        // for 7 where 1 and 2 exist names 7 and lists both.
        known.append(QStringLiteral("%1（%2）").arg(sets.ids[i]).arg(sets.names[i]));
        if (id && *id != sets.ids[i]) continue;
        chosen.append({sets.ids[i], sets.names[i], values_.connectionDefPrefix + QString::number(sets.ids[i])});
    }
    if (chosen.isEmpty())
        why = QStringLiteral("没有编号为%1的账套；现有账套：%2")
                  .arg(id.value_or(0))
                  .arg(known.join(QStringLiteral("，")));
    return chosen;
}

QList<StoreKind> CommandInstallation::ReadyStores() const {
    QList<StoreKind> kinds;
    for (StoreKind kind : StoreConfig::kAllStores)
        if (StoreConfig::Ready(settings_, kind)) kinds.append(kind);
    return kinds;
}
