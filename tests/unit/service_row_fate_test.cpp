// The one decision of a row's fate from the stores' typed results: what the list shows and
// whether the attempt counts, for every store and kind of failure, alone and beside a
// second store.
#include <gtest/gtest.h>

#include "service/RowFate.h"
#include "service/StoreConfig.h"
#include "support/QtPrinters.h"
#include "transfer/StatusTexts.h"

namespace {

ServiceSettings Flags(int baidu, int ftp, int dingtalk) {
    ServiceSettings s;
    s.baidu.B_N_flag = baidu;
    s.ftp.F_flag = ftp;
    s.dingtalk.D_flag = dingtalk;
    return s;
}

void Enable(ServiceSettings& s, StoreKind kind) {
    (kind == StoreKind::Baidu ? s.baidu.B_N_flag : kind == StoreKind::Ftp ? s.ftp.F_flag : s.dingtalk.D_flag) = 1;
}

StoreResult Done(const QString& elapsed = {}) {
    StoreResult result;
    result.entries = {EntryResult::Done()};
    result.elapsedText = elapsed;
    return result;
}

StoreResult EntryFailure(OutcomeKind kind, const QString& text) {
    StoreResult result;
    result.entries = {EntryResult::Done(), EntryResult::Failure(kind, text)};
    return result;
}

StoreResult RunFailure(OutcomeKind kind, const QString& text) {
    StoreResult result;
    result.runFailure = EntryResult::Failure(kind, text);
    return result;
}

// The last `count` of `entries` entries are not on the store; the first entry is the
// picture itself.
StoreResult Missing(int count, int entries = 4) {
    StoreResult result;
    for (int i = 0; i < entries; ++i)
        result.entries.append(i < entries - count ? EntryResult::Done() : EntryResult::NotOnStore());
    return result;
}

QString Bracketed(StoreKind kind) { return u'[' + StoreConfig::Name(kind) + u']'; }

TEST(RowFate, SuccessNamesEveryEnabledStoreWithItsElapsedText) {
    StoreResults results;
    results[0] = Done(QStringLiteral("耗时：3秒"));
    results[1] = Done(QStringLiteral("耗时：850毫秒"));
    const RowFate fate = DecideRowFate(Flags(1, 1, 1), results, 1, false);
    EXPECT_EQ(fate.outcome, Outcome::Success);
    EXPECT_EQ(fate.entryKind, EntryKind::Success);
    EXPECT_FALSE(fate.retryAtTick);
    // An enabled store that was not called (not ready) is named without a time.
    EXPECT_EQ(fate.message, QStringLiteral("[百度网盘/耗时：3秒][ftp服务器/耗时：850毫秒][钉盘]"));
    EXPECT_EQ(DecideRowFate(Flags(0, 1, 0), results, 1, false).message, QStringLiteral("[ftp服务器/耗时：850毫秒]"));
}

TEST(RowFate, MissingEverywhereOnlyWhenEveryStoreThatRanLacksEveryEntry) {
    ServiceSettings restore = Flags(1, 1, 1);
    restore.M_flag0 = 0;
    restore.M_flag1 = 1;
    StoreResults both;
    both[0] = Missing(4);
    both[1] = Missing(4);
    const RowFate missing = DecideRowFate(restore, both, 4, false);
    EXPECT_EQ(missing.outcome, Outcome::GivenUp);
    EXPECT_EQ(missing.message, QStringLiteral("[百度网盘/图文不存在]"));
    EXPECT_FALSE(missing.retryAtTick);

    StoreResults halves = both;
    halves[1] = Missing(2);
    EXPECT_EQ(DecideRowFate(restore, halves, 4, false).outcome, Outcome::Success);
    // A store that failed as a whole has not said that anything is missing.
    StoreResults lostLine = both;
    lostLine[1] = RunFailure(OutcomeKind::Network, QStringLiteral("序号1：Socket Error # 10054"));
    EXPECT_EQ(DecideRowFate(restore, lostLine, 4, false).outcome, Outcome::None);
    // Without M_flag1 the files one store lacks are simply not restored, but variants alone
    // never make a restore done: without the picture itself the row fails for good.
    restore.M_flag1 = 0;
    EXPECT_EQ(DecideRowFate(restore, halves, 4, false).outcome, Outcome::Success);
    EXPECT_EQ(DecideRowFate(restore, both, 4, false).outcome, Outcome::GivenUp);
    EXPECT_EQ(DispatchMessages::MissingEverywhere(Flags(0, 0, 1)), QStringLiteral("[钉盘/图文不存在]"));
}

struct Second {
    const char* name;
    std::optional<StoreResult> result;
};

// Every store alike: a stop, a lost line and a refused token never count, a refusal does,
// and an uncounted failure of one store keeps a refusal of another from counting.
TEST(RowFate, TableOverStoreKindAndSecondStore) {
    const QString text = QStringLiteral("序号2：上传失败！");
    const Second seconds[] = {
        {"alone", std::nullopt},
        {"beside a store that succeeded", Done()},
        {"beside a store that refused", RunFailure(OutcomeKind::Refused, QStringLiteral("序号1：550 Virus found."))},
    };
    for (const StoreKind store : StoreConfig::kAllStores) {
        const StoreKind other = store == StoreKind::Ftp ? StoreKind::Dingtalk : StoreKind::Ftp;
        for (const OutcomeKind kind :
             {OutcomeKind::Stopped, OutcomeKind::Network, OutcomeKind::Authorization, OutcomeKind::Refused}) {
            for (const Second& second : seconds) {
                SCOPED_TRACE(StoreConfig::Name(store).toStdString() + " " + OutcomeKindName(kind).toStdString() + " " +
                             second.name);
                ServiceSettings settings = Flags(0, 0, 0);
                Enable(settings, store);
                StoreResults results;
                results[StoreConfig::Index(store)] = EntryFailure(kind, text);
                if (second.result) {
                    Enable(settings, other);
                    results[StoreConfig::Index(other)] = second.result;
                }
                const bool otherFailed = second.result && second.result->Failed();
                QString stores = Bracketed(store);
                if (otherFailed)
                    stores = StoreConfig::Index(store) < StoreConfig::Index(other) ? stores + Bracketed(other)
                                                                                   : Bracketed(other) + stores;
                const QString baidu = store == StoreKind::Baidu ? text : QString();
                const QString expected =
                    kind == OutcomeKind::Network
                        ? QStringLiteral("网络异常(60秒后自动重试)") + stores
                        : QStringLiteral("其它异常(60秒后自动重试)") + stores + u'(' + baidu + u')';

                const RowFate fate = DecideRowFate(settings, results, 2, false);
                EXPECT_EQ(fate.message, expected);
                EXPECT_EQ(fate.entryKind, EntryKind::Failure);
                EXPECT_TRUE(fate.retryAtTick);
                EXPECT_EQ(fate.outcome, kind == OutcomeKind::Refused ? Outcome::Failure : Outcome::None);
                // A stop asked for during the row keeps even a refusal from counting.
                EXPECT_EQ(DecideRowFate(settings, results, 2, true).outcome, Outcome::None);
            }
        }
    }
}

// The texts as the list has always shown them.
TEST(RowFate, ExamplesOfTheListTexts) {
    StoreResults ftpLost;
    ftpLost[1] =
        RunFailure(OutcomeKind::Network, QStringLiteral("序号1：Socket Error # 10054\r\nConnection reset by peer."));
    EXPECT_EQ(DecideRowFate(Flags(0, 1, 0), ftpLost, 1, false).message,
              QStringLiteral("网络异常(60秒后自动重试)[ftp服务器]"));

    StoreResults refusedTwice;
    refusedTwice[0] = EntryFailure(OutcomeKind::Refused, QStringLiteral("序号2：下载失败！"));
    refusedTwice[2] = EntryFailure(OutcomeKind::Refused, QStringLiteral("序号1：创建图文失败！"));
    EXPECT_EQ(DecideRowFate(Flags(1, 1, 1), refusedTwice, 2, false).message,
              QStringLiteral("其它异常(60秒后自动重试)[百度网盘][钉盘](序号2：下载失败！)"));

    StoreResults code;
    code[0] = RunFailure(OutcomeKind::Authorization, QStringLiteral("授权码为空，请重新输入！"));
    const RowFate noCode = DecideRowFate(Flags(1, 0, 0), code, 1, false);
    EXPECT_EQ(noCode.message, QStringLiteral("其它异常(60秒后自动重试)[百度网盘](授权码为空，请重新输入！)"));
    EXPECT_EQ(noCode.outcome, Outcome::None);
}

TEST(StoreResult, ARunFailureReplacesTheEntriesMessages) {
    StoreResult result = EntryFailure(OutcomeKind::Refused, QStringLiteral("序号2：上传失败！"));
    result.entries.append(EntryResult::Failure(OutcomeKind::Network, QStringLiteral("序号3：Error sending data")));
    result.entries.append(EntryResult::NotOnStore());
    EXPECT_EQ(result.Messages(), QStringLiteral("序号2：上传失败！序号3：Error sending data"));
    EXPECT_TRUE(result.HasFailure(OutcomeKind::Network));
    EXPECT_EQ(result.Missing(), 1);
    result.runFailure = EntryResult::Failure(OutcomeKind::Stopped, QStringLiteral("序号4：终止传输！"));
    EXPECT_EQ(result.Messages(), QStringLiteral("序号4：终止传输！"));
    EXPECT_FALSE(result.HasFailure(OutcomeKind::Network));
    EXPECT_TRUE(result.HasFailure(OutcomeKind::Stopped));
    result.AppendRemoteId(QStringLiteral("1"));
    result.AppendRemoteId(QStringLiteral("2"));
    EXPECT_EQ(result.newRemoteId, QStringLiteral("1,2"));
    EXPECT_FALSE(Done().Failed());
}

}  // namespace
