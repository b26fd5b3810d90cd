// Backup rows in flight at once through the real worker over PostgreSQL and the real FTP server,
// each lane of rows with an FTP driver of its own: a backlog of two account sets drained with
// every row sent, recorded and told once under its own names, and every file whole.
#include <QDir>
#include <QHash>

#include "service/WorkerState.h"
#include "stores/ftp/FtpLanes.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kFolder = QStringLiteral("图文备份");
constexpr int kRowsPerSet = 8;
constexpr int kLanes = 4;

class ParallelRowsServiceTest : public ServiceTest {
protected:
    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        lanes_.clear();
    }

    // A picture of two FTP parts and a small variant per row; the names say the account set.
    QString AddRows(int id, const QString& set) {
        QList<PicRow> list;
        for (int row = 1; row <= kRowsPerSet; ++row) {
            const QString name = QStringLiteral("%1%2.jpg").arg(set).arg(row);
            list.append({.picfileid = row, .filename = name});
            for (const QString& file : Files(name)) BakFile(file, Bytes(file));
        }
        return AddAccountSet(id, set, list);
    }
    static QStringList Files(const QString& name) { return {name, QStringLiteral("s_") + name}; }
    static QByteArray Bytes(const QString& file) {
        return PatternBytes(file.startsWith(u's') ? 2048 : 1'048'576 + 99, qHash(file));
    }

    std::vector<std::unique_ptr<FtpLanes>> lanes_;
};

TEST_F(ParallelRowsServiceTest, FourRowsInFlightDrainTwoAccountSetsWithEveryRowDoneOnce) {
    setup_.parallelRows = kLanes;
    setup_.parallelFiles = 2;
    setup_.pickIntervalMs = 100;
    const QString dbA = AddRows(3, QStringLiteral("A"));
    const QString dbB = AddRows(4, QStringLiteral("B"));
    FtpServerFixture server;
    ServiceSettings s = FtpBackup();
    ApplyFtpLogin(s, server, kFolder);
    WriteSettings(s);
    CreateService({false, false, false});
    for (int lane = 0; lane < kLanes; ++lane) {
        lanes_.push_back(std::make_unique<FtpLanes>());
        Service().SetStoreDriver(StoreKind::Ftp, lanes_.back().get(), lane);
    }
    SwitchOn();
    const auto allDone = [&] {
        for (int row = 1; row <= kRowsPerSet; ++row)
            if (ReadPicRow(dbA, row).snd_state != 1 || ReadPicRow(dbB, row).snd_state != 1) return false;
        return true;
    };
    ASSERT_TRUE(WaitUntil(allDone, 120000)) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    for (const QString& db : {dbA, dbB})
        for (int row = 1; row <= kRowsPerSet; ++row) EXPECT_EQ(ReadPicRow(db, row).snd_times, 1) << db.toStdString();
    // Each lane keeps its logins: more sessions at once than one row's files means rows overlapped.
    EXPECT_GT(server.MostSessionsAtOnce(), setup_.parallelFiles);
    EXPECT_LE(server.MostSessionsAtOnce(), kLanes * setup_.parallelFiles);
    // One success per row, under the row's own account set.
    QHash<QString, int> successes;
    for (const ListEntry& entry : sink_.EntriesOfKind(EntryKind::Success)) {
        ++successes[entry.fileName];
        EXPECT_EQ(entry.accountSet, entry.fileName.left(1)) << entry.fileName.toStdString();
    }
    EXPECT_EQ(successes.size(), 2 * kRowsPerSet);
    for (auto it = successes.cbegin(); it != successes.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    QStringList expected;
    for (const QString& set : {QStringLiteral("A"), QStringLiteral("B")}) {
        for (int row = 1; row <= kRowsPerSet; ++row) {
            for (const QString& file : Files(QStringLiteral("%1%2.jpg").arg(set).arg(row))) {
                expected.append(file);
                EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + u'/' + file)), Bytes(file)) << file.toStdString();
            }
        }
    }
    QStringList names = QDir(server.PathOf(kFolder)).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

}  // namespace
