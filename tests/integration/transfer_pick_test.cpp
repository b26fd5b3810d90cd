// Picking rows from account-set databases: names that must not become paths, and a
// database that goes away and comes back while the worker runs.
#include <QDir>
#include <QFile>

#include "base/ProcessValues.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

class TransferPickTest : public ServiceTest {};

// A name from aa_picfile that would leave the folder or break a line is never joined to a
// folder nor sent to a store, even where a file of that name exists: the row's files count
// as absent (given up) in both directions and the error log says why.
TEST_F(TransferPickTest, UnsafeFileNamesAreNeverUsed) {
    QFile outside(ProgramFolder() + QStringLiteral("/secret.jpg"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    QDir().mkpath(BakFolder() + QStringLiteral("sub"));
    BakFile(QStringLiteral("sub/x.jpg"));
    const QList<PicRow> rows{{.picfileid = 1, .filename = QStringLiteral("../secret.jpg")},
                             {.picfileid = 2, .filename = QStringLiteral("sub/x.jpg")},
                             {.picfileid = 3, .filename = QStringLiteral("a\r\nb.jpg")},
                             {.picfileid = 4, .filename = QStringLiteral("C:x.jpg")},
                             {.picfileid = 5, .filename = QString()}};
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup" : "restore");
        ClearAccountSets();
        const QString db = AddAccountSet(3, QStringLiteral("A"), rows);
        ServiceSettings settings = FtpBackup();
        settings.M_flag0 = backup ? 1 : 0;
        settings.Restore_path = RestoreFolder();
        WriteSettings(settings);
        CreateService();
        SwitchOn();
        ASSERT_TRUE(WaitUntil([&] {
            const PicRow last = ReadPicRow(db, 5);
            return (backup ? last.snd_state : last.rcv_state) == 2;
        }));
        SwitchOff();
        EXPECT_EQ(Store(StoreKind::Ftp).CallCount(), 0);
        for (const PicRow& r : rows) {
            const PicRow row = ReadPicRow(db, r.picfileid);
            EXPECT_EQ(backup ? row.snd_state : row.rcv_state, 2) << r.picfileid;
            EXPECT_EQ(backup ? row.snd_times : row.rcv_times, 4) << r.picfileid;
        }
        const QString errors = ReadErrorLogText(ProgramFolder());
        EXPECT_EQ(errors.count(QStringLiteral("[Srv_10001] [0_3_-1]")), backup ? 5 : 10);
        EXPECT_TRUE(errors.contains(QStringLiteral("picfileid=3")));
        EXPECT_FALSE(QFile::exists(settings.Restore_path + QStringLiteral("secret.jpg")));
    }
}

// The account-set database refuses connections for a while: each pick meanwhile reports
// "读取数据错误！详细信息：" and the worker goes on; once it is back, rows are picked again.
TEST_F(TransferPickTest, TheWorkerSurvivesADatabaseThatGoesAwayAndComesBack) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"));
    BakFile(QStringLiteral("b.jpg"));
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Success).size() == 1; }));

    Exec(QStringLiteral("postgres"),
         QStringLiteral("alter database ") + db + QStringLiteral(" with allow_connections false"));
    Exec(QStringLiteral("postgres"),
         QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname='") + db +
             QStringLiteral("'"));
    const QString readError = QStringLiteral("读取数据错误！详细信息：");
    auto readErrors = [&] {
        int n = 0;
        for (const QString& text : TextsOfKind(EntryKind::Reminder)) n += text.startsWith(readError) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(WaitUntil([&] { return readErrors() >= 2; }));
    Exec(QStringLiteral("postgres"),
         QStringLiteral("alter database ") + db + QStringLiteral(" with allow_connections true"));
    InsertPicRows(db, {{.picfileid = 2, .filename = QStringLiteral("b.jpg")}});
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Success).size() == 2; }));
    SwitchOff();

    EXPECT_GT(TextsOfKind(EntryKind::Reminder).first().size(), readError.size());  // the database's message follows
    EXPECT_EQ(ftp.Calls().last().rowId, 2);
    EXPECT_EQ(ReadPicRow(db, 2).snd_state, 1);
    EXPECT_EQ(sink_.EntryTexts().last(), QStringLiteral("停止服务！"));
}

}  // namespace
