// `YingceHelper --verify` over an installation in a temporary program folder: the saved login
// in srvdbcfg.db, config.ini and setup.ini beside the program, the rows in PostgreSQL, the
// copies on the real FTP server.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/VerifyCommand.h"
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

// Runs the verify command against a small installation and checks its exit code and the text it
// prints, in-process through VerifyCommand::Run and, in the last test, as a program of its own.
// SetUp makes three rows whose database record, local file and FTP copy agree, but saves no login;
// a test adds that with SaveLogin before it expects a verification to succeed. Each test then
// damages something and reads the result from the exit code, out_ and err_, or the rows
// themselves. The codes expected are 0 for no problem, 1 for problems found and 2 for a
// verification that could not be done as asked.
class VerifyCommandTest : public PgTest {
public:
    void SetUp() override {
        PgTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the code below would carry on without a usable PostgreSQL.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_PROFILE_DB), Folder() + QStringLiteral("/srvdbcfg.db")));
        // QFile::copy carries over the source's permissions; a read-only source would leave a copy
        // that SaveLogin cannot write to.
        QFile::setPermissions(Folder() + QStringLiteral("/srvdbcfg.db"), QFile::ReadOwner | QFile::WriteOwner);
        IniFile(Folder() + QStringLiteral("/setup.ini"))
            .WriteString(QStringLiteral("Db"), QStringLiteral("OdbcDriver"), QStringLiteral("PostgreSQL Unicode"));
        ASSERT_TRUE(QDir().mkpath(Folder() + QStringLiteral("/bak")));
        ASSERT_TRUE(QDir().mkpath(ftp_.PathOf(QStringLiteral("图文备份"))));
        ServiceSettings s;
        s.Bak_path = Folder() + QStringLiteral("/bak/");
        ApplyFtpLogin(s, ftp_, QStringLiteral("图文备份"));
        SaveDialogSettings(Folder(), s);
        QList<PicRow> rows;
        for (int id = 1; id <= 3; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            rows.append({.picfileid = id, .filename = name, .snd_state = 1, .snd_times = 1});
            // Local file and copy come from the same size and seed, so they match byte for byte
            // until a test changes one.
            ASSERT_TRUE(WriteFileBytes(s.Bak_path + name, PatternBytes(100, quint32(id))));
            ASSERT_TRUE(WriteFileBytes(ftp_.PathOf(QStringLiteral("图文备份/") + name), PatternBytes(100, quint32(id))));
        }
        // The account set database comes first because the row in the system database refers to it
        // by name. The number 7 is what the --account-set cases ask for.
        accountSetDb_ = CreateAccountSetDb(rows);
        systemDb_ = CreateSystemDb({{.sysinfoid = 7, .accountname = QStringLiteral("总账"), .databasename = accountSetDb_}});
    }

    QString Folder() const { return program_.path(); }

    // Kept out of SetUp so that a test can also see the program folder before any login is saved.
    // The login names the system database; the account set is found through the row there.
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
        // Emptied so that a second Run in the same test cannot pass on text left by the first.
        out_.clear();
        err_.clear();
        QTextStream out(&out_);
        QTextStream err(&err_);
        const QStringList arguments = QStringList{QStringLiteral("YingceHelper"), QStringLiteral("--verify")} + options;
        return VerifyCommand::Run(VerifyCommand::Parse(arguments), Folder(), out, err);
    }

    QTemporaryDir program_;
    FtpServerFixture ftp_;
    QString accountSetDb_;
    QString systemDb_;
    QString out_;
    QString err_;
};

// The cases share one fixture and their changes add up, so their order matters: the login saved by
// the second case serves all later ones, and the deletion and the server stop come last because
// they would spoil the cases that expect 0.
TEST_F(VerifyCommandTest, ExitCodeSaysWhetherEveryCopyIsFine) {
    struct Case {
        const char* what;
        std::function<void(VerifyCommandTest&)> change;
        QStringList options;
        int code;
        QString says;
    };
    const QList<Case> cases{
        {"no saved login", [](VerifyCommandTest&) {}, {}, 2, QStringLiteral("还没有保存的数据库登录")},
        {"every copy there", [](VerifyCommandTest& t) { t.SaveLogin(); }, {}, 0, QStringLiteral("没有发现问题")},
        {"one account set", [](VerifyCommandTest&) {}, {QStringLiteral("--account-set"), QStringLiteral("7")}, 0,
         QStringLiteral("共校验3条")},
        {"an account set that is not there", [](VerifyCommandTest&) {}, {QStringLiteral("--account-set=8")}, 2,
         QStringLiteral("没有编号为8的账套；现有账套：7（总账）")},
        {"a share out of range", [](VerifyCommandTest&) {}, {QStringLiteral("--sample"), QStringLiteral("150")}, 2,
         QStringLiteral("抽查比例应为0到100")},
        {"an unknown option", [](VerifyCommandTest&) {}, {QStringLiteral("--fix")}, 2, QStringLiteral("fix")},
        {"a copy deleted", [](VerifyCommandTest& t) { QFile::remove(t.ftp_.PathOf(QStringLiteral("图文备份/p2.jpg"))); },
         {}, 1, QStringLiteral("缺失1条")},
        {"the server away", [](VerifyCommandTest& t) { t.ftp_.Stop(); }, {}, 2, QStringLiteral("没有一个存储可以校验")},
    };
    // In the last case p2.jpg is still missing from the case before, yet the code is 2 and not 1,
    // since no store could be checked at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        EXPECT_EQ(Run(c.options), c.code) << out_.toStdString() << err_.toStdString();
        EXPECT_TRUE((out_ + err_).contains(c.says)) << out_.toStdString() << err_.toStdString();
    }
}

TEST_F(VerifyCommandTest, RequeueMakesTheProblemRowsPendingOnlyWhenAsked) {
    SaveLogin();
    ASSERT_TRUE(QFile::remove(ftp_.PathOf(QStringLiteral("图文备份/p3.jpg"))));
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(ReadPicRow(accountSetDb_, 3).snd_state, 1);
    const QString report = Folder() + QStringLiteral("/mine.csv");
    // The code stays 1 although the row is queued again: it tells what the verification found, not
    // what was done about it.
    EXPECT_EQ(Run({QStringLiteral("--requeue"), QStringLiteral("--deep"), QStringLiteral("--report"), report}), 1);
    EXPECT_TRUE(out_.contains(QStringLiteral("已将1条图文重新排队"))) << out_.toStdString();
    EXPECT_EQ(ReadPicRow(accountSetDb_, 3).snd_state, 0);
    // Row 2 still has its copy, so the re-queue must leave its record alone.
    EXPECT_EQ(ReadPicRow(accountSetDb_, 2).snd_state, 1);
    EXPECT_TRUE(QFile::exists(report));
    EXPECT_TRUE(out_.contains(report)) << out_.toStdString();
}

// The program itself, copied into the program folder, started without any display.
TEST_F(VerifyCommandTest, ProgramRunsWithoutADisplay) {
    SaveLogin();
    ASSERT_TRUE(QFile::remove(ftp_.PathOf(QStringLiteral("图文备份/p1.jpg"))));
    const QString program = Folder() + QStringLiteral("/YingceHelper");
    ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_HELPER_EXE), program));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so that neither an inherited display nor a preset Qt platform can help the program
    // start.
    for (const QString& name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--verify")});
    // False when the program does not start or still runs after 60000 ms, one minute; the checks
    // below would then mean nothing.
    ASSERT_TRUE(process.waitForFinished(60000));
    // Reading drains the channel, so the text is kept for the checks and messages that follow.
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is told apart
    // here.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1) << out.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("缺失1条"))) << out.toStdString();
}

}  // namespace
