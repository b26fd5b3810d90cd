// Whether the notices slow a backup: the real worker backs up the same rows to the real FTP
// server twice, once with every notice channel (DingTalk and WeCom robots, the webhook, mail,
// the heartbeat) pointed at the HTTPS fake answering nothing until the channels' own time-outs
// (15 s for the robots and the webhook, 30 s for mail, which meets an HTTPS port that never
// greets), once with no channel at all. Every tenth row has no file and is given up at once,
// and the daily summary is due at the start, so the channels have messages to choke on. Real
// time, the real clock. Prints rows per second of both and what the channels had delivered or
// kept when the rows were done: figures only, no bound.
//
//   YINGCE_PG_* as for the tests; YINGCE_BENCH_ROWS (default 300) rows of 8 KiB each.
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

#include "app/NoticeServiceObserver.h"
#include "app/SummarySources.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettings.h"
#include "notice/ProgramIdentity.h"
#include "stores/ftp/FtpStore.h"
#include "support/BenchFigures.h"
#include "support/FtpServerFixture.h"
#include "support/NoticePeers.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kFolder = QStringLiteral("图文备份");

class NoticeBench : public ServiceTest {
protected:
    struct Figures {
        double seconds = 0;
        int done = 0;
        int givenUp = 0;
        QString channels;  // what each channel had pending at the end, and its last failure
    };

    Figures Run(int rows, bool withChannels) {
        ClearAccountSets();
        sink_.Clear();
        QList<PicRow> picRows;
        for (int id = 1; id <= rows; ++id) {
            const QString name = QStringLiteral("n%1-%2.jpg").arg(withChannels).arg(id);
            if (id % 10 != 0) BakFile(name, QByteArray(8 * 1024, char('a' + id % 26)));
            picRows.append({.picfileid = id, .filename = name});
        }
        AddAccountSet(3, QStringLiteral("A"), picRows);
        setup_.pickIntervalMs = 100;
        setup_.missingAfterMinutes = 0;
        setup_.ftpPartPauseMs = 0;
        ServiceSettings settings;
        settings.M_flag0 = 1;
        settings.Bak_path = BakFolder();
        ApplyFtpLogin(settings, ftp_, kFolder);
        WriteSettings(settings);
        SaveNoticeSettings(ProgramFolder(), withChannels ? Channels() : NoticeSettings{});
        QFile::remove(ProgramFolder() + QStringLiteral("/notices-state.json"));
        serviceClock_ = &realClock_;
        CreateService({false, false, false});
        FtpStore store;
        Service().SetStoreDriver(StoreKind::Ftp, &store);
        NoticeCenter center(ProgramFolder(), noticeSetup_, realClock_, nullptr,
                            [this] { return ProgramIdentity(*values_); });
        center.SetSources(ProgramNoticeSources(*values_, setup_, Data(), log_));
        center.Reload();
        center.ProgramStarted();
        NoticeServiceObserver observer(center);
        Service().SetObserver(&observer);

        const int expectedDone = rows - rows / 10;
        QElapsedTimer timer;
        timer.start();
        SwitchOn();
        const bool drained = WaitUntil(
            [&] { return sink_.EntriesOfKind(EntryKind::Success).size() >= expectedDone && GivenUp() >= rows / 10; },
            rows * 2000 + 60000);
        Figures figures;
        figures.seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_TRUE(drained) << (withChannels ? "with channels" : "without channels");
        figures.done = int(sink_.EntriesOfKind(EntryKind::Success).size());
        figures.givenUp = GivenUp();
        for (const QString& key : center.ChannelKeys())
            figures.channels += QStringLiteral("  %1: %2 kept, last failure: %3\n")
                                    .arg(key)
                                    .arg(center.Pending(key))
                                    .arg(center.LastFailure(key).left(90));
        SwitchOff();
        Service().SetObserver(nullptr);
        center.Stop(500);
        Service().SetStoreDriver(StoreKind::Ftp, nullptr);
        DestroyService();
        return figures;
    }

    // The status bar's count of rows given up ("已放弃：N条").
    int GivenUp() const {
        const QStringList panels = sink_.GivenUpPanels();
        if (panels.isEmpty()) return 0;
        QString last = panels.last();
        last.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        return last.toInt();
    }

    // Every channel at the fake, which answers none of them.
    NoticeSettings Channels() const {
        NoticeSettings notices;
        notices.dingtalkUrl = robots_.AddDingtalk(QStringLiteral("bench"));
        notices.wecomUrl = robots_.AddWecom(QStringLiteral("bench"));
        notices.webhookUrl = robots_.WebhookUrl();
        notices.heartbeatUrl = fake_.BaseUrl() + QStringLiteral("/beat/bench");
        notices.mailHost = QStringLiteral("127.0.0.1");
        notices.mailPort = fake_.Port();
        notices.mailSecurity = kMailNone;
        notices.mailFrom = QStringLiteral("helper@example.com");
        notices.mailTo = QStringLiteral("admin@example.com");
        notices.maxPerMinute = 20;
        notices.dailyAt = QStringLiteral("00:00");
        return notices;
    }

    static void Print(const char* what, const Figures& f, int rows) {
        std::printf("%-34s %4d rows (%d done, %d given up) in %7.2f s  %6.2f rows/s\n", what, rows, f.done, f.givenUp,
                    f.seconds, rows / f.seconds);
        if (!f.channels.isEmpty()) std::printf("%s", f.channels.toUtf8().constData());
        std::fflush(stdout);
    }

    SystemClock realClock_;
    FtpServerFixture ftp_;
    HttpsFakeFixture fake_;
    RobotFake robots_{fake_};
    SetupSettings noticeSetup_;
    LogWriter log_{ProgramFolder()};
};

TEST_F(NoticeBench, ABackupWithChannelsThatNeverAnswerBesideOneWithoutChannels) {
    const int rows = BenchFigures::EnvInt("YINGCE_BENCH_ROWS", 300);
    fake_.ApplyTo(noticeSetup_);
    fake_.Fail({{QStringLiteral("route"), QStringLiteral("*")},
                {QStringLiteral("kind"), QStringLiteral("hang")},
                {QStringLiteral("ms"), 60000},
                {QStringLiteral("times"), -1}});
    std::printf(
        "one account set, %d rows of 8 KiB to the FTP server (every tenth without a file), "
        "PickIntervalMs=100\n",
        rows);
    const Figures without = Run(rows, false);
    Print("no notice channel", without, rows);
    const Figures with = Run(rows, true);
    Print("every channel answering nothing", with, rows);
    std::printf("rows per second with channels / without: %.2f\n", without.seconds / with.seconds);
}

}  // namespace
