// Restoring from the DingTalk storage folder: one listing kept from row to row, downloads
// with the signed headers into a temporary name, renamed only when complete.

#include <gtest/gtest.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "logs/LocationCodes.h"
#include "support/ByteFiles.h"
#include "support/DingtalkStoreFixture.h"
#include "support/QtPrinters.h"
#include "transfer/FileNames.h"

namespace {

// Drives the restore side against a fake DingTalk service: a test seeds files on the drive, reads
// the folder listing, downloads entries into the restore folder, then checks outcome kinds,
// request counts and the files left on disk. Faults are planted with Fail before the call they
// should hit. The listing is kept in folderIndex_, which outlasts a single DingtalkRestore, so
// request counts show when it was reused. Clocks, the stop flag, progress and error records are
// fixture state that the tests change or read directly.
QJsonObject Params(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// One picture followed by its three variants. Expected outcome lists are compared by position, so
// changing this order shifts which name each expected kind belongs to.
const QStringList kRow{QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg"), QStringLiteral("s_a.jpg"),
                       QStringLiteral("m_a.jpg")};

}  // namespace

class DingtalkRestoreTest : public DingtalkStoreTest {
protected:
    void SetUp() override {
        DingtalkStoreTest::SetUp();
        UsePrepared();
        QDir().mkpath(RestoreFolder());
    }
    QString SeedFile(const QString& name, const QByteArray& bytes) {
        return Ding().Seed(Settings().dingtalk.D_spaceid, Settings().dingtalk.D_folderid, name, bytes);
    }
    // Sorted by name, so tests can compare the exact list. A partial download left under another
    // visible name would show up here as an extra entry.
    QStringList RestoreFiles() const { return QDir(RestoreFolder()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(DingtalkRestoreTest, EntriesFoundOverTwoPagesComeBackAndTheOthersAreNotOnTheStore) {
    for (int i = 0; i < 60; ++i) SeedFile(QStringLiteral("other%1.jpg").arg(i), PatternBytes(3, i));
    const QByteArray big = PatternBytes(3 * 1048576 + 7);
    SeedFile(QStringLiteral("a.jpg"), big);
    SeedFile(QStringLiteral("l_a.jpg"), PatternBytes(100, 9));
    // The same name elsewhere, and a folder of the name, are not entries of the storage folder.
    const auto [otherId, otherUuid] = Ding().AddFolder(Settings().dingtalk.D_spaceid, QStringLiteral("elsewhere"));
    Ding().Seed(Settings().dingtalk.D_spaceid, otherId, QStringLiteral("s_a.jpg"), PatternBytes(5));

    ASSERT_TRUE(Restore().ListFolder(kRow).IsSuccess()) << ErrorTexts().toStdString();
    QList<OutcomeKind> results;
    for (const QString& name : kRow) results << Restore().DownloadEntry(name, RestoreFolder() + name).kind;

    EXPECT_EQ(results, (QList<OutcomeKind>{OutcomeKind::Done, OutcomeKind::Done, OutcomeKind::NotOnStore,
                                           OutcomeKind::NotOnStore}));
    // 62 entries at 50 a page make two pages. The four downloads use the same listing and add no
    // request, even for the two names that are absent.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_list")), 2);
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), big);
    EXPECT_TRUE(progress_.events.contains(QStringLiteral("size %1").arg(big.size())))
        << progress_.events.join(u',').toStdString();
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("l_a.jpg")), PatternBytes(100, 9));
    EXPECT_EQ(RestoreFiles(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")}));
    EXPECT_TRUE(errors_.isEmpty()) << ErrorTexts().toStdString();
}

TEST_F(DingtalkRestoreTest, ListingEndsOnceEveryWantedNameWasSeen) {
    // The wanted names are seeded first so that they sit on the first page. All 64 entries would
    // take two pages, so a count of one proves the early end.
    for (const QString& name : kRow) SeedFile(name, PatternBytes(4));
    for (int i = 0; i < 60; ++i) SeedFile(QStringLiteral("other%1.jpg").arg(i), PatternBytes(3, i));
    EXPECT_TRUE(Restore().ListFolder(kRow).IsSuccess());
    EXPECT_EQ(Count(QStringLiteral("dingtalk_list")), 1);
}

TEST_F(DingtalkRestoreTest, RowsFromAFolderOfTenThousandFilesCostOneListingAndOneDownloadEach) {
    constexpr int kRows = 20;
    Ding().SeedMany(Settings().dingtalk.D_spaceid, Settings().dingtalk.D_folderid, QStringLiteral("other"), 10000);
    // Each row has its picture and one variant; the other two variants never existed, so
    // every row needs the whole listing to know they are absent.
    for (int row = 0; row < kRows; ++row) {
        SeedFile(QStringLiteral("p%1.jpg").arg(row), PatternBytes(100, row));
        SeedFile(QStringLiteral("l_p%1.jpg").arg(row), PatternBytes(50, row));
    }
    Fake().Reset();

    for (int row = 0; row < kRows; ++row) {
        // The kept listing sits in folderIndex_, not in the restore object, which is why twenty
        // new objects can share it.
        DingtalkRestore restore(Session(), folderIndex_);  // a new one per row, as each run makes
        const QStringList names = FileNames::Variants(QStringLiteral("p%1.jpg").arg(row));
        ASSERT_TRUE(restore.ListFolder(names).IsSuccess()) << ErrorTexts().toStdString();
        QList<OutcomeKind> results;
        for (const QString& name : names) results << restore.DownloadEntry(name, RestoreFolder() + name).kind;
        EXPECT_EQ(results, (QList<OutcomeKind>{OutcomeKind::Done, OutcomeKind::Done, OutcomeKind::NotOnStore,
                                               OutcomeKind::NotOnStore}));
    }

    const int pages = Count(QStringLiteral("dingtalk_list"));
    const int infos = Count(QStringLiteral("dingtalk_download_info"));
    std::printf(
        "[ figures  ] %d rows from a folder of %d files: %d listing pages, %d download-information "
        "requests, %d downloads\n",
        kRows, 10000 + 2 * kRows, pages, infos, Count(QStringLiteral("oss_download")));
    // Rounds up to whole pages of 50: 10040 files give (10040 + 49) / 50 = 201. A listing per row
    // would give twenty times that.
    EXPECT_EQ(pages, (10000 + 2 * kRows + 49) / 50);
    // Two present files in each of 20 rows make 40. The absent variants are settled from the
    // listing and cost no request.
    EXPECT_EQ(infos, 2 * kRows);
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("l_p19.jpg")), PatternBytes(50, 19));
}

TEST_F(DingtalkRestoreTest, AListingIsTrustedForTenMinutesThenReadAgain) {
    SeedFile(QStringLiteral("a.jpg"), PatternBytes(5));
    DingtalkRestore first(Session(), folderIndex_);
    ASSERT_TRUE(first.ListFolder(kRow).IsSuccess());
    // Backed up elsewhere after the listing was read.
    SeedFile(QStringLiteral("m_a.jpg"), PatternBytes(7));

    now_ = now_.addDays(1);
    DingtalkRestore young(Session(), folderIndex_);
    // No ListFolder call comes first: the download answers from the listing that the first object
    // stored. The file is on the drive by now, yet the old listing does not know it.
    EXPECT_EQ(young.DownloadEntry(QStringLiteral("m_a.jpg"), RestoreFolder() + QStringLiteral("m_a.jpg")).kind,
              OutcomeKind::NotOnStore);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_list")), 1);

    // The steady clock tells the age; the wall clock may be set either way meanwhile.
    now_ = now_.addDays(-1);
    // Seconds to milliseconds. The step equals the limit exactly, so a listing that has just
    // reached kFreshSeconds must already be read again.
    steadyMs_ += DingtalkFolderIndex::kFreshSeconds * 1000;
    DingtalkRestore old(Session(), folderIndex_);
    EXPECT_EQ(old.DownloadEntry(QStringLiteral("m_a.jpg"), RestoreFolder() + QStringLiteral("m_a.jpg")).kind,
              OutcomeKind::Done);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_list")), 2);
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("m_a.jpg")), PatternBytes(7));
}

TEST_F(DingtalkRestoreTest, EmptyFileComesBackEmpty) {
    SeedFile(QStringLiteral("s_a.jpg"), {});
    const QString target = RestoreFolder() + QStringLiteral("s_a.jpg");
    // Called without ListFolder, so the download has to obtain the listing itself.
    const DingtalkOutcome outcome = Restore().DownloadEntry(QStringLiteral("s_a.jpg"), target);
    ASSERT_TRUE(outcome.IsSuccess()) << outcome.detail.toStdString() << ErrorTexts().toStdString();
    // Checked apart from the size, because QFileInfo also reports size 0 for a file that does not
    // exist.
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_EQ(QFileInfo(target).size(), 0);
}

TEST_F(DingtalkRestoreTest, DownloadThatGoesOnPastTheListedSizeIsStoppedThere) {
    SeedFile(QStringLiteral("a.jpg"), PatternBytes(10));
    // Chunked, so nothing announces how long it goes on.
    Fail(QStringLiteral("oss_download"), QStringLiteral("huge"), Params(R"({"size":67108864,"announce":false})"));
    const QString target = RestoreFolder() + QStringLiteral("a.jpg");

    const DingtalkOutcome outcome = Restore().DownloadEntry(QStringLiteral("a.jpg"), target);

    // The listing said 10 bytes, so an answer that runs on is judged a wrong answer, not a lost
    // connection.
    EXPECT_EQ(outcome.kind, OutcomeKind::Refused);
    EXPECT_TRUE(outcome.detail.contains(QStringLiteral("超过预期的10字节"))) << outcome.detail.toStdString();
    EXPECT_LT(progress_.peakBytes, 1048576) << "stopped long before the 64 MiB the answer would bring";
    EXPECT_TRUE(RestoreFiles().isEmpty());
}

// One fault and what it must lead to: route, kind and params go to Fail, and detailPart has to
// occur somewhere in the message. The outcome defaults to Refused, so a case names it only when it
// differs.
struct DownloadFailureCase {
    const char* name;
    const char* route;
    const char* kind;
    const char* params;
    const char* detailPart;
    OutcomeKind outcome = OutcomeKind::Refused;
};

class DingtalkDownloadFailureTest : public DingtalkRestoreTest,
                                    public ::testing::WithParamInterface<DownloadFailureCase> {};

TEST_P(DingtalkDownloadFailureTest, FailedDownloadKeepsTheOldFileAndLeavesNoPartialOne) {
    SeedFile(QStringLiteral("a.jpg"), PatternBytes(2 * 1048576));
    const QString target = RestoreFolder() + QStringLiteral("a.jpg");
    ASSERT_TRUE(WriteFileBytes(target, "old"));
    // The listing is read before the fault is planted, so the download alone meets it.
    ASSERT_TRUE(Restore().ListFolder(kRow).IsSuccess());
    Fail(QString::fromUtf8(GetParam().route), QString::fromUtf8(GetParam().kind), Params(GetParam().params));

    const DingtalkOutcome outcome = Restore().DownloadEntry(QStringLiteral("a.jpg"), target);

    EXPECT_EQ(outcome.kind, GetParam().outcome);
    EXPECT_TRUE(outcome.detail.startsWith(QStringLiteral("：下载失败！详细信息："))) << outcome.detail.toStdString();
    EXPECT_TRUE(outcome.detail.contains(QString::fromUtf8(GetParam().detailPart))) << outcome.detail.toStdString();
    EXPECT_EQ(ReadFileBytes(target), QByteArray("old"));
    // Exactly one name: the old file survives and no temporary file stays beside it.
    EXPECT_EQ(RestoreFiles(), QStringList{QStringLiteral("a.jpg")});
}

// The seeded file has 2097152 bytes. Truncated breaks off after 1000000 and counts as a network
// failure, while ShortWithStatus200 ends normally with 5 bytes and is refused for its size. The
// two info cases fail in the request that precedes the file's own.
INSTANTIATE_TEST_SUITE_P(
    Answers, DingtalkDownloadFailureTest,
    ::testing::Values(DownloadFailureCase{"Truncated", "oss_download", "truncate", R"({"keep":1000000,"times":2})",
                                          "Error sending data", OutcomeKind::Network},
                      DownloadFailureCase{"ObjectStorageXml", "oss_download", "oss_error",
                                          R"({"code":"AccessDenied","status":403})", "<Code>AccessDenied</Code>"},
                      DownloadFailureCase{"ShortWithStatus200", "oss_download", "status",
                                          R"({"status":200,"body":"short"})", "文件大小不符"},
                      DownloadFailureCase{"InfoErrorWith200", "dingtalk_download_info", "error_200", "{}",
                                          "paramError"},
                      DownloadFailureCase{"InfoNotJson", "dingtalk_download_info", "html", "{}", "<html>"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListingFailureCase {
    const char* name;
    const char* kind;
    const char* params;
    const char* detailPart;
    OutcomeKind outcome = OutcomeKind::Refused;
};

class DingtalkListingFailureTest : public DingtalkRestoreTest,
                                   public ::testing::WithParamInterface<ListingFailureCase> {};

TEST_P(DingtalkListingFailureTest, FailedListingFailsEveryEntryWithoutAHang) {
    // More than one page of files, and no wanted name among them, so nothing lets the listing end
    // early.
    for (int i = 0; i < 60; ++i) SeedFile(QStringLiteral("other%1.jpg").arg(i), PatternBytes(3, i));
    Fail(QStringLiteral("dingtalk_list"), QString::fromUtf8(GetParam().kind), Params(GetParam().params));

    const DingtalkOutcome listing = Restore().ListFolder(kRow);

    EXPECT_EQ(listing.kind, GetParam().outcome);
    EXPECT_TRUE(listing.detail.contains(QString::fromUtf8(GetParam().detailPart))) << listing.detail.toStdString();
    // The entry repeats the listing's own message instead of reporting one of its own.
    EXPECT_EQ(Restore().DownloadEntry(QStringLiteral("a.jpg"), RestoreFolder() + QStringLiteral("a.jpg")).detail,
              listing.detail);
    // One record for two failing calls: the entry's failure is not logged a second time.
    EXPECT_EQ(ErrorCodes(), QStringList{LocationCode::kDingtalkDownload});
    // Bounds the requests of both calls together; NeverEnds would run past it if pages were
    // followed for as long as they are offered.
    EXPECT_LE(Count(QStringLiteral("dingtalk_list")), 3);
}

INSTANTIATE_TEST_SUITE_P(Answers, DingtalkListingFailureTest,
                         ::testing::Values(ListingFailureCase{"NeverEnds", "endless", R"({"times":-1})",
                                                              "列表没有结束"},
                                           ListingFailureCase{"ErrorWith200", "error_200", "{}", "paramError"},
                                           ListingFailureCase{"Dropped", "drop", R"({"times":2})", "Error sending data",
                                                              OutcomeKind::Network}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DingtalkRestoreTest, StopDuringADownloadIsTypedAndLeavesNoFile) {
    SeedFile(QStringLiteral("a.jpg"), PatternBytes(3 * 1048576));
    ASSERT_TRUE(Restore().ListFolder(kRow).IsSuccess());
    // Set after the listing, so only the download can trip it. Waiting for a positive count puts
    // the stop inside the transfer, when data has already arrived.
    progress_.onBytes = [this](qint64 bytes) {
        if (bytes > 0) stop_ = true;
    };

    EXPECT_EQ(Restore().DownloadEntry(QStringLiteral("a.jpg"), RestoreFolder() + QStringLiteral("a.jpg")).kind,
              OutcomeKind::Stopped);

    EXPECT_TRUE(RestoreFiles().isEmpty());
    EXPECT_TRUE(errors_.isEmpty()) << ErrorTexts().toStdString();
}
