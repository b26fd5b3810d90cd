// Rows the service gives up for good are counted and told, in both directions, on the
// FakeClock: a backup row without any local file (at its pick), a row whose last counted
// attempt fails, a restore row missing on every store. Rows that succeed or fail without
// being given up are not.
#include "base/ProcessValues.h"
#include "service/GiveUpNotices.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kRefused = QStringLiteral("序号1：550 Permission denied.");

class GivenUpRowsTest : public ServiceTest {
protected:
    static PicRow Row(int id, const QString& name) { return {.picfileid = id, .filename = name}; }
};

// Row 1 has no local file and is given up at once; row 2 is refused four times (one try per
// tick of the 60-second clock) and given up about three minutes later, inside the ten minutes
// of the first notice: it is told by the next notice, ten minutes after the first.
TEST_F(GivenUpRowsTest, BackupRowsGivenUpAreCountedAndToldAtMostEveryTenMinutes) {
    setup_.missingAfterMinutes = 0;  // the row missing here is given up at first sight
    const QString db =
        AddAccountSet(3, QStringLiteral("A"), {Row(1, QStringLiteral("gone.jpg")), Row(2, QStringLiteral("a.jpg"))});
    BakFile(QStringLiteral("a.jpg"));
    WriteSettings(FtpBackup());
    CreateService();
    Store(StoreKind::Ftp).SetBehaviour(ScriptedStore::Returns(ScriptedStore::Refused(kRefused)));
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Failure).size() == 4; }));
    ASSERT_TRUE(WaitUntil([&] { return sink_.GivenUpPanels().size() == 2; }));
    const qint64 fourthFailureMs = clock_.MonotonicMs() - kStartMs;
    EXPECT_LT(fourthFailureMs, 10 * 60'000);
    EXPECT_EQ(sink_.TrayNotices(), QStringList{GiveUpNotices::NoticeText(1, 0)});
    ASSERT_TRUE(WaitForFakeTime(11 * 60'000));
    SwitchOff();

    EXPECT_EQ(sink_.GivenUpPanels(), (QStringList{QStringLiteral("已放弃：1条"), QStringLiteral("已放弃：2条")}));
    EXPECT_EQ(sink_.TrayNotices(), (QStringList{GiveUpNotices::NoticeText(1, 0), GiveUpNotices::NoticeText(1, 0)}));
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 2);
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 4);
    EXPECT_EQ(Service().Notices().GivenUpCount(), 2);
}

// Restore: row 1 is missing on the store and given up, row 2 comes back. A store that fails
// without a count (a dropped connection) gives nothing up either.
TEST_F(GivenUpRowsTest, ARestoreRowMissingEverywhereIsToldAsARestore) {
    setup_.missingAfterMinutes = 0;  // the row missing here is given up at first sight
    const QString db = AddAccountSet(3, QStringLiteral("A"),
                                     {{.picfileid = 1, .filename = QStringLiteral("r.jpg"), .snd_state = 1},
                                      {.picfileid = 2, .filename = QStringLiteral("s.jpg"), .snd_state = 1}});
    ServiceSettings settings = FtpBackup();
    settings.M_flag0 = 0;
    settings.M_flag1 = 1;
    settings.Restore_path = RestoreFolder();
    WriteSettings(settings);
    CreateService();
    Store(StoreKind::Ftp).SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call& call) {
        if (call.rowId == 1) s.MarkMissing(static_cast<int>(call.files.size()));
        if (call.rowId == 2 && s.CallCount() == 2)
            return ScriptedStore::Failure(OutcomeKind::Network, QStringLiteral("序号1：Socket Error # 104\r\nreset"));
        return EntryResult::Done();
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Success).size() == 1; }));
    SwitchOff();

    EXPECT_EQ(ReadPicRow(db, 1).rcv_state, 2);
    EXPECT_EQ(ReadPicRow(db, 2).rcv_state, 1);
    EXPECT_EQ(sink_.GivenUpPanels(), QStringList{QStringLiteral("已放弃：1条")});
    EXPECT_EQ(sink_.TrayNotices(), QStringList{GiveUpNotices::NoticeText(0, 1)});
    EXPECT_TRUE(sink_.TrayNotices().first().startsWith(QStringLiteral("有 1 条图文恢复失败")));
}

}  // namespace
