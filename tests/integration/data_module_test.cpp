// The data module: connection definitions and the account-set list, against PostgreSQL
// through ODBC standing in for the SQL Server instance.
#include <QFile>
#include <QTemporaryDir>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "db/DataModule.h"
#include "db/PicFileQueue.h"
#include "logs/LogWriter.h"
#include "platform/program_start.h"
#include "support/PgFixture.h"

namespace {

// Checks how DataModule turns shared ProcessValues into pool definitions, account-set lists and a
// customer name. Each test fills the values first, then calls LoadProfile or Create, and reads the
// results back from the same values object and from the module's Pool. The first two tests run
// with no database. The others use a fixture that creates system databases on the test server and
// points the values at one of them before loading.
struct ModuleParts {
    explicit ModuleParts(const SetupSettings& setupSettings) : setup(setupSettings), log(dir.path()) {
        values.programFolder = dir.path();
        values.InitGlobalNames(QString(), QString(), QStringLiteral("https://www.example.com"));
    }
    // Members are built in this order whatever the initializer list says: the folder must exist
    // before log takes its path, and log is destroyed before the folder is removed.
    QTemporaryDir dir;
    SetupSettings setup;
    ProcessValues values;
    LogWriter log;
};

TEST(DataModuleWithoutDatabase, BeforeTheFirstConnectionOnlyTheProfileIsDefined) {
    ModuleParts parts{SetupSettings{}};
    parts.values.accountSetCursor = 3;
    // Leftovers of an earlier load: one set, with the cursor already past its end. With
    // databaseReady not set here, LoadProfile must still empty the lists and put the cursor back
    // to 0.
    parts.values.accountSets.ids = {1};
    parts.values.accountSets.names = {QStringLiteral("old")};
    DataModule module(parts.values, parts.setup, parts.log);
    module.LoadProfile();
    EXPECT_EQ(module.Pool().DefinitionNames(), QStringList{parts.values.profileDefName});
    EXPECT_TRUE(module.Pool().IsActive());
    EXPECT_EQ(parts.values.accountSets.size(), 0);
    EXPECT_EQ(parts.values.accountSetCursor, 0);
}

TEST(DataModuleWithoutDatabase, CreationRemovesALeftOverUpgraderAndSetsTheUpdateAddresses) {
    ModuleParts parts{SetupSettings{}};
    const QString suffix = QString::fromLatin1(platform::ExecutableSuffix());  // ".exe" on Windows only
    QFile upgrader(parts.dir.path() + QStringLiteral("/KivUpgrader") + suffix);
    ASSERT_TRUE(upgrader.open(QIODevice::WriteOnly));
    // Closed before Create runs, because Windows does not normally delete a file that is still
    // open.
    upgrader.close();
    DataModule module(parts.values, parts.setup, parts.log);
    module.Create();
    EXPECT_FALSE(QFile::exists(upgrader.fileName()));
    // The path is kept although the file is gone: it names the place of the upgrader, not an
    // existing file.
    EXPECT_EQ(parts.values.updateProgramPath, upgrader.fileName());
    EXPECT_TRUE(parts.values.updateFlag);
    EXPECT_EQ(parts.values.updateDownloadAddress,
              QStringLiteral("https://www.example.com/down/upload/soft/x64/1.5/c/cltupdate") + suffix);
    EXPECT_EQ(parts.values.updateInfoAddress,
              QStringLiteral("https://www.example.com/down/upload/soft/x64/1.5/c/clt.ini"));
    EXPECT_TRUE(module.Pool().HasDefinition(parts.values.profileDefName));
}

class DataModuleTest : public PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before OdbcSetup is used.
        if (IsSkipped() || HasFatalFailure()) return;
        parts_ = std::make_unique<ModuleParts>(OdbcSetup());
        module_ = std::make_unique<DataModule>(parts_->values, parts_->setup, parts_->log);
    }
    void TearDown() override {
        // The module goes first, since it works on the values, setup and log that parts_ owns.
        // Both resets do nothing when SetUp returned early.
        module_.reset();
        parts_.reset();
        PgTest::TearDown();
    }

    ProcessValues& Values() { return parts_->values; }
    // Definitions are named by sysinfoid, not by position in the list: the second set of ids 3 and
    // 7 is the prefix followed by 7.
    QString AccountDef(int id) { return Values().connectionDefPrefix + QString::number(id); }

    // Call this before LoadProfile. The module sees the change although it was built earlier, as
    // it shares this values object. An empty server means the fixture's own.
    void ConnectTo(const QString& systemDb, const QString& server = {}) {
        Values().db = {server.isEmpty() ? Pg().Server() : server, systemDb, Pg().user, Pg().password};
        Values().databaseReady = true;
    }

    std::unique_ptr<ModuleParts> parts_;
    std::unique_ptr<DataModule> module_;
};

// Set 5 has useflag 1 and is left out, so ids 3, 5 and 7 give 3 and 7. Of the two customer names
// the later one is taken.
TEST_F(DataModuleTest, TwoAccountSetsGiveTwoDefinitionsTheListsAndTheCustomer) {
    const QString acct3 = CreateAccountSetDb({{.picfileid = 30, .filename = QStringLiteral("x.jpg")}});
    const QString sys = CreateSystemDb(
        {{.sysinfoid = 3, .accountname = QStringLiteral("总部账套"), .databasename = acct3},
         {.sysinfoid = 5, .accountname = QStringLiteral("停用"), .databasename = acct3, .useflag = 1},
         {.sysinfoid = 7, .accountname = QStringLiteral("分店"), .databasename = QStringLiteral("elsewhere")}},
        {QStringLiteral("旧客户"), QStringLiteral("澄枫客户")});
    ConnectTo(sys);
    Values().accountSetCursor = 1;
    module_->LoadProfile();

    EXPECT_EQ(module_->Pool().DefinitionNames(),
              (QStringList{Values().profileDefName, Values().systemDefName, AccountDef(3), AccountDef(7)}));
    EXPECT_EQ(Values().accountSets.ids, (QList<qint32>{3, 7}));
    EXPECT_EQ(Values().accountSets.names, (QStringList{QStringLiteral("总部账套"), QStringLiteral("分店")}));
    EXPECT_EQ(Values().accountSetCursor, 0);
    EXPECT_EQ(Values().customerName, QStringLiteral("澄枫客户"));
    EXPECT_TRUE(module_->Pool().IsActive());
    EXPECT_EQ(
        module_->Pool().DefinitionParams(AccountDef(3)),
        DataModule::ConnectionDefParams(1, QStringLiteral("MSSQL"), Pg().Server(), acct3, Pg().user, Pg().password,
                                        QString(), DataModule::AccountSetOrigin(3, QStringLiteral("总部账套"))));

    // Equal parameters do not prove a working connection, so the definition is opened and must
    // find row 30, which exists only in that account set's database.
    PooledConnection connection(module_->Pool(), AccountDef(3));
    const std::optional<PendingRow> row = SelectPendingRow(connection.Database(), true);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->picfileid, 30);
}

TEST_F(DataModuleTest, NoAccountSetAndNoUserGiveEmptyListsAndCustomer) {
    ConnectTo(CreateSystemDb({}));
    // A stale name shows that a load without users clears it instead of leaving it alone.
    Values().customerName = QStringLiteral("left from before");
    module_->LoadProfile();
    EXPECT_EQ(module_->Pool().DefinitionNames(), (QStringList{Values().profileDefName, Values().systemDefName}));
    EXPECT_EQ(Values().accountSets.size(), 0);
    EXPECT_TRUE(Values().accountSets.names.isEmpty());
    EXPECT_TRUE(Values().customerName.isEmpty());
}

TEST_F(DataModuleTest, UnreachableServerIsSilentAndTheNextUseReportsIt) {
    // Nothing is expected to listen on port 1, so the connection is refused. The load swallows
    // that, leaves the pool inactive and still defines the system connection, so a later use has
    // something to try and fail on.
    ConnectTo(QStringLiteral("KIV51_System"), QStringLiteral("127.0.0.1,1"));
    EXPECT_NO_THROW(module_->LoadProfile());
    EXPECT_EQ(Values().accountSets.size(), 0);
    EXPECT_EQ(module_->Pool().DefinitionNames(), (QStringList{Values().profileDefName, Values().systemDefName}));
    EXPECT_FALSE(module_->Pool().IsActive());
    try {
        PooledConnection connection(module_->Pool(), Values().systemDefName);
        // Reached only if the constructor did not throw. An exception other than AppError is not
        // caught below and fails the test too.
        ADD_FAILURE() << "connected to a closed port";
    } catch (const AppError& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

TEST_F(DataModuleTest, ReloadDropsARemovedAccountSet) {
    const QString sys =
        CreateSystemDb({{.sysinfoid = 3, .accountname = QStringLiteral("A"), .databasename = QStringLiteral("a")},
                        {.sysinfoid = 7, .accountname = QStringLiteral("B"), .databasename = QStringLiteral("b")}});
    ConnectTo(sys);
    module_->LoadProfile();
    ASSERT_TRUE(module_->Pool().HasDefinition(AccountDef(7)));
    // Points at set 7, the second entry. After the reload one entry is left, so index 1 would lie
    // past the end and the cursor must return to 0.
    Values().accountSetCursor = 1;

    Exec(sys, QStringLiteral("delete from xt_sysinfo where sysinfoid=7"));
    module_->LoadProfile();
    EXPECT_FALSE(module_->Pool().HasDefinition(AccountDef(7)));
    EXPECT_TRUE(module_->Pool().HasDefinition(AccountDef(3)));
    EXPECT_EQ(Values().accountSets.ids, QList<qint32>{3});
    EXPECT_EQ(Values().accountSets.names, QStringList{QStringLiteral("A")});
    EXPECT_EQ(Values().accountSetCursor, 0);
}

}  // namespace
