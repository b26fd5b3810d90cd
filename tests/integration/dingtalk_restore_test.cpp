// Restoring from the DingTalk storage folder: one listing per row, downloads with the
// signed headers into a temporary name, renamed only when complete.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "logs/LocationCodes.h"
#include "support/ByteFiles.h"
#include "support/DingtalkStoreFixture.h"
#include "support/QtPrinters.h"

namespace {

QJsonObject Params(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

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
        return Ding().Seed(Settings().D_spaceid, Settings().D_folderid, name, bytes);
    }
    QStringList RestoreFiles() const { return QDir(RestoreFolder()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(DingtalkRestoreTest, EntriesFoundOverTwoPagesComeBackAndTheOthersAreNotOnTheStore) {
    for (int i = 0; i < 60; ++i) SeedFile(QStringLiteral("other%1.jpg").arg(i), PatternBytes(3, i));
    const QByteArray big = PatternBytes(3 * 1048576 + 7);
    SeedFile(QStringLiteral("a.jpg"), big);
    SeedFile(QStringLiteral("l_a.jpg"), PatternBytes(100, 9));
    // The same name elsewhere, and a folder of the name, are not entries of the storage folder.
    const auto [otherId, otherUuid] = Ding().AddFolder(Settings().D_spaceid, QStringLiteral("elsewhere"));
    Ding().Seed(Settings().D_spaceid, otherId, QStringLiteral("s_a.jpg"), PatternBytes(5));

    ASSERT_TRUE(Restore().ListFolder(kRow).IsSuccess()) << ErrorTexts().toStdString();
    QList<OutcomeKind> results;
    for (const QString& name : kRow) results << Restore().DownloadEntry(name, RestoreFolder() + name).kind;

    EXPECT_EQ(results, (QList<OutcomeKind>{OutcomeKind::Done, OutcomeKind::Done, OutcomeKind::NotOnStore,
                                           OutcomeKind::NotOnStore}));
    EXPECT_EQ(Count(QStringLiteral("dingtalk_list")), 2);
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), big);
    EXPECT_TRUE(progress_.events.contains(QStringLiteral("size %1").arg(big.size())))
        << progress_.events.join(u',').toStdString();
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("l_a.jpg")), PatternBytes(100, 9));
    EXPECT_EQ(RestoreFiles(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")}));
    EXPECT_TRUE(errors_.isEmpty()) << ErrorTexts().toStdString();
}

TEST_F(DingtalkRestoreTest, ListingEndsOnceEveryWantedNameWasSeen) {
    for (const QString& name : kRow) SeedFile(name, PatternBytes(4));
    for (int i = 0; i < 60; ++i) SeedFile(QStringLiteral("other%1.jpg").arg(i), PatternBytes(3, i));
    EXPECT_TRUE(Restore().ListFolder(kRow).IsSuccess());
    EXPECT_EQ(Count(QStringLiteral("dingtalk_list")), 1);
}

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
    ASSERT_TRUE(Restore().ListFolder(kRow).IsSuccess());
    Fail(QString::fromUtf8(GetParam().route), QString::fromUtf8(GetParam().kind), Params(GetParam().params));

    const DingtalkOutcome outcome = Restore().DownloadEntry(QStringLiteral("a.jpg"), target);

    EXPECT_EQ(outcome.kind, GetParam().outcome);
    EXPECT_TRUE(outcome.detail.startsWith(QStringLiteral("：下载失败！详细信息："))) << outcome.detail.toStdString();
    EXPECT_TRUE(outcome.detail.contains(QString::fromUtf8(GetParam().detailPart))) << outcome.detail.toStdString();
    EXPECT_EQ(ReadFileBytes(target), QByteArray("old"));
    EXPECT_EQ(RestoreFiles(), QStringList{QStringLiteral("a.jpg")});
}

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
    for (int i = 0; i < 60; ++i) SeedFile(QStringLiteral("other%1.jpg").arg(i), PatternBytes(3, i));
    Fail(QStringLiteral("dingtalk_list"), QString::fromUtf8(GetParam().kind), Params(GetParam().params));

    const DingtalkOutcome listing = Restore().ListFolder(kRow);

    EXPECT_EQ(listing.kind, GetParam().outcome);
    EXPECT_TRUE(listing.detail.contains(QString::fromUtf8(GetParam().detailPart))) << listing.detail.toStdString();
    EXPECT_EQ(Restore().DownloadEntry(QStringLiteral("a.jpg"), RestoreFolder() + QStringLiteral("a.jpg")).detail,
              listing.detail);
    EXPECT_EQ(ErrorCodes(), QStringList{LocationCode::kDingtalkDownload});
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
    progress_.onBytes = [this](qint64 bytes) {
        if (bytes > 0) stop_ = true;
    };

    EXPECT_EQ(Restore().DownloadEntry(QStringLiteral("a.jpg"), RestoreFolder() + QStringLiteral("a.jpg")).kind,
              OutcomeKind::Stopped);

    EXPECT_TRUE(RestoreFiles().isEmpty());
    EXPECT_TRUE(errors_.isEmpty()) << ErrorTexts().toStdString();
}
