// The row dispatcher through a running worker: which stores are called, the entry of each
// outcome, what is written to the row, and an error escaping a store.
#include <QDir>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

class RowDispatcherTest : public ServiceTest {
protected:
    // The fate of a missing row is decided here at first sight; the minutes it waits before
    // it is given up are the worker tests'.
    void SetUp() override {
        ServiceTest::SetUp();
        setup_.missingAfterMinutes = 0;
    }
    QString OneBackupRow(const QString& name = QStringLiteral("a.jpg")) {
        const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = name}});
        BakFile(name);
        return db;
    }
    // Runs the service until the first entry of the kind and switches it off again.
    void RunUntilEntry(EntryKind kind) {
        SwitchOn();
        ASSERT_TRUE(WaitUntil([&] { return !TextsOfKind(kind).isEmpty(); }));
        SwitchOff();
    }
};

TEST_F(RowDispatcherTest, SuccessOnEveryStoreNamesTheirElapsedTimesAndStoresTheRemoteIds) {
    const QString db = OneBackupRow();
    ServiceSettings settings = FtpBackup();
    EnableBaidu(settings);
    WriteSettings(settings);
    CreateService();
    Store(StoreKind::Baidu).SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call&) {
        s.CurrentRun().result.newRemoteId = QStringLiteral("fs'1");
        s.SetElapsed(QStringLiteral("耗时：3秒"));
        return EntryResult::Done();
    });
    Store(StoreKind::Ftp).SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call&) {
        s.SetElapsed(QStringLiteral("耗时：850毫秒"));
        return EntryResult::Done();
    });
    RunUntilEntry(EntryKind::Success);

    EXPECT_EQ(TextsOfKind(EntryKind::Success),
              QStringList{QStringLiteral("[百度网盘/耗时：3秒][ftp服务器/耗时：850毫秒]")});
    const ListEntry entry = sink_.EntriesOfKind(EntryKind::Success).first();
    EXPECT_EQ(entry.accountSet, QStringLiteral("A"));
    EXPECT_EQ(entry.fileName, QStringLiteral("a.jpg"));
    EXPECT_EQ(entry.category, QStringLiteral("备份"));
    // Both stores at once: the caption names both, then the one still at work, then none.
    const QStringList captions = sink_.StoreCaptions();
    EXPECT_EQ(captions.mid(0, 2), (QStringList{QString(), QStringLiteral("[百度网盘备份中...] [ftp服务器备份中...]")}));
    EXPECT_EQ(captions.size(), 4) << captions.join(u'|').toStdString();
    EXPECT_TRUE(captions.at(2) == QStringLiteral("[百度网盘备份中...]") ||
                captions.at(2) == QStringLiteral("[ftp服务器备份中...]"))
        << captions.at(2).toStdString();
    EXPECT_EQ(captions.at(3), QString());
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);
    EXPECT_EQ(row.snd_b_n_fs_id, QStringLiteral("fs'1"));
}

// A thumbnail written while the first store ran goes to every store before the row is
// recorded, in a second run of each holding only it; the netdisk's ids of both runs stay
// with the row, the first ones first.
TEST_F(RowDispatcherTest, AVariantWrittenDuringTheStoresGoesToEveryStoreAndItsIdJoinsTheRow) {
    const QString db = OneBackupRow();
    ServiceSettings settings = FtpBackup();
    EnableBaidu(settings);
    WriteSettings(settings);
    CreateService();
    Store(StoreKind::Baidu).SetBehaviour([this](ScriptedStore& s, const ScriptedStore::Call& call) {
        if (s.CallCount() == 1) BakFile(QStringLiteral("l_a.jpg"));  // complete, an hour old
        s.CurrentRun().result.newRemoteId = QStringLiteral("fs-") + call.files.join(u'+');
        return EntryResult::Done();
    });
    RunUntilEntry(EntryKind::Success);

    const QStringList first{QStringLiteral("a.jpg")};
    const QStringList late{QStringLiteral("l_a.jpg")};
    for (const StoreKind kind : {StoreKind::Baidu, StoreKind::Ftp}) {
        const QList<ScriptedStore::Call> calls = Store(kind).Calls();
        ASSERT_EQ(calls.size(), 2) << int(kind);
        EXPECT_EQ(calls.at(0).files, first);
        EXPECT_EQ(calls.at(1).files, late);
    }
    EXPECT_EQ(TextsOfKind(EntryKind::Success).size(), 1);
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);
    EXPECT_EQ(row.snd_b_n_fs_id, QStringLiteral("fs-a.jpg,fs-l_a.jpg"));
}

// The Baidu store sets the remote ids only when it produces some; a row must never be
// written with the ids of the row before it.
TEST_F(RowDispatcherTest, ARowNeverGetsTheRemoteIdsOfTheRowBefore) {
    const QString db = AddAccountSet(
        3, QStringLiteral("A"),
        {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}, {.picfileid = 2, .filename = QStringLiteral("b.jpg")}});
    BakFile(QStringLiteral("a.jpg"));
    BakFile(QStringLiteral("b.jpg"));
    ServiceSettings settings = FtpBackup();
    EnableBaidu(settings);
    WriteSettings(settings);
    CreateService();
    Store(StoreKind::Baidu).SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call& call) {
        if (call.rowId == 1) s.CurrentRun().result.newRemoteId = QStringLiteral("fs-of-row-1");
        return EntryResult::Done();
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Success).size() == 2; }));
    SwitchOff();
    EXPECT_EQ(ReadPicRow(db, 1).snd_b_n_fs_id, QStringLiteral("fs-of-row-1"));
    EXPECT_EQ(ReadPicRow(db, 2).snd_b_n_fs_id, QString());
    EXPECT_EQ(ReadPicRow(db, 2).snd_state, 1);
}

// Every enabled store is called whatever the one before returned; the failure is counted.
TEST_F(RowDispatcherTest, AFailingStoreDoesNotKeepTheOthersFromTheRow) {
    const QString db = OneBackupRow();
    ServiceSettings settings = FtpBackup();
    EnableBaidu(settings);
    EnableDingtalk(settings);
    WriteSettings(settings);
    CreateService();
    Store(StoreKind::Baidu)
        .SetBehaviour(ScriptedStore::Returns(ScriptedStore::Refused(QStringLiteral("序号1：文件上传失败！"))));
    Store(StoreKind::Ftp)
        .SetBehaviour(ScriptedStore::Returns(ScriptedStore::Refused(QStringLiteral("序号1：550 Permission denied."))));
    RunUntilEntry(EntryKind::Failure);

    EXPECT_EQ(TextsOfKind(EntryKind::Failure).first(),
              QStringLiteral("其它异常(60秒后自动重试)[百度网盘][ftp服务器](序号1：文件上传失败！)"));
    // The worker may have reached the next 60 s tick before it stopped: every attempt went
    // to all three stores and was counted.
    const int attempts = Store(StoreKind::Ftp).CallCount();
    EXPECT_GE(attempts, 1);
    EXPECT_EQ(Store(StoreKind::Baidu).CallCount(), attempts);
    EXPECT_EQ(Store(StoreKind::Dingtalk).CallCount(), attempts);
    EXPECT_EQ(sink_.StoreCaptions().mid(0, 2),
              (QStringList{QString(), QStringLiteral("[百度网盘备份中...] [ftp服务器备份中...] [钉盘备份中...]")}));
    // An attempt under way when the switch went off may end without its write-back.
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_GE(row.snd_times, attempts - 1);
    EXPECT_LE(row.snd_times, attempts);
    EXPECT_GE(row.snd_times, 1);
    EXPECT_EQ(row.snd_state, 0);
}

// The stores of a backup row run at the same time: a store that is held up holds up no other,
// and the row's fate waits for every store's result and is decided once.
TEST_F(RowDispatcherTest, StoresRunTogetherAndTheRowsFateWaitsForTheSlowest) {
    const QString db = OneBackupRow();
    ServiceSettings settings = FtpBackup();
    EnableBaidu(settings);
    EnableDingtalk(settings);
    WriteSettings(settings);
    CreateService();
    Store(StoreKind::Baidu).SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call&) {
        return s.WaitUntilReleased(EntryResult::Done());
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] {
        return Store(StoreKind::Baidu).Running() && Store(StoreKind::Ftp).CallCount() == 1 &&
               Store(StoreKind::Dingtalk).CallCount() == 1 && !Store(StoreKind::Ftp).Running() &&
               !Store(StoreKind::Dingtalk).Running();
    }));
    EXPECT_TRUE(sink_.EntriesOfKind(EntryKind::Success).isEmpty());
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 0);
    EXPECT_EQ(sink_.StoreCaptions().last(), QStringLiteral("[百度网盘备份中...]"));
    Store(StoreKind::Baidu).Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }));
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Success).size(), 1);
    EXPECT_TRUE(TextsOfKind(EntryKind::Failure).isEmpty());
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    for (const StoreKind kind : {StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk})
        EXPECT_EQ(Store(kind).CallCount(), 1) << int(kind);
}

// An error escaping a store: "异常", nothing written, and the row waits for the 60 s tick.
TEST_F(RowDispatcherTest, AnErrorEscapingAStoreIsShownAndTheRowRetriedAtTheTick) {
    const QString db = OneBackupRow();
    WriteSettings(FtpBackup());
    CreateService();
    Store(StoreKind::Ftp).SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call&) -> EntryResult {
        if (s.CallCount() == 1) throw AppError(QStringLiteral("driver broke"));
        return EntryResult::Done();
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return !TextsOfKind(EntryKind::Success).isEmpty(); }));
    SwitchOff();
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{QStringLiteral("异常")});
    const QList<ScriptedStore::Call> calls = Store(StoreKind::Ftp).Calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_GE(calls.at(1).atMs, kStartMs + 60'000);
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);  // only the success was written
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(QStringLiteral("driver broke")));
}

// A restore folder that cannot be made (a file stands in its way, as a drive that is away
// would): no store is called, the row stays pending instead of spending its attempts, and the
// list and the error log say why.
TEST_F(RowDispatcherTest, RestoreFolderThatCannotBeMadeLeavesTheRowPending) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("r.jpg")}});
    BakFile(QStringLiteral("blocker"));
    ServiceSettings settings = FtpBackup();
    settings.M_flag0 = 0;
    settings.M_flag1 = 1;
    settings.Restore_path = BakFolder() + QStringLiteral("blocker/restore/");
    WriteSettings(settings);
    CreateService();
    RunUntilEntry(EntryKind::Failure);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure).first(),
              QStringLiteral("恢复文件夹无法访问(60秒后自动重试)：") + settings.Restore_path);
    EXPECT_TRUE(Store(StoreKind::Ftp).Calls().isEmpty());
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.rcv_state, 0);
    EXPECT_EQ(row.rcv_times, 0);
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(settings.Restore_path));
}

// The backup folder goes away while the store runs, and the store refuses the files it can
// no longer read: renamed away, or its share unmounted so that the empty mount point stays.
// Neither is counted against the row; the list says which, and the row goes once it is back.
TEST_F(RowDispatcherTest, ABackupFolderThatGoesAwayOrEmptyDuringTheRowCountsNothing) {
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied" : "renamed");
        sink_.Clear();
        ClearAccountSets();
        QDir(BakFolder()).removeRecursively();
        QDir().mkpath(BakFolder());
        const QString db = OneBackupRow();
        const QString away = ProgramFolder() + QStringLiteral("/bak-away");
        WriteSettings(FtpBackup());
        CreateService();
        Store(StoreKind::Ftp).SetBehaviour([&](ScriptedStore& s, const ScriptedStore::Call&) {
            if (s.CallCount() > 1) return EntryResult::Done();
            EXPECT_TRUE(QDir().rename(BakFolder(), away));
            if (emptied) {
                EXPECT_TRUE(QDir().mkpath(BakFolder()));
            }
            return ScriptedStore::Refused(QStringLiteral("序号1：上传图文失败！原始图文不存在！"));
        });
        SwitchOn();
        ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Failure).size() >= 2; }));
        const PicRow during = ReadPicRow(db, 1);
        QDir(BakFolder()).removeRecursively();
        ASSERT_TRUE(QDir().rename(away, BakFolder()));
        ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60'000));
        SwitchOff();

        EXPECT_EQ(during.snd_times, 0);
        const QString state = emptied ? QStringLiteral("中没有任何文件") : QStringLiteral("无法访问");
        EXPECT_EQ(TextsOfKind(EntryKind::Failure).at(1),
                  QStringLiteral("备份文件夹") + state + QStringLiteral("(60秒后自动重试)：") + BakFolder());
        EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    }
}

struct MissingCase {
    const char* name;
    int M_flag1;
    int rcv_state;
    int rcv_times;
    EntryKind entryKind;
    QString message;
};

// Restore: the FTP store reports all four files missing without an error. The row fails
// for good, with M_flag1 1 and also with 0: without the picture itself it is never done.
TEST_F(RowDispatcherTest, FilesMissingOnTheStoreInRestore) {
    const MissingCase cases[] = {
        {"M_flag1 1", 1, 2, 4, EntryKind::Failure, QStringLiteral("[ftp服务器/图文不存在]")},
        {"M_flag1 0", 0, 2, 4, EntryKind::Failure, QStringLiteral("[ftp服务器/图文不存在]")},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        ClearAccountSets();
        const QString db = AddAccountSet(3, QStringLiteral("A"),
                                         {{.picfileid = 1,
                                           .filename = QStringLiteral("r.jpg"),
                                           .snd_state = 1,
                                           .snd_b_n_fs_id = QStringLiteral("11,12")}});
        ServiceSettings settings = FtpBackup();
        settings.M_flag0 = 0;
        settings.M_flag1 = c.M_flag1;
        // A new folder beside the program's: made at the first row.
        settings.Restore_path = ProgramFolder() + QStringLiteral("/restore-") + QString::number(c.M_flag1) + u'/';
        WriteSettings(settings);
        CreateService();
        Store(StoreKind::Ftp).SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call& call) {
            s.MarkMissing(static_cast<int>(call.files.size()));
            return EntryResult::Done();
        });
        RunUntilEntry(c.entryKind);
        EXPECT_EQ(TextsOfKind(c.entryKind).first(), c.message);
        EXPECT_EQ(sink_.EntriesOfKind(c.entryKind).first().category, QStringLiteral("恢复"));
        const ScriptedStore::Call call = Store(StoreKind::Ftp).Calls().first();
        EXPECT_EQ(call.files, (QStringList{QStringLiteral("r.jpg"), QStringLiteral("l_r.jpg"),
                                           QStringLiteral("s_r.jpg"), QStringLiteral("m_r.jpg")}));
        EXPECT_EQ(call.rowRemoteId, QStringLiteral("11,12"));
        EXPECT_FALSE(call.backup);
        EXPECT_TRUE(QDir(settings.Restore_path).exists());
        const PicRow row = ReadPicRow(db, 1);
        EXPECT_EQ(row.rcv_state, c.rcv_state);
        EXPECT_EQ(row.rcv_times, c.rcv_times);
        EXPECT_EQ(row.snd_state, 1);  // the backup record is left alone
    }
}

struct TwoStoreMissingCase {
    const char* name;
    int baiduMissing;
    int ftpMissing;
    bool baiduLacksPicture;  // the first entry is among the missing ones
    bool ftpLacksPicture;
    int rcv_state;
    EntryKind entryKind;
    QString message;
};

// Restore from Baidu and FTP with M_flag1 1: the row is missing only when each store that
// ran lacks every entry; what one store lacks and the other brings back is restored. The
// picture itself must come back from one of them: variants alone never make the row done.
TEST_F(RowDispatcherTest, MissingIsDecidedByEachStoreThatRan) {
    const TwoStoreMissingCase cases[] = {
        {"missing on both", 4, 4, true, true, 2, EntryKind::Failure, QStringLiteral("[百度网盘/图文不存在]")},
        {"missing on Baidu only", 4, 0, true, false, 1, EntryKind::Success, QStringLiteral("[百度网盘][ftp服务器]")},
        {"halves on each", 2, 2, false, true, 1, EntryKind::Success, QStringLiteral("[百度网盘][ftp服务器]")},
        {"picture on neither, a variant on FTP", 4, 3, true, true, 2, EntryKind::Failure,
         QStringLiteral("[百度网盘/图文不存在]")},
        {"only the picture, from FTP", 4, 3, true, false, 1, EntryKind::Success,
         QStringLiteral("[百度网盘][ftp服务器]")},
    };
    for (const TwoStoreMissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        ClearAccountSets();
        const QString db = AddAccountSet(3, QStringLiteral("A"),
                                         {{.picfileid = 1, .filename = QStringLiteral("r.jpg"), .snd_state = 1}});
        ServiceSettings settings = FtpBackup();
        EnableBaidu(settings);
        settings.M_flag0 = 0;
        settings.M_flag1 = 1;
        settings.Restore_path = RestoreFolder();
        WriteSettings(settings);
        CreateService();
        const auto missing = [](int count, bool lacksPicture) {
            return [count, lacksPicture](ScriptedStore& s, const ScriptedStore::Call&) {
                s.MarkMissing(count, lacksPicture);
                return EntryResult::Done();
            };
        };
        Store(StoreKind::Baidu).SetBehaviour(missing(c.baiduMissing, c.baiduLacksPicture));
        Store(StoreKind::Ftp).SetBehaviour(missing(c.ftpMissing, c.ftpLacksPicture));
        RunUntilEntry(c.entryKind);
        EXPECT_EQ(TextsOfKind(c.entryKind).first(), c.message);
        EXPECT_EQ(ReadPicRow(db, 1).rcv_state, c.rcv_state);
    }
}

}  // namespace
