// What the service tells the system's log and its status file of the transfer service's
// events, and that every event still reaches the notices behind it.
#include "app/ServiceHealth.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

namespace {

class CountingObserver final : public ServiceObserver {
public:
    void RowGivenUp(const GivenUpRow&) override { ++calls; }
    void StoreRan(const QString&, bool, const QString&) override { ++calls; }
    void WorkerPass() override { ++calls; }
    void FolderAway(const QString&, const QString&, bool) override { ++calls; }
    void DatabaseAway(const QString&, const QString&, bool) override { ++calls; }
    int calls = 0;
};

class ServiceHealthTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("YINGCE_SYSTEM_LOG", LogPath().toUtf8()); }
    void TearDown() override { qunsetenv("YINGCE_SYSTEM_LOG"); }

    QString LogPath() const { return dir_.filePath(QStringLiteral("system.log")); }
    QStringList Told() const {
        QFile file(LogPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList Problems() const {
        ServiceStatusDocument document;
        health_.FillIn(document);
        return document.problems;
    }

    QTemporaryDir dir_;
    CountingObserver next_;
    QDateTime now_ = QDateTime(QDate(2027, 1, 3), QTime(9, 0));
    ServiceHealth health_{next_, [this] { return now_; }};
};

// A store that keeps failing is told once with its reason and again when it works; the status
// names it while it fails and keeps its last success and failure.
TEST_F(ServiceHealthTest, AFailingStoreIsToldOnceAndItsRecoveryToo) {
    health_.StoreRan(QStringLiteral("钉盘"), true, {});
    health_.StoreRan(QStringLiteral("钉盘"), true, QStringLiteral("授权失败：token无效"));
    health_.StoreRan(QStringLiteral("钉盘"), true, QStringLiteral("授权失败：token无效"));
    EXPECT_EQ(Problems(), QStringList{QStringLiteral("钉盘失败：授权失败：token无效")});
    now_ = now_.addSecs(60);
    health_.StoreRan(QStringLiteral("钉盘"), true, {});
    EXPECT_EQ(Told(), (QStringList{QStringLiteral("warning 钉盘上传失败：授权失败：token无效"),
                                   QStringLiteral("info 钉盘已恢复上传")}));
    EXPECT_TRUE(Problems().isEmpty());
    ServiceStatusDocument document;
    health_.FillIn(document);
    ASSERT_EQ(document.stores.size(), 1);
    EXPECT_EQ(document.stores.first().lastSuccess, now_);
    EXPECT_EQ(document.stores.first().lastFailure, now_.addSecs(-60));
    EXPECT_EQ(next_.calls, 4);
}

TEST_F(ServiceHealthTest, RowsGivenUpFoldersAwayAndTheDatabaseAreTold) {
    health_.RowGivenUp(
        {QStringLiteral("总账"), QStringLiteral("合同"), QStringLiteral("a.jpg"), QStringLiteral("已失败4次"), true});
    health_.FolderAway(QStringLiteral("备份文件夹"), QStringLiteral("/mnt/图片/"), true);
    health_.DatabaseUnreachable(QStringLiteral("连接数据库失败：timeout"));
    health_.DatabaseUnreachable(QStringLiteral("连接数据库失败：timeout"));  // a retry: nothing new
    EXPECT_EQ(Problems(), (QStringList{QStringLiteral("数据库无法连接：连接数据库失败：timeout"),
                                       QStringLiteral("今天已有1条图文放弃重试"),
                                       QStringLiteral("备份文件夹无法访问：/mnt/图片/")}));
    health_.FolderAway(QStringLiteral("备份文件夹"), QStringLiteral("/mnt/图片/"), false);
    health_.DatabaseReached();
    EXPECT_EQ(Problems(), QStringList{QStringLiteral("今天已有1条图文放弃重试")});  // until the day ends
    EXPECT_EQ(Told(), (QStringList{QStringLiteral("warning 图文已放弃重试：账套总账，合同，a.jpg：已失败4次"),
                                   QStringLiteral("warning 备份文件夹无法访问：/mnt/图片/"),
                                   QStringLiteral("error 无法登录数据库（每60秒重试）：连接数据库失败：timeout"),
                                   QStringLiteral("info 备份文件夹已恢复访问：/mnt/图片/"),
                                   QStringLiteral("info 已登录数据库")}));
    EXPECT_EQ(next_.calls, 3);
}

// An account set's database the pick cannot read degrades the service until it reads again, and
// the notices hear of it too.
TEST_F(ServiceHealthTest, AnAccountSetsDatabaseAwayIsAProblemUntilItIsReadAgain) {
    health_.DatabaseAway(QStringLiteral("总账"), QStringLiteral("timeout"), true);
    EXPECT_EQ(Problems(), QStringList{QStringLiteral("账套总账的数据库无法读取：timeout")});
    health_.DatabaseAway(QStringLiteral("总账"), QString(), false);
    EXPECT_TRUE(Problems().isEmpty());
    EXPECT_EQ(Told(), (QStringList{QStringLiteral("warning 账套总账的数据库无法读取：timeout"),
                                   QStringLiteral("info 账套总账的数据库已恢复")}));
    EXPECT_EQ(next_.calls, 2);
}

// A store is a problem of the status once it has failed for the outage time without a success
// between, not at its first failed run; rows given up are counted since the start and today, and
// one given up today is a problem until the day ends.
TEST_F(ServiceHealthTest, AStoreIsAProblemPastTheOutageTimeAndRowsGivenUpTodayAlways) {
    const auto problemsAt = [this](int outageMinutes) {
        ServiceStatusDocument document;
        health_.FillIn(document, outageMinutes);
        return document.problems;
    };
    health_.StoreRan(QStringLiteral("钉盘"), true, QStringLiteral("502"));
    EXPECT_TRUE(problemsAt(30).isEmpty());
    now_ = now_.addSecs(29 * 60);
    EXPECT_TRUE(problemsAt(30).isEmpty());
    now_ = now_.addSecs(60);
    EXPECT_EQ(problemsAt(30), QStringList{QStringLiteral("钉盘失败：502")});
    health_.StoreRan(QStringLiteral("钉盘"), true, {});
    EXPECT_TRUE(problemsAt(30).isEmpty());

    health_.RowGivenUp(
        {QStringLiteral("总账"), QStringLiteral("合同"), QStringLiteral("a.jpg"), QStringLiteral("x"), true});
    health_.RowGivenUp(
        {QStringLiteral("总账"), QStringLiteral("合同"), QStringLiteral("b.jpg"), QStringLiteral("x"), true});
    ServiceStatusDocument today;
    health_.FillIn(today, 30);
    EXPECT_EQ(today.givenUpSinceStart, 2);
    EXPECT_EQ(today.givenUpToday, 2);
    EXPECT_EQ(today.problems, QStringList{QStringLiteral("今天已有2条图文放弃重试")});
    now_ = now_.addDays(1);
    ServiceStatusDocument tomorrow;
    health_.FillIn(tomorrow, 30);
    EXPECT_EQ(tomorrow.givenUpSinceStart, 2);
    EXPECT_EQ(tomorrow.givenUpToday, 0);
    EXPECT_TRUE(tomorrow.problems.isEmpty());
}

}  // namespace
