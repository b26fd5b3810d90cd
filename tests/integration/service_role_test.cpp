// `YingceHelper --service` over an installation laid out as the package lays it out: the
// executable in bin/ with the program-folder and setup-folder pointers beside it, the data in
// data/, setup.ini in etc/, the runtime folder of its own; the rows in PostgreSQL, the copies
// going to the real FTP server. The role runs as a process of its own with no display, and in
// this process on a fake clock where the 60 s between login attempts matter.
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/ServiceRole.h"
#include "base/ProcessValues.h"
#include "channel/ChannelClient.h"
#include "config/IniFile.h"
#include "config/SettingsFile.h"
#include "config/TransfersChoice.h"
#include "db/DataModule.h"
#include "db/ProfileDatabase.h"
#include "logs/LogWriter.h"
#include "platform/local_channel.h"
#include "platform/single_instance.h"
#include "service/ServiceStatusDocument.h"
#include "support/ByteFiles.h"
#include "support/ChannelPeers.h"
#include "support/ErrorLogText.h"
#include "support/FakeClock.h"
#include "support/FtpServerFixture.h"
#include "support/PgFixture.h"
#include "support/QtPrinters.h"
#include "support/RecordingSink.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

constexpr int kRows = 3;

bool WaitFor(const std::function<bool()>& held, int boundMs) {
    QElapsedTimer timer;
    timer.start();
    while (!held()) {
        if (timer.elapsed() > boundMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

QString FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ServiceRoleTest : public PgTest {
public:
    void SetUp() override {
        PgTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* folder : {"bin", "data", "etc", "run", "data/bak"})
            ASSERT_TRUE(QDir().mkpath(Path(QString::fromLatin1(folder))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_PROFILE_DB), Data() + QStringLiteral("/srvdbcfg.db")));
        QFile::setPermissions(Data() + QStringLiteral("/srvdbcfg.db"), QFile::ReadOwner | QFile::WriteOwner);
        WritePointer(QStringLiteral("program-folder"), QStringLiteral("../data"));
        WritePointer(QStringLiteral("setup-folder"), Path(QStringLiteral("etc")));
        IniFile setup(Path(QStringLiteral("etc/setup.ini")));
        setup.WriteString(QStringLiteral("Db"), QStringLiteral("OdbcDriver"), QStringLiteral("PostgreSQL Unicode"));
        setup.WriteString(QStringLiteral("Ftp"), QStringLiteral("PartPauseMs"), QStringLiteral("0"));
        setup.WriteString(QStringLiteral("Service"), QStringLiteral("PickIntervalMs"), QStringLiteral("100"));
        setup.WriteString(QStringLiteral("Service"), QStringLiteral("StableSeconds"), QStringLiteral("0"));
        ASSERT_TRUE(QDir().mkpath(ftp_.PathOf(QStringLiteral("图文备份"))));
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = Data() + QStringLiteral("/bak/");
        ApplyFtpLogin(s, ftp_, QStringLiteral("图文备份"));
        SaveDialogSettings(Data(), s);
        QList<PicRow> rows;
        for (int id = 1; id <= kRows; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            rows.append({.picfileid = id, .filename = name});
            ASSERT_TRUE(WriteFileBytes(s.Bak_path + name, PatternBytes(3000, quint32(id))));
        }
        accountSetDb_ = CreateAccountSetDb(rows);
        systemDb_ =
            CreateSystemDb({{.sysinfoid = 7, .accountname = QStringLiteral("总账"), .databasename = accountSetDb_}});
        ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_HELPER_EXE), Program()));
    }

    void TearDown() override {
        if (service_.state() != QProcess::NotRunning) {
            service_.kill();
            service_.waitForFinished(5000);
        }
        PgTest::TearDown();
    }

    QString Path(const QString& relative) const { return root_.filePath(relative); }
    QString Data() const { return Path(QStringLiteral("data")); }
    QString Runtime() const { return Path(QStringLiteral("run")); }
    QString Program() const { return Path(QStringLiteral("bin/YingceHelper")); }
    QString SystemLog() const { return Path(QStringLiteral("system.log")); }

    void WritePointer(const QString& name, const QString& target) {
        QFile file(Path(QStringLiteral("bin/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(target.toUtf8() + '\n');
    }

    void SaveLogin(const QString& password) {
        ProcessValues values;
        values.programFolder = Data();
        values.InitGlobalNames({}, {}, {});
        const LogWriter log(Data());
        DataModule module(values, OdbcSetup(), log);
        module.LoadProfile();
        SaveConnection(module.Pool(), values.profileDefName, {Pg().Server(), systemDb_, Pg().user, password});
    }

    void SaveWorkingLogin() { SaveLogin(Pg().password); }

    // What a service started by systemd has: no display, no session, its places.
    QProcessEnvironment ServiceEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name :
             {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")})
            environment.remove(name);
        environment.insert(QStringLiteral("YINGCE_RUNTIME_DIR"), Runtime());
        environment.insert(QStringLiteral("YINGCE_SYSTEM_LOG"), SystemLog());
        environment.insert(QStringLiteral("YINGCE_LOCK_DIR"), Path(QStringLiteral("lock")));
        return environment;
    }

    void StartService() {
        service_.setProcessEnvironment(ServiceEnvironment());
        service_.setProcessChannelMode(QProcess::MergedChannels);
        service_.start(Program(), {QStringLiteral("--service")});
        ASSERT_TRUE(service_.waitForStarted(10000));
    }

    // `YingceHelper --status` as another command would run it: its exit code, its output in out.
    int StatusCommand(QString& out) const {
        QProcess status;
        status.setProcessEnvironment(ServiceEnvironment());
        status.start(Program(), {QStringLiteral("--status")});
        if (!status.waitForFinished(20000)) return -1;
        out = QString::fromUtf8(status.readAllStandardOutput());
        return status.exitCode();
    }

    std::optional<ServiceStatusDocument> Status() const {
        return ServiceStatusDocument::ReadFrom(ServiceStatusPath(Runtime()));
    }

    int RowsBackedUp() {
        int done = 0;
        for (int id = 1; id <= kRows; ++id) done += ReadPicRow(accountSetDb_, id).snd_state == 1 ? 1 : 0;
        return done;
    }

    QTemporaryDir root_;
    FtpServerFixture ftp_;
    QString accountSetDb_;
    QString systemDb_;
    QProcess service_;
};

// Backs up the queued rows with nobody logged in, says so in status.json and through --status,
// and ends within the exit bound on SIGTERM. Neither a lock file planted in its runtime folder
// (a link to another file) nor the window's lock held elsewhere keeps it from starting.
TEST_F(ServiceRoleTest, BacksUpWithoutAWindowAndEndsWithinTheBoundOnSigterm) {
    SaveLogin(Pg().password);
    const QString victim = Path(QStringLiteral("victim.txt"));
    ASSERT_TRUE(WriteFileBytes(victim, QByteArray("keep")));
    ASSERT_TRUE(QFile::link(victim, Runtime() + QStringLiteral("/service.lock")));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("lock"))));
    qputenv("YINGCE_LOCK_DIR", Path(QStringLiteral("lock")).toUtf8());
    const auto windowLock = platform::AcquireSingleInstance(ProcessValues().ApplicationTitle().toStdString(),
                                                            Path(QStringLiteral("lock")).toStdString());
    ASSERT_NE(windowLock, nullptr);

    StartService();
    ASSERT_TRUE(WaitFor([this] { return RowsBackedUp() == kRows; }, 60000))
        << RowsBackedUp() << " of " << kRows << service_.readAll().toStdString() << FileText(SystemLog()).toStdString();
    for (int id = 1; id <= kRows; ++id)
        EXPECT_EQ(ReadFileBytes(ftp_.PathOf(QStringLiteral("图文备份/p%1.jpg").arg(id))),
                  PatternBytes(3000, quint32(id)));
    EXPECT_EQ(ReadFileBytes(victim), QByteArray("keep")) << "the planted link was followed";

    ASSERT_TRUE(WaitFor([this] { return Status() && !Status()->stores.isEmpty(); }, 10000));
    const ServiceStatusDocument status = *Status();
    EXPECT_EQ(status.pid, service_.processId());
    EXPECT_EQ(status.State(), QStringLiteral("ok")) << status.problems.join(u'\n').toStdString();
    EXPECT_TRUE(status.transfersOn);
    EXPECT_TRUE(status.runningSince.isValid());
    EXPECT_EQ(status.stores.first().name, QStringLiteral("ftp服务器"));
    EXPECT_TRUE(status.stores.first().lastSuccess.isValid());
    struct stat info {};
    ASSERT_EQ(::stat(ServiceStatusPath(Runtime()).toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    QString out;
    EXPECT_EQ(StatusCommand(out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("服务正在运行"))) << out.toStdString();

    QElapsedTimer stop;
    stop.start();
    service_.terminate();
    ASSERT_TRUE(service_.waitForFinished(20000)) << "not ended 20 s after SIGTERM";
    EXPECT_LT(stop.elapsed(), 16000);
    EXPECT_EQ(service_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service_.exitCode(), 0) << service_.readAll().toStdString();
    EXPECT_FALSE(QFile::exists(ServiceStatusPath(Runtime())));
    EXPECT_EQ(StatusCommand(out), 2) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("服务未运行"))) << out.toStdString();
    const QString told = FileText(SystemLog());
    EXPECT_TRUE(told.contains(QStringLiteral("服务已启动"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("服务已停止"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("上次未正常退出"))) << told.toStdString();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("bin/config.ini")))) << "wrote beside the executable";
    qunsetenv("YINGCE_LOCK_DIR");
}

// A second service on the same runtime folder does not start while the first holds the lock;
// a start after a killed run says that the last one did not end cleanly.
// A window attaches to the service it did not start: it sees every row's entry as the service
// makes it, and the switch it sends stops the transfers and is kept for the next start.
TEST_F(ServiceRoleTest, AWindowAttachesSeesTheRowsGoAndItsSwitchIsKept) {
    SaveLogin(Pg().password);
    StartService();
    RecordingSink window;
    ClientStates states;
    ChannelClient client({platform::ChannelAddress(Runtime().toStdString()), {}, 50}, window, states.Listener());
    client.Start();
    ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 1)) << service_.readAll().toStdString();
    ASSERT_TRUE(WaitFor([this] { return RowsBackedUp() == kRows; }, 60000)) << RowsBackedUp() << " of " << kRows;
    ASSERT_TRUE(WaitFor([&] { return window.EntriesOfKind(EntryKind::Success).size() >= kRows; }, 10000))
        << window.EntryTexts().join(u'\n').toStdString();

    const ChannelAnswer off = client.Request(QStringLiteral("switch"), {{QStringLiteral("on"), false}}, 20000);
    EXPECT_TRUE(off.ok) << off.text.toStdString();
    EXPECT_FALSE(SavedTransfersOn(Data()));
    ASSERT_TRUE(WaitFor([this] { return Status() && !Status()->transfersOn; }, 10000));
    client.Stop();
    service_.terminate();
    ASSERT_TRUE(service_.waitForFinished(20000));
}

TEST_F(ServiceRoleTest, OneServicePerMachineAndAnUncleanEndIsTold) {
    SaveLogin(Pg().password);
    StartService();
    ASSERT_TRUE(WaitFor([this] { return Status().has_value(); }, 20000)) << service_.readAll().toStdString();
    QProcess second;
    second.setProcessEnvironment(ServiceEnvironment());
    second.start(Program(), {QStringLiteral("--service")});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(FileText(SystemLog()).contains(QStringLiteral("held by another running service")))
        << FileText(SystemLog()).toStdString();

    service_.kill();
    ASSERT_TRUE(service_.waitForFinished(5000));
    QFile::remove(SystemLog());
    StartService();
    ASSERT_TRUE(WaitFor([this] { return FileText(SystemLog()).contains(QStringLiteral("服务已启动")); }, 20000));
    EXPECT_TRUE(FileText(SystemLog()).contains(QStringLiteral("服务已启动（上次未正常退出）")))
        << FileText(SystemLog()).toStdString();
    service_.terminate();
    EXPECT_TRUE(service_.waitForFinished(20000));
}

// A saved login that does not work, or a start with no store to send to: the service says why
// in status.json (degraded, --status exit 1), the error log and the system's log, and is still
// there to be stopped.
TEST_F(ServiceRoleTest, WhyItDoesNotWorkIsToldInTheStatus) {
    struct Case {
        const char* what;
        std::function<void(ServiceRoleTest&)> prepare;
        QString problem;
        QString told;
    };
    const QList<Case> cases{
        {"a login that does not work", [](ServiceRoleTest& t) { t.SaveLogin(QStringLiteral("wrong-password")); },
         QStringLiteral("数据库无法连接："), QStringLiteral("无法登录数据库（每60秒重试）")},
        {"no store enabled",
         [](ServiceRoleTest& t) {
             t.SaveWorkingLogin();
             WriteSettingInteger(t.Data(), u"Ftp_Cfg", u"F_flag", 0);
         },
         QStringLiteral("传输未能启动："), QStringLiteral("服务已启动")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SystemLog());
        c.prepare(*this);
        StartService();
        ASSERT_TRUE(WaitFor([this] { return Status() && !Status()->problems.isEmpty(); }, 30000))
            << service_.readAll().toStdString();
        EXPECT_TRUE(Status()->problems.first().startsWith(c.problem)) << Status()->problems.first().toStdString();
        QString out;
        EXPECT_EQ(StatusCommand(out), 1) << out.toStdString();
        EXPECT_TRUE(out.contains(c.problem)) << out.toStdString();
        EXPECT_TRUE(FileText(SystemLog()).contains(c.told)) << FileText(SystemLog()).toStdString();
        EXPECT_EQ(RowsBackedUp(), 0);
        service_.terminate();
        ASSERT_TRUE(service_.waitForFinished(20000));
        EXPECT_EQ(service_.exitCode(), 0);
    }
}

// The role in this process on a fake clock: a login that does not work is tried again every
// 60 s of the clock (one error record per attempt); once a working one is saved (as the
// database dialog saves it) the next attempt logs in and the transfers start, unless the
// switch was last put off.
TEST_F(ServiceRoleTest, RetriesTheSavedLoginEverySixtySecondsOfTheClock) {
    struct Case {
        const char* what;
        bool switchedOn;
    };
    for (const Case c : {Case{"switch last off", false}, Case{"switch last on", true}}) {
        SCOPED_TRACE(c.what);
        SaveTransfersOn(Data(), c.switchedOn);
        SaveLogin(QStringLiteral("wrong-password"));
        QDir(Data() + QStringLiteral("/ErrorLog")).removeRecursively();
        qputenv("YINGCE_SYSTEM_LOG", SystemLog().toUtf8());
        FakeClock clock;
        clock.SetSleepHook([](qint64) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        const qint64 startedAt = clock.MonotonicMs();
        ServiceRole role({Data(), Path(QStringLiteral("etc")), Runtime()}, clock);
        int code = -1;
        std::thread run([&] { code = role.Run(); });
        ASSERT_TRUE(WaitFor([this] { return Status() && !Status()->problems.isEmpty(); }, 30000));
        ASSERT_TRUE(WaitFor([&clock, startedAt] { return clock.MonotonicMs() - startedAt > 130000; }, 30000));
        SaveLogin(Pg().password);
        EXPECT_TRUE(WaitFor([this] { return Status() && Status()->problems.isEmpty(); }, 30000));
        const qint64 loggedInAfter = clock.MonotonicMs() - startedAt;
        const int attempts =
            static_cast<int>(ReadErrorLogText(Data()).count(QStringLiteral("无法登录数据库，60秒后重试")));
        EXPECT_GE(attempts, 3) << "at 0, 60 and 120 s";
        EXPECT_LE(attempts, loggedInAfter / 60000 + 1) << "more often than every 60 s";
        if (c.switchedOn) {
            EXPECT_TRUE(WaitFor([this] { return RowsBackedUp() == kRows; }, 60000)) << RowsBackedUp();
            EXPECT_TRUE(WaitFor([this] { return Status() && Status()->transfersOn; }, 10000));
        } else {
            EXPECT_FALSE(Status()->transfersOn);
            EXPECT_EQ(RowsBackedUp(), 0);
        }
        role.Stop();
        run.join();
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(FileText(SystemLog()).contains(QStringLiteral("已登录数据库")))
            << FileText(SystemLog()).toStdString();
        qunsetenv("YINGCE_SYSTEM_LOG");
    }
}

}  // namespace

// A login saved from an attached window is logged in with at once: once the request is sent
// the clock stops 55 s after the service's first attempt (short of the 60 s to its next
// retry), so a service that waited for its next attempt would never log in. Every sleep on
// the clock also takes 10 ms of real time, so that those seconds of the clock give a loaded
// machine real time for the login itself.
TEST_F(ServiceRoleTest, ALoginSavedFromAWindowIsLoggedInWithAtOnce) {
    SaveTransfersOn(Data(), false);
    SaveLogin(QStringLiteral("wrong-password"));
    FakeClock clock;
    const qint64 firstAttemptMs = clock.MonotonicMs();
    std::atomic<bool> frozen{false};
    std::atomic<bool> released{false};
    clock.SetSleepHook([&](qint64 now) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!frozen.load() || now <= firstAttemptMs + 55'000) return;
        while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ServiceRole role({Data(), Path(QStringLiteral("etc")), Runtime()}, clock);
    int code = -1;
    std::thread run([&] { code = role.Run(); });
    ASSERT_TRUE(WaitFor([this] { return Status() && !Status()->problems.isEmpty(); }, 30000));

    RecordingSink window;
    ClientStates states;
    ChannelClient client({platform::ChannelAddress(Runtime().toStdString()), {}, 50}, window, states.Listener());
    client.Start();
    ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 1));
    ASSERT_LT(clock.MonotonicMs(), firstAttemptMs + 30'000)
        << "attached too late to tell a login at once from the retry";
    frozen = true;
    const ChannelAnswer answer = client.Request(QStringLiteral("dbConnect"),
                                                {{QStringLiteral("server"), Pg().Server()},
                                                 {QStringLiteral("database"), systemDb_},
                                                 {QStringLiteral("user"), Pg().user},
                                                 {QStringLiteral("password"), Pg().password},
                                                 {QStringLiteral("product"), -1}},
                                                30000);
    EXPECT_TRUE(answer.ok) << answer.text.toStdString();
    EXPECT_TRUE(WaitFor([this] { return Status() && Status()->problems.isEmpty(); }, 30000));
    const ChannelAnswer sets = client.Request(QStringLiteral("accountSets"), {}, 20000);
    EXPECT_TRUE(sets.ok) << sets.text.toStdString();
    EXPECT_EQ(sets.fields.value(QStringLiteral("sets")).toArray().size(), 1) << "the account sets were loaded";

    released = true;
    client.Stop();
    role.Stop();
    run.join();
    EXPECT_EQ(code, 0);
}
