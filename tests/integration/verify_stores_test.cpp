// Verification of backed-up rows through each store's real peer: the FTP server, the netdisk
// fake and the drive fake, the rows in PostgreSQL, the files in a backup folder.
#include <QFile>
#include <QRegularExpression>

#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/VerifyFixture.h"
#include "verify/VerifySummary.h"

namespace {

// Puts the FTP server, the netdisk and the drive through the same two tests, one with damaged
// copies and one with intact ones. AddDamagedRows enables the store under test, adds the rows with
// their copies and only then does the damage, since there must be a copy to delete, cut or alter.
// Verify is then run over that state, and the report, the tally, the exit code and the error log
// are compared with what the damage should give. StateOf reads a row's state back from the report,
// and the function here supplies the store's name for the test names.
std::string Name(const ::testing::TestParamInfo<StoreKind>& info) {
    switch (info.param) {
        case StoreKind::Baidu:
            return "Baidu";
        case StoreKind::Ftp:
            return "Ftp";
        case StoreKind::Dingtalk:
            return "Dingtalk";
    }
    // GoogleTest needs a different name for each parameter, so two kinds without a case above
    // would clash here.
    return "Unknown";
}

// The state column of the report's line for the row ("" when the row has no line).
QString StateOf(const QStringList& lines, int rowId) {
    for (const QString& line : lines) {
        // A plain split works as long as no field before the state holds a comma. In
        // "1,账套,2,deleted.jpg,自定义deleted.jpg,缺失," field 2 is the row id and field 5 the state.
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() >= 6 && fields[2] == QString::number(rowId)) return fields[5];
    }
    return {};
}

class VerifyStoresTest : public VerifyTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    // Rows 1 to 6 backed up, 7 still pending; then the damage each row is named after.
    void AddDamagedRows() {
        EnableStore(GetParam());
        AddAccountSet(
            {{1, QStringLiteral("fine.jpg"), PatternBytes(300, 1), {QStringLiteral("l_"), QStringLiteral("s_")}},
             {2, QStringLiteral("deleted.jpg"), PatternBytes(200, 2)},
             {3, QStringLiteral("cut.jpg"), PatternBytes(200, 3)},
             {4, QStringLiteral("changed.jpg"), PatternBytes(200, 4)},
             {5, QStringLiteral("local gone.jpg"), PatternBytes(200, 5)},
             {6, QStringLiteral("variant.jpg"), PatternBytes(200, 6), {QStringLiteral("m_")}},
             {7, QStringLiteral("pending.jpg"), PatternBytes(200, 7), {}, 0}});
        DeleteCopy(GetParam(), QStringLiteral("deleted.jpg"));
        CutCopy(GetParam(), QStringLiteral("cut.jpg"), 120);
        AlterCopy(GetParam(), QStringLiteral("changed.jpg"), PatternBytes(200, 99));
        DeleteLocal(QStringLiteral("local gone.jpg"));
        DeleteCopy(GetParam(), QStringLiteral("m_variant.jpg"));
    }
};

TEST_P(VerifyStoresTest, EachDamageIsFoundAndReported) {
    AddDamagedRows();
    struct Case {
        int contentPercent;
        QList<std::pair<int, QString>> states;  // row -> state in the report, "" for no line
    };
    const QList<Case> cases{
        {100,
         {{1, {}},
          {2, QStringLiteral("缺失")},
          {3, QStringLiteral("大小不符")},
          {4, QStringLiteral("内容不符")},
          {5, QStringLiteral("无法校验")},
          {6, QStringLiteral("缺失")},
          {7, {}}}},
        // Without a comparison of the bytes a copy of the right size passes.
        {0,
         {{1, {}},
          {2, QStringLiteral("缺失")},
          {3, QStringLiteral("大小不符")},
          {4, {}},
          {5, QStringLiteral("无法校验")},
          {6, QStringLiteral("缺失")},
          {7, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentPercent);
        const VerifyOutcome outcome = Verify(c.contentPercent);
        ASSERT_EQ(outcome.end, VerifyOutcome::End::Finished) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.tally.rows, 6);
        ASSERT_TRUE(QFile::exists(outcome.reportPath)) << outcome.reportPath.toStdString();
        EXPECT_TRUE(ReadFileBytes(outcome.reportPath).startsWith("\xEF\xBB\xBF"));
        const QStringList lines = ReportLines(outcome.reportPath);
        for (const auto& [row, state] : c.states) EXPECT_EQ(StateOf(lines, row), state) << "row " << row;
        EXPECT_EQ(VerifySummary::ExitCode(outcome), 1);
        QList<qint32> problems;
        for (const ProblemRow& row : outcome.tally.problems) problems.append(row.rowId);
        EXPECT_EQ(problems, c.contentPercent == 100 ? QList<qint32>({2, 3, 4, 6}) : QList<qint32>({2, 3, 6}));
    }
    const QStringList lines = ReportLines(Verify(100).reportPath);
    const QString deletedLine = lines.filter(QStringLiteral(",deleted.jpg,")).value(0);
    EXPECT_TRUE(deletedLine.startsWith(QStringLiteral("1,账套,2,deleted.jpg,自定义deleted.jpg,缺失,")))
        << deletedLine.toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral(",variant.jpg,")).value(0).contains(QStringLiteral("m_variant.jpg缺失")));
    EXPECT_TRUE(
        lines.filter(QStringLiteral(",cut.jpg,")).value(0).contains(QStringLiteral("本地200字节，存储上120字节")));
    // One error record per row that is not fine, in every run.
    const QString errors = ReadErrorLogText(ProgramFolder());
    EXPECT_EQ(errors.count(QStringLiteral("[Vfy_10000]")), 5 + 4 + 5) << errors.toStdString();
    EXPECT_EQ(errors.count(QStringLiteral("图文2（deleted.jpg）：")), 3) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("fine.jpg"))) << errors.toStdString();
}

TEST_P(VerifyStoresTest, CopiesThatAreAllThereExitZeroWithAnEmptyReport) {
    EnableStore(GetParam());
    QList<BackedUpPicture> pictures;
    for (int id = 1; id <= 30; ++id)
        pictures.append(
            {id, QStringLiteral("图%1.png").arg(id), PatternBytes(50 + id, quint32(id)), {QStringLiteral("l_")}});
    AddAccountSet(pictures);
    const VerifyOutcome outcome = Verify(100);
    ASSERT_EQ(outcome.end, VerifyOutcome::End::Finished) << outcome.failure.toStdString();
    EXPECT_TRUE(outcome.AllFine()) << VerifySummary::Text(outcome).toStdString();
    EXPECT_EQ(VerifySummary::ExitCode(outcome), 0);
    EXPECT_EQ(outcome.tally.stores.value(0).Count(CopyState::Ok), 30);
    EXPECT_TRUE(ReportLines(outcome.reportPath).isEmpty());
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).isEmpty()) << ReadErrorLogText(ProgramFolder()).toStdString();
    EXPECT_FALSE(QFile::exists(VerifyRun::CheckpointPath(ProgramFolder())));
}

// An empty variant is kept as each store's upload keeps it: the netdisk takes no empty file,
// the FTP server and the drive hold it empty. Either way the row is fine, and nothing is
// sent again at every verification.
TEST_P(VerifyStoresTest, EmptyVariantIsExpectedAsTheStoreKeepsIt) {
    EnableStore(GetParam());
    // As the upload left it: on the netdisk no copy and no id in the row, elsewhere an empty copy.
    const bool netdisk = GetParam() == StoreKind::Baidu;
    AddAccountSet({{1, QStringLiteral("e.jpg"), PatternBytes(300, 1),
                    netdisk ? QStringList() : QStringList{QStringLiteral("s_")}}});
    ASSERT_TRUE(WriteFileBytes(BakFolder() + QStringLiteral("s_e.jpg"), {}));
    if (!netdisk) AlterCopy(GetParam(), QStringLiteral("s_e.jpg"), {});
    const VerifyOutcome outcome = Verify(100);
    ASSERT_EQ(outcome.end, VerifyOutcome::End::Finished) << outcome.failure.toStdString();
    EXPECT_TRUE(outcome.AllFine()) << VerifySummary::Text(outcome).toStdString();
    EXPECT_EQ(outcome.tally.stores.value(0).Count(CopyState::Ok), 1);
    EXPECT_TRUE(outcome.tally.problems.isEmpty());
}

// Each test runs once per store, under names such as
// Stores/VerifyStoresTest.EachDamageIsFoundAndReported/Ftp.
INSTANTIATE_TEST_SUITE_P(Stores, VerifyStoresTest,
                         ::testing::Values(StoreKind::Ftp, StoreKind::Baidu, StoreKind::Dingtalk), Name);

}  // namespace
