// `YingceHelper --verify` over an installation in a temporary program folder: the saved login
// in srvdbcfg.db, config.ini and setup.ini beside the program, the rows in PostgreSQL, the
// copies on the real FTP server.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <thread>

#include "app/VerifyCommand.h"
#include "base/ProcessValues.h"
#include "config/IniFile.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "db/ProfileDatabase.h"
#include "logs/LogWriter.h"
#include "service/TransferService.h"
#include "stores/ftp/FtpStore.h"
#include "support/ByteFiles.h"
#include "support/FakeClock.h"
#include "support/FtpServerFixture.h"
#include "support/PgFixture.h"
#include "support/QtPrinters.h"
#include "support/RecordingSink.h"
#include "support/StoreLogins.h"

namespace {

// Runs the verify command against a small installation built afresh for each test: three backed-up
// rows in PostgreSQL, their files in a local bak folder, and identical copies on an FTP server.
// SetUp leaves everything consistent but saves no database login; a test calls SaveLogin for that,
// then damages a copy or the server and looks at the exit code, the printed text and the rows. Run
// drives the command inside the test process, while one test starts the real executable. The last
// test also runs the transfer worker, to show what a re-queue leads to on the server.
class VerifyCommandTest : public PgTest {
public:
    void SetUp() override {
        PgTest::SetUp();
        // Returning from the base SetUp does not end this one, so a skipped or failed base has to
        // be checked for here, before its database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_PROFILE_DB), Folder() + QStringLiteral("/srvdbcfg.db")));
        // QFile::copy carries the source's permissions over, so a read-only profile would give a
        // copy that SaveLogin could not write to.
        QFile::setPermissions(Folder() + QStringLiteral("/srvdbcfg.db"), QFile::ReadOwner | QFile::WriteOwner);
        IniFile(Folder() + QStringLiteral("/setup.ini"))
            .WriteString(QStringLiteral("Db"), QStringLiteral("OdbcDriver"), QStringLiteral("PostgreSQL Unicode"));
        ASSERT_TRUE(QDir().mkpath(Folder() + QStringLiteral("/bak")));
        ASSERT_TRUE(QDir().mkpath(ftp_.PathOf(QStringLiteral("图文备份"))));
        ServiceSettings s;
        // The trailing slash matters: file names are appended to this path directly, here and in
        // the tests.
        s.Bak_path = Folder() + QStringLiteral("/bak/");
        ApplyFtpLogin(s, ftp_, QStringLiteral("图文备份"));
        SaveDialogSettings(Folder(), s);
        QList<PicRow> rows;
        // Row, local file and FTP copy agree for each id: the id seeds the pattern, so p1.jpg,
        // p2.jpg and p3.jpg differ from one another while both sides of each hold the same 100
        // bytes.
        for (int id = 1; id <= 3; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            rows.append({.picfileid = id, .filename = name, .snd_state = 1, .snd_times = 1});
            ASSERT_TRUE(WriteFileBytes(s.Bak_path + name, PatternBytes(100, quint32(id))));
            ASSERT_TRUE(
                WriteFileBytes(ftp_.PathOf(QStringLiteral("图文备份/") + name), PatternBytes(100, quint32(id))));
        }
        // The account set database comes first because its generated name goes into the system
        // database's row. That row's id, 7, is the number the tests pass to --account-set and
        // expect in the messages.
        accountSetDb_ = CreateAccountSetDb(rows);
        systemDb_ =
            CreateSystemDb({{.sysinfoid = 7, .accountname = QStringLiteral("总账"), .databasename = accountSetDb_}});
    }

    QString Folder() const { return program_.path(); }

    // Kept out of SetUp so that the command can also be run with no login saved. The login points
    // at the system database; the account set is reached through the row stored there.
    void SaveLogin() {
        ProcessValues values;
        values.programFolder = Folder();
        values.InitGlobalNames({}, {}, {});
        const LogWriter log(Folder());
        DataModule module(values, OdbcSetup(), log);
        module.LoadProfile();
        SaveConnection(module.Pool(), values.profileDefName, {Pg().Server(), systemDb_, Pg().user, Pg().password});
    }

    // Both texts are cleared first, so after each call out_ and err_ hold the output of that run
    // alone.
    int Run(const QStringList& options) {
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

TEST_F(VerifyCommandTest, ExitCodeSaysWhetherEveryCopyIsFine) {
    struct Case {
        const char* what;
        // The change gets the fixture as a base class reference. Protected members could not be
        // reached that way from the derived test class, which is why the fixture's members are
        // public.
        std::function<void(VerifyCommandTest&)> change;
        QStringList options;
        // 0 when all the copies checked are fine, 1 when a problem was found, 2 when the options
        // or the surroundings did not allow the check.
        int code;
        QString says;
    };
    // The order counts: all cases share one installation and each change stays in force for those
    // after it. The missing login must come first, since the second case saves one for good; the
    // deleted p2.jpg would spoil any later case expecting 0; the stopped server comes last because
    // no later case could reach a copy.
    const QList<Case> cases{
        {"no saved login", [](VerifyCommandTest&) {}, {}, 2, QStringLiteral("还没有保存的数据库登录")},
        {"every copy there", [](VerifyCommandTest& t) { t.SaveLogin(); }, {}, 0, QStringLiteral("没有发现问题")},
        {"one account set",
         [](VerifyCommandTest&) {},
         {QStringLiteral("--account-set"), QStringLiteral("7")},
         0,
         QStringLiteral("共校验3条")},
        {"an account set that is not there",
         [](VerifyCommandTest&) {},
         {QStringLiteral("--account-set=8")},
         2,
         QStringLiteral("没有编号为8的账套；现有账套：7（总账）")},
        {"a share out of range",
         [](VerifyCommandTest&) {},
         {QStringLiteral("--sample"), QStringLiteral("150")},
         2,
         QStringLiteral("抽查比例应为0到100")},
        {"an unknown option", [](VerifyCommandTest&) {}, {QStringLiteral("--fix")}, 2, QStringLiteral("fix")},
        {"a copy deleted",
         [](VerifyCommandTest& t) { QFile::remove(t.ftp_.PathOf(QStringLiteral("图文备份/p2.jpg"))); },
         {},
         1,
         QStringLiteral("缺失1条")},
        {"the server away", [](VerifyCommandTest& t) { t.ftp_.Stop(); }, {}, 2, QStringLiteral("没有一个存储可以校验")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        EXPECT_EQ(Run(c.options), c.code) << out_.toStdString() << err_.toStdString();
        // The text is looked for in both streams together, so the case does not fix which of them
        // carries it.
        EXPECT_TRUE((out_ + err_).contains(c.says)) << out_.toStdString() << err_.toStdString();
    }
}

TEST_F(VerifyCommandTest, RequeueMakesTheProblemRowsPendingOnlyWhenAsked) {
    SaveLogin();
    ASSERT_TRUE(QFile::remove(ftp_.PathOf(QStringLiteral("图文备份/p3.jpg"))));
    EXPECT_EQ(Run({}), 1);
    // Without --requeue the missing copy is only reported: the row still counts as backed up.
    EXPECT_EQ(ReadPicRow(accountSetDb_, 3).snd_state, 1);
    const QString report = Folder() + QStringLiteral("/mine.csv");
    // The exit code stays 1 although the row is queued again, because the copy is still missing
    // when the command ends.
    EXPECT_EQ(Run({QStringLiteral("--requeue"), QStringLiteral("--deep"), QStringLiteral("--report"), report}), 1);
    EXPECT_TRUE(out_.contains(QStringLiteral("已将1条图文重新排队"))) << out_.toStdString();
    EXPECT_EQ(ReadPicRow(accountSetDb_, 3).snd_state, 0);
    EXPECT_EQ(ReadPicRow(accountSetDb_, 2).snd_state, 1);
    EXPECT_TRUE(QFile::exists(report));
    EXPECT_TRUE(out_.contains(report)) << out_.toStdString();
}

// The program itself, copied into the program folder, started without any display.
TEST_F(VerifyCommandTest, ProgramRunsWithoutADisplay) {
    SaveLogin();
    ASSERT_TRUE(QFile::remove(ftp_.PathOf(QStringLiteral("图文备份/p1.jpg"))));
    const QString program = Folder() + QStringLiteral("/YingceHelper");
    // The copy keeps the executable permission, and its own folder is now the one holding the
    // settings and the saved login.
    ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_HELPER_EXE), program));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well, so that a platform chosen for the test run is not inherited
    // and cannot hide a need for a display.
    for (const QString& name :
         {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--verify")});
    ASSERT_TRUE(process.waitForFinished(60000));
    // Reading empties the process's buffer, so the text is kept for the two checks that use it.
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Checked beside the exit code because that code means nothing after a crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1) << out.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("缺失1条"))) << out.toStdString();
}

// The files of the FTP folder that are kept copies of the name: "<stem>.<14 digits><ext>".
QStringList KeptCopies(const QString& folder, const QString& stem, const QString& extension) {
    // Each question mark stands for exactly one character of any kind, so p1.20240506070809.jpg
    // matches stem p1 while the plain p1.jpg does not.
    return QDir(folder).entryList({stem + QStringLiteral(".??????????????") + extension}, QDir::Files);
}

// The real worker with the real FTP store over the installation, until done() holds.
bool RunWorkerUntil(const QString& programFolder, const DatabaseSettings& db, const SetupSettings& setup,
                    const std::function<bool()>& done) {
    // The values are filled by hand: the login comes from the caller and the database is declared
    // ready, so the login saved in the profile is not what the worker is given.
    ProcessValues values;
    values.programFolder = programFolder;
    values.InitGlobalNames({}, {}, {});
    values.db = db;
    values.databaseReady = true;
    const LogWriter log(programFolder);
    DataModule data(values, setup, log);
    data.LoadProfile();
    RecordingSink sink;
    FakeClock clock(36'000'000);
    // Declared before the service, which gets its address, so that it is destroyed after the
    // service.
    FtpStore ftp;
    TransferService service(values, data, setup, sink, clock);
    service.SetStoreDriver(StoreKind::Ftp, &ftp);
    service.SetRunning(true);
    service.UpdateService();
    // The limit is measured in real time, since the service itself runs on the fake clock.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool held = false;
    // done() is asked before the time is compared, so it is evaluated at least once and held keeps
    // its latest answer, even when the limit has passed.
    while (!(held = done()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The hook ignores the length asked for and pauses 3 ms of real time instead.
    clock.SetSleepHook([](qint64) { std::this_thread::sleep_for(std::chrono::milliseconds(3)); });
    service.SetRunning(false);
    service.UpdateService();
    // Must come before the return: the background threads work with locals of this function, which
    // are destroyed there.
    service.WaitForBackgroundThreads();
    return held;
}

// A local file cut short (p1: 5000 bytes stored, 1200 here) is never sent over its stored copy
// by a re-queue; a row with one copy missing (p2.jpg) and one different (l_p2.jpg) is sent
// again by the worker, which keeps the different copy beside the new one. A re-send asked
// for by name (as the dialog does) replaces p1's copy and keeps it beside the new one too.
TEST_F(VerifyCommandTest, RequeueSendsOnlyMissingCopiesAndNeverLosesAStoredOne) {
    SaveLogin();
    ServiceSettings s;
    s.M_flag0 = 1;
    s.Bak_path = Folder() + QStringLiteral("/bak/");
    ApplyFtpLogin(s, ftp_, QStringLiteral("图文备份"));
    SaveDialogSettings(Folder(), s);
    const QString remote = ftp_.PathOf(QStringLiteral("图文备份"));
    // Row 1 now has a copy that differs in length, 5000 bytes stored against 1200 here, but none
    // missing. Row 2 gets one of each: p2.jpg missing, l_p2.jpg different.
    ASSERT_TRUE(WriteFileBytes(remote + QStringLiteral("/p1.jpg"), PatternBytes(5000, 1)));
    ASSERT_TRUE(WriteFileBytes(s.Bak_path + QStringLiteral("p1.jpg"), PatternBytes(1200, 1)));
    ASSERT_TRUE(QFile::remove(remote + QStringLiteral("/p2.jpg")));
    ASSERT_TRUE(WriteFileBytes(remote + QStringLiteral("/l_p2.jpg"), PatternBytes(5000, 2)));
    ASSERT_TRUE(WriteFileBytes(s.Bak_path + QStringLiteral("l_p2.jpg"), PatternBytes(300, 2)));
    for (const QString& name : QDir(s.Bak_path).entryList(QDir::Files)) {
        QFile file(s.Bak_path + name);
        // setFileTime works only on an open file; ReadWrite opens it without truncating the
        // contents.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    // Both rows have problems, yet one is queued: row 2 for its missing copy, while row 1, merely
    // different, stays recorded as backed up.
    EXPECT_EQ(Run({QStringLiteral("--requeue")}), 1);
    EXPECT_TRUE(out_.contains(QStringLiteral("已将1条图文重新排队"))) << out_.toStdString();
    EXPECT_TRUE(out_.contains(QStringLiteral("存储上缺失副本、已重新排队的图文：账套7图文2（p2.jpg）")))
        << out_.toStdString();
    EXPECT_TRUE(
        out_.contains(QStringLiteral("有1条图文在存储上的副本与本地不一致，未重新排队，存储上的副本保持不变："
                                     "账套7图文1（p1.jpg）")))
        << out_.toStdString();
    EXPECT_EQ(ReadPicRow(accountSetDb_, 1).snd_state, 1);
    EXPECT_EQ(ReadPicRow(accountSetDb_, 2).snd_state, 0);

    const DatabaseSettings db{Pg().Server(), systemDb_, Pg().user, Pg().password};
    // The row returning to 1 is the sign that the worker has sent it; the state is read from the
    // database anew on each poll.
    ASSERT_TRUE(RunWorkerUntil(Folder(), db, OdbcSetup(), [&] { return ReadPicRow(accountSetDb_, 2).snd_state == 1; }));
    EXPECT_EQ(ReadFileBytes(remote + QStringLiteral("/p2.jpg")), PatternBytes(100, 2));
    EXPECT_EQ(ReadFileBytes(remote + QStringLiteral("/l_p2.jpg")), PatternBytes(300, 2));
    const QStringList keptL = KeptCopies(remote, QStringLiteral("l_p2"), QStringLiteral(".jpg"));
    // An assertion that ends the test, because the next line indexes the first entry.
    ASSERT_EQ(keptL.size(), 1);
    EXPECT_EQ(ReadFileBytes(remote + u'/' + keptL[0]), PatternBytes(5000, 2));
    EXPECT_EQ(ReadFileBytes(remote + QStringLiteral("/p1.jpg")), PatternBytes(5000, 1));
    // No dated copy of p1 means that this pass did not replace it: the row was not pending, so its
    // 5000 bytes are still the original ones.
    EXPECT_TRUE(KeptCopies(remote, QStringLiteral("p1"), QStringLiteral(".jpg")).isEmpty());

    // What the dialog's re-send of a ticked row does (RequeueRows).
    Exec(accountSetDb_,
         QStringLiteral("update aa_picfile set snd_state=0,snd_times=0,snd_date=NULL where picfileid=1"));
    ASSERT_TRUE(RunWorkerUntil(Folder(), db, OdbcSetup(), [&] { return ReadPicRow(accountSetDb_, 1).snd_state == 1; }));
    // Now the short local file does win, because the row was made pending by name; the 5000 bytes
    // move to the dated copy checked below.
    EXPECT_EQ(ReadFileBytes(remote + QStringLiteral("/p1.jpg")), PatternBytes(1200, 1));
    const QStringList keptP1 = KeptCopies(remote, QStringLiteral("p1"), QStringLiteral(".jpg"));
    ASSERT_EQ(keptP1.size(), 1);
    EXPECT_EQ(ReadFileBytes(remote + u'/' + keptP1[0]), PatternBytes(5000, 1));
}

}  // namespace
