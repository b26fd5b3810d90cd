// The start-up order, from the process-wide values to the end of the message loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <QDir>

#include "app/ProgramStart.h"
#include "base/ProcessValues.h"
#include "channel/ChannelServer.h"
#include "channel/ServiceRequests.h"
#include "config/IniFile.h"
#include "db/ConnectionManager.h"
#include "db/DataModule.h"
#include "db/ProfileDatabase.h"
#include "platform/single_instance.h"
#include "support/ChannelPeers.h"
#include "support/PgFixture.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/main/ServiceLink.h"
#include "ui/main/TFrm_Main.h"
#include "ui/main/TransferListModel.h"
#include "ui/main/TransferListView.h"
#include "ui/support/UiHarness.h"

namespace {

// instance() is typed as QCoreApplication. The cast is valid only because the test program creates
// a full QApplication, which widgets need anyway.
QApplication& App() { return static_cast<QApplication&>(*QCoreApplication::instance()); }

// One program run in its own temporary folder, with recorded messages and counts of the dialogs
// and main windows created. Tests set onDialog or onMainWindow before Run, since Run returns only
// when the program has ended.
struct Startup {
    Startup() {
        // Both hooks capture this, so a Startup must stay where it was built. They count first and
        // then call the test's own handler, if one is set.
        environment.databaseDialogCreated = [this](TFrm_Srv_DBCfg& dialog) {
            ++dialogs;
            if (onDialog) onDialog(dialog);
        };
        environment.mainWindowCreated = [this](TFrm_Main& window) {
            ++mainWindows;
            if (onMainWindow) onMainWindow(window);
        };
    }
    int Run() { return RunProgram(App(), environment); }

    QTemporaryDir dir;
    RecordingInfoBox info;
    RecordingShell shell;
    RecordingClipboard clipboard;
    // Declared after the folder and the three recorders because its initializer uses them, and
    // members are initialized in declaration order.
    ProgramEnvironment environment{dir.path(), info, shell, clipboard};
    int dialogs = 0;
    int mainWindows = 0;
    std::function<void(TFrm_Srv_DBCfg&)> onDialog;
    std::function<void(TFrm_Main&)> onMainWindow;
};

// Polls on the GUI thread until the condition holds, then runs the action once.
void When(QObject* owner, std::function<bool()> condition, std::function<void()> action) {
    // Run blocks the test in the program's own event loops, so a timer is the way to act from
    // inside. The timer belongs to the owner and ends with it.
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, condition, action] {
        if (!condition()) return;
        // Stopped before the action, which may open a question and run events itself; a timer
        // still running could start the action a second time.
        timer->stop();
        action();
    });
    timer->start(20);
}

void CancelAfterTheFirstAttempt(Startup& s) {
    s.onDialog = [&s](TFrm_Srv_DBCfg& dialog) {
        // Waits for the failure message and for the attempt to end, so that Cancel is not pressed
        // in the middle of connecting.
        When(
            &dialog, [&] { return !s.info.infos.isEmpty() && !dialog.IsConnecting(); },
            [&dialog] { dialog.CancelButton()->click(); });
    };
}

}  // namespace

TEST(Startup, SecondCopyIsRefusedBeforeAnyWindow) {
    Startup s;
    CopyEmptyProfileDb(s.dir.path());
    ProcessValues values;
    auto first = platform::AcquireSingleInstance(values.ApplicationTitle().toStdString(),
                                                 s.dir.filePath(QStringLiteral("lock")).toStdString());
    ASSERT_TRUE(first);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.info.infos, QStringList{QStringLiteral("软件已启动，不能重复启动！")});
    EXPECT_EQ(s.dialogs, 0);
}

TEST(Startup, MissingProfileDatabaseEndsTheProgram) {
    Startup s;
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.info.infos, QStringList{QStringLiteral("映册助手数据库配置文件丢失！")});
    EXPECT_EQ(s.dialogs, 0);
}

TEST(Startup, CancellingTheDatabaseDialogEndsWithoutAMainWindow) {
    // Either file name gets the program past the check for a missing profile database. The .mdb
    // file is left empty and the dialog still appears, where connecting then fails.
    for (const QString& file : {QStringLiteral("srvdbcfg.db"), QStringLiteral("srvdbcfg.mdb")}) {
        Startup s;
        if (file.endsWith(QStringLiteral(".db"))) {
            CopyEmptyProfileDb(s.dir.path());
        } else {
            QFile mdb(s.dir.filePath(file));
            ASSERT_TRUE(mdb.open(QIODevice::WriteOnly));
        }
        CancelAfterTheFirstAttempt(s);
        EXPECT_EQ(s.Run(), 0) << file.toStdString();
        EXPECT_EQ(s.dialogs, 1) << file.toStdString();
        EXPECT_EQ(s.mainWindows, 0) << file.toStdString();
        ASSERT_EQ(s.info.infos.size(), 1) << file.toStdString();
        EXPECT_TRUE(s.info.infos[0].startsWith(QStringLiteral("连接数据库失败！"))) << s.info.infos[0].toStdString();
    }
}

class StartupWithDatabase : public PgTest {};

TEST_F(StartupWithDatabase, SavedLoginLeadsToTheMainWindowAndExitEndsTheLoop) {
    Startup s;
    CopyEmptyProfileDb(s.dir.path());
    const IniFile setup(s.dir.filePath(QStringLiteral("setup.ini")));
    setup.WriteString(QStringLiteral("Db"), QStringLiteral("OdbcDriver"), QStringLiteral("PostgreSQL Unicode"));
    const QString systemDb = CreateSystemDb({});
    {
        // Saves a login into the folder the program will use. The block ends before Run, so this
        // module and its connections are gone by the time the program opens the same profile
        // database.
        ProcessValues values;
        values.programFolder = s.dir.path();
        values.InitGlobalNames({}, {}, {});
        const LogWriter log(values.programFolder);
        DataModule module(values, OdbcSetup(), log);
        module.Create();
        SaveConnection(module.Pool(), values.profileDefName, {Pg().Server(), systemDb, Pg().user, Pg().password});
    }
    s.onMainWindow = [&s](TFrm_Main& window) {
        const auto started = [&window] {
            for (const ListEntry& e : window.TransferList()->Model()->Entries()) {
                if (e.text == QStringLiteral("请配置图文")) return true;
            }
            return false;
        };
        // The list entry shows that the automatic start has reached its check. Exiting then ends
        // the loop that Run is waiting in.
        When(&window, started, [&window] { window.ExitCommand(); });
    };
    EXPECT_EQ(s.Run(), 0);
    // The dialog is created even with a saved login, but it connects and gives way to the main
    // window without any input.
    EXPECT_EQ(s.dialogs, 1);
    EXPECT_EQ(s.mainWindows, 1);
    EXPECT_TRUE(s.info.infos.isEmpty()) << s.info.infos.join(u'|').toStdString();
    EXPECT_EQ(s.info.questions, QStringList{QStringLiteral("是否确定退出系统？")});
}

// Where the service is installed, the start needs no profile database and shows no database
// dialog: the main window attaches to the service, and its exit ends the loop, nothing else.
TEST(Startup, WithTheServiceTheWindowAttachesAndOpensNoDatabase) {
    Startup s;  // no srvdbcfg.db: the desktop form would stop at once
    ChannelPlace place;
    RecordingRequests requests;
    std::string error;
    auto listener = platform::ListenOnChannel(place.Address(), {}, error);
    ASSERT_TRUE(listener) << error;
    ChannelServer service(std::move(listener), requests, [](const QString&) {});
    service.Sink().AddListEntry({.status = QStringLiteral("成功[1]"), .text = QStringLiteral("from the service")});
    s.environment.serviceChannel = place.Address();
    bool shown = false;
    s.onMainWindow = [&](TFrm_Main& window) {
        When(
            &window,
            [&] { return window.Link().AttachedToService() && window.TransferList()->Model()->Entries().size() == 1; },
            [&] {
                shown = true;
                s.info.answer = true;
                window.ExitCommand();
            });
    };
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(s.dialogs, 0);
    EXPECT_EQ(s.mainWindows, 1);
    // Nothing asked of the service but the question of every attaching window: which of its
    // user's secrets the service cannot open.
    for (const auto& [name, fields] : requests.Received()) EXPECT_EQ(name, ServiceRequest::kLockedSecrets);
    EXPECT_TRUE(QDir(s.dir.path()).entryList(QDir::Files).isEmpty());  // nothing written beside the program
}
