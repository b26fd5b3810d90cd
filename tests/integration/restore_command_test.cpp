// `YingceHelper --restore` over an installation in a temporary program folder: the saved
// login in srvdbcfg.db, config.ini and setup.ini beside the program, the rows in PostgreSQL,
// the copies on the real FTP server.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/RestoreCommand.h"
#include "base/ProcessValues.h"
#include "config/IniFile.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "db/ProfileDatabase.h"
#include "logs/LogWriter.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/PgFixture.h"
#include "support/QtPrinters.h"
#include "support/StoreLogins.h"

namespace {

// Runs the restore command from its arguments to its exit code, messages and files. SetUp lays out
// a program folder with the profile database, setup.ini and saved settings, puts three pictures
// both in the backup folder and on the FTP server, and records them in PostgreSQL. A test then
// takes something away, runs the command in-process through Run or as the real program, and looks
// at what came back. The login is not part of SetUp: SaveLogin has to be called before a run that
// should reach the database.
class RestoreCommandTest : public PgTest {
public:
    void SetUp() override {
        PgTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before its database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_PROFILE_DB), Folder() + QStringLiteral("/srvdbcfg.db")));
        // QFile::copy carries the permissions of the source over. A read-only source would give a
        // copy in which SaveLogin could not write.
        QFile::setPermissions(Folder() + QStringLiteral("/srvdbcfg.db"), QFile::ReadOwner | QFile::WriteOwner);
        // The command is given only the folder, so the name of the ODBC driver reaches it through
        // this file.
        IniFile(Folder() + QStringLiteral("/setup.ini"))
            .WriteString(QStringLiteral("Db"), QStringLiteral("OdbcDriver"), QStringLiteral("PostgreSQL Unicode"));
        ASSERT_TRUE(QDir().mkpath(Bak()));
        ASSERT_TRUE(QDir().mkpath(ftp_.PathOf(QStringLiteral("图文备份"))));
        ServiceSettings s;
        s.Bak_path = Bak();
        s.Restore_path = Folder() + QStringLiteral("/restore/");
        ApplyFtpLogin(s, ftp_, QStringLiteral("图文备份"));
        SaveDialogSettings(Folder(), s);
        QList<PicRow> rows;
        // The id runs through every value of a row: id 2 gives p2.jpg, 合同2, the date 2026-06-02
        // and bytes patterned by 2. A date range of one day therefore picks one row, and a file
        // filled with another row's bytes is noticed.
        for (int id = 1; id <= 3; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            rows.append({.picfileid = id,
                         .filename = name,
                         .username = QStringLiteral("合同%1").arg(id),
                         .snd_state = 1,
                         .snd_times = 1,
                         .snd_date = QStringLiteral("2026-06-0%1 12:00:00").arg(id)});
            // Both places start out with the same bytes, so nothing is missing until a test
            // deletes a local file.
            ASSERT_TRUE(WriteFileBytes(Bak() + name, Bytes(id)));
            ASSERT_TRUE(WriteFileBytes(ftp_.PathOf(QStringLiteral("图文备份/") + name), Bytes(id)));
        }
        accountSetDb_ = CreateAccountSetDb(rows);
        // The account set's database has to exist first, because its name goes into this row. The
        // id 7 is what --account-set=7 selects.
        systemDb_ =
            CreateSystemDb({{.sysinfoid = 7, .accountname = QStringLiteral("总账"), .databasename = accountSetDb_}});
    }

    QString Folder() const { return program_.path(); }
    QString Bak() const { return program_.path() + QStringLiteral("/bak/"); }
    static QByteArray Bytes(int id) { return PatternBytes(1000, quint32(id)); }

    // Stores the login with the current value of systemDb_; a test that replaces the system
    // database must do so before calling this.
    void SaveLogin() {
        ProcessValues values;
        values.programFolder = Folder();
        values.InitGlobalNames({}, {}, {});
        const LogWriter log(Folder());
        DataModule module(values, OdbcSetup(), log);
        module.LoadProfile();
        SaveConnection(module.Pool(), values.profileDefName, {Pg().Server(), systemDb_, Pg().user, Pg().password});
    }

    int Run(const QStringList& options) {
        // Emptied on each run, so that a message of an earlier case cannot satisfy a later one.
        out_.clear();
        err_.clear();
        QTextStream out(&out_);
        QTextStream err(&err_);
        // The program's name comes first, as in a real argument list.
        const QStringList arguments =
            QStringList{QStringLiteral("YingceHelper"), QStringLiteral("--restore")} + options;
        return RestoreCommand::Run(RestoreCommand::Parse(arguments), Folder(), out, err);
    }

    QTemporaryDir program_;
    FtpServerFixture ftp_;
    QString accountSetDb_;
    QString systemDb_;
    QString out_;
    QString err_;
};

// One installation serves the whole table, and the exit codes come out as 0 when every chosen row
// came back, 1 when a row was not found or none matched, and 2 when the request was refused.
TEST_F(RestoreCommandTest, ExitCodeSaysWhetherEveryRowCameBack) {
    struct Case {
        const char* what;
        // Runs just before the command; what it changes stays for the cases after it.
        std::function<void(RestoreCommandTest&)> change;
        QStringList options;
        int code;
        QString says;
    };
    // The order matters. The first case needs the login to be absent, the second saves it for the
    // rest, and rows 1 and 3 are fetched before p3.jpg is deleted from the server. In the case by
    // name and dates, 合同 matches all three custom names and the single day 2026-06-02 leaves only
    // row 2, hence 共1条.
    const QList<Case> cases{
        {"no saved login",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--missing")},
         2,
         QStringLiteral("还没有保存的数据库登录")},
        {"nothing missing",
         [](RestoreCommandTest& t) { t.SaveLogin(); },
         {QStringLiteral("--missing")},
         1,
         QStringLiteral("没有找到符合条件的已备份图文")},
        {"one picture deleted",
         [](RestoreCommandTest& t) { QFile::remove(t.Bak() + QStringLiteral("p2.jpg")); },
         {QStringLiteral("--missing")},
         0,
         QStringLiteral("共1条：已找回1条（ftp服务器1条），未找回0条")},
        {"rows by id into the restore folder",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--row"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("--target"),
          QStringLiteral("restore")},
         0,
         QStringLiteral("已找回2条")},
        {"by custom name and dates, one account set",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--account-set=7"), QStringLiteral("--name"), QStringLiteral("合同"), QStringLiteral("--from"),
          QStringLiteral("2026-06-02"), QStringLiteral("--to"), QStringLiteral("2026-06-02"), QStringLiteral("--store"),
          QStringLiteral("ftp"), QStringLiteral("--target"), QStringLiteral("restore/合同")},
         0,
         QStringLiteral("共1条：已找回1条")},
        {"a copy gone from the store",
         [](RestoreCommandTest& t) { QFile::remove(t.ftp_.PathOf(QStringLiteral("图文备份/p3.jpg"))); },
         {QStringLiteral("--row=3"), QStringLiteral("--target=restore/again")},
         1,
         QStringLiteral("未找回1条")},
        {"a target elsewhere",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--row=1"), QStringLiteral("--target=/tmp")},
         2,
         QStringLiteral("只能找回到备份文件夹、恢复文件夹或它们下面的文件夹")},
        {"a store not enabled",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--row=1"), QStringLiteral("--store=baidu")},
         2,
         QStringLiteral("百度网盘没有在config.ini中启用并配置好")},
        {"no way of choosing",
         [](RestoreCommandTest&) {},
         {},
         2,
         QStringLiteral("请给出--row、--name或--missing中的一个")},
        {"two ways of choosing",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--missing"), QStringLiteral("--name=p")},
         2,
         QStringLiteral("请给出--row、--name或--missing中的一个")},
        {"a row id that is no number",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--row"), QStringLiteral("x")},
         2,
         QStringLiteral("图文编号不是数字：x")},
        {"a date of another form",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--missing"), QStringLiteral("--from"), QStringLiteral("15.6.2026")},
         2,
         QStringLiteral("日期应写作年-月-日")},
        {"an unknown store",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--missing"), QStringLiteral("--store=s3")},
         2,
         QStringLiteral("存储应为ftp、baidu或dingtalk")},
        {"an account set that is not there",
         [](RestoreCommandTest&) {},
         {QStringLiteral("--missing"), QStringLiteral("--account-set=8")},
         2,
         QStringLiteral("没有编号为8的账套")},
    };
    // Relative targets are taken from the current folder; the next test's peers need theirs back.
    const QString before = QDir::currentPath();
    // Runs on every way out of the test, including a failed ASSERT.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    // Makes the relative target restore mean the folder set as Restore_path.
    ASSERT_TRUE(QDir::setCurrent(Folder()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        EXPECT_EQ(Run(c.options), c.code) << out_.toStdString() << err_.toStdString();
        // Results and refusals may go to either stream, so both are searched.
        EXPECT_TRUE((out_ + err_).contains(c.says)) << out_.toStdString() << err_.toStdString();
    }
    EXPECT_EQ(ReadFileBytes(Bak() + QStringLiteral("p2.jpg")), Bytes(2));
    EXPECT_EQ(ReadFileBytes(Folder() + QStringLiteral("/restore/p1.jpg")), Bytes(1));
    EXPECT_EQ(ReadFileBytes(Folder() + QStringLiteral("/restore/p3.jpg")), Bytes(3));
    EXPECT_EQ(ReadFileBytes(Folder() + QStringLiteral("/restore/合同/p2.jpg")), Bytes(2));
    // p1.jpg matched the name 合同 but lies a day before the range.
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("/restore/合同/p1.jpg")));
    // Its only store copy was gone, so nothing may stand under the final name.
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("/restore/again/p3.jpg")));
    // Restoring leaves the rows recorded as backed up, even the one whose copy was not found.
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(ReadPicRow(accountSetDb_, id).snd_state, 1);
}

// The pictures of the account sets that can be read come back; the exit code says that not
// every match could be looked for.
TEST_F(RestoreCommandTest, AnAccountSetThatCannotBeReadMakesTheExitCodeOne) {
    // Replaces the system database made by SetUp, and comes before SaveLogin so that the saved
    // login names the new one. Set 8 points to a database that does not exist.
    systemDb_ = CreateSystemDb(
        {{.sysinfoid = 7, .accountname = QStringLiteral("总账"), .databasename = accountSetDb_},
         {.sysinfoid = 8, .accountname = QStringLiteral("坏账套"), .databasename = QStringLiteral("no_such_db")}});
    SaveLogin();
    ASSERT_TRUE(QFile::remove(Bak() + QStringLiteral("p1.jpg")));
    // The one missing picture does come back; the 1 stems from set 8 alone.
    EXPECT_EQ(Run({QStringLiteral("--missing")}), 1) << out_.toStdString() << err_.toStdString();
    EXPECT_TRUE(out_.contains(QStringLiteral("共1条：已找回1条"))) << out_.toStdString();
    EXPECT_TRUE(err_.contains(QStringLiteral("无法查询账套坏账套"))) << err_.toStdString();
    EXPECT_EQ(ReadFileBytes(Bak() + QStringLiteral("p1.jpg")), Bytes(1));
}

// The program itself, copied into the program folder, started without any display.
TEST_F(RestoreCommandTest, ProgramRunsWithoutADisplay) {
    SaveLogin();
    ASSERT_TRUE(QFile::remove(Bak() + QStringLiteral("p1.jpg")));
    const QString program = Folder() + QStringLiteral("/YingceHelper");
    // The program is given no folder on its command line, so it has to run from the one that holds
    // the installation. The copy keeps the execute permission that start needs.
    ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_HELPER_EXE), program));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a value such as offscreen would hide that the program needs a
    // display.
    for (const QString& name :
         {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    const QString report = Folder() + QStringLiteral("/找回.csv");
    process.start(program,
                  {QStringLiteral("--restore"), QStringLiteral("--missing"), QStringLiteral("--report"), report});
    // Also false when the program could not be started; the limit of 60 seconds keeps a hang from
    // blocking the test run.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // The exit code means something only after a normal exit, so this is checked first.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFileBytes(Bak() + QStringLiteral("p1.jpg")), Bytes(1));
    const QByteArray csv = ReadFileBytes(report);
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of the
    // Chinese text.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << csv.left(20).toHex().toStdString();
    // Set id and name, row id, file name, custom name, backup date, result, store and restored
    // files, in that order for row 1.
    EXPECT_TRUE(QString::fromUtf8(csv).contains(
        QStringLiteral("7,总账,1,p1.jpg,合同1,2026-06-01 12:00:00,已找回,ftp服务器,p1.jpg,")))
        << csv.toStdString();
}

}  // namespace
