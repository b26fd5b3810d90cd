// The verification's report and checkpoint against names planted in the reports folder by
// someone who may write there: a link under the report's names is never written through, and
// a checkpoint whose report lies elsewhere, or is a link, is not gone on from and nothing it
// names is touched.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <iterator>

#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/VerifyFixture.h"
#include "verify/VerifyCheckpoint.h"

namespace {

const QByteArray kVictimBytes = "the victim's own file\n";

class VerifyReportLinksTest : public VerifyTest {
protected:
    void SetUp() override {
        VerifyTest::SetUp();
        EnableStore(StoreKind::Ftp);
        QList<BackedUpPicture> pictures;
        for (int id = 1; id <= 3; ++id)
            pictures.append({id, QStringLiteral("p%1.jpg").arg(id), PatternBytes(64, quint32(id))});
        AddAccountSet(pictures);
        DeleteCopy(StoreKind::Ftp, QStringLiteral("p2.jpg"));
        QDir().mkpath(Reports());
        QDir().mkpath(Outside());
        WriteFileBytes(Victim(), kVictimBytes);
    }
    QString Reports() const { return VerifyRun::ReportsFolder(ProgramFolder()); }
    QString Outside() const { return ProgramFolder() + QStringLiteral("/home"); }
    QString Victim() const { return Outside() + QStringLiteral("/.profile"); }

    // A checkpoint of this very scope that names `reportPath`, as a stopped run leaves it.
    void PlantCheckpoint(const QString& reportPath) const {
        VerifyCheckpoint checkpoint;
        checkpoint.scope = Request().ScopeKey();
        checkpoint.reportPath = reportPath;
        checkpoint.reportBytes = 3;
        checkpoint.lastRowId = 1;
        checkpoint.Save(VerifyRun::CheckpointPath(ProgramFolder()));
    }
};

TEST_F(VerifyReportLinksTest, LinksUnderTheReportsNamesAreReplacedNeverWrittenThrough) {
    VerifyRequest request = Request();
    request.reportPath = Reports() + QStringLiteral("/chosen.csv");
    ASSERT_TRUE(QFile::link(Victim(), request.reportPath + QStringLiteral(".part")));
    ASSERT_TRUE(QFile::link(Victim(), request.reportPath));

    VerifyRun run(World(), request);
    const VerifyOutcome outcome = run.Run();

    ASSERT_EQ(outcome.end, VerifyOutcome::End::Finished) << outcome.failure.toStdString();
    EXPECT_FALSE(QFileInfo(request.reportPath).isSymLink());
    EXPECT_EQ(ReportLines(request.reportPath).size(), 1);
    EXPECT_FALSE(QFileInfo(request.reportPath + QStringLiteral(".part")).exists());
    EXPECT_EQ(ReadFileBytes(Victim()), kVictimBytes);
}

// The checkpoint is a file of the reports folder: what it names is held against that folder.
TEST_F(VerifyReportLinksTest, ACheckpointNamingAReportElsewhereOrALinkStartsAfresh) {
    struct Case {
        const char* what;
        QString reportPath;
        bool linkPart;  // the partial report is a link to the victim
    };
    const Case cases[] = {
        {"a report outside the reports folder", Outside() + QStringLiteral("/.profile.csv"), false},
        {"a report reached through a folder above", Reports() + QStringLiteral("/../home/.profile.csv"), false},
        {"a partial report that is a link", Reports() + QStringLiteral("/备份校验_1.csv"), true},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const QString part = c.reportPath + QStringLiteral(".part");
        QFile::remove(part);
        if (c.linkPart)
            ASSERT_TRUE(QFile::link(Victim(), part));
        else
            ASSERT_TRUE(WriteFileBytes(part, kVictimBytes));
        PlantCheckpoint(c.reportPath);
        EXPECT_FALSE(VerifyRun::Resumable(ProgramFolder(), Request()));

        VerifyRun run(World(), Request());
        const VerifyOutcome outcome = run.Run();

        ASSERT_EQ(outcome.end, VerifyOutcome::End::Finished) << outcome.failure.toStdString();
        EXPECT_FALSE(outcome.resumed);
        EXPECT_EQ(outcome.tally.rows, 3);
        EXPECT_EQ(QFileInfo(outcome.reportPath).absolutePath(), Reports());
        EXPECT_EQ(ReadFileBytes(part), kVictimBytes) << "neither cut, removed nor renamed";
        EXPECT_EQ(ReadFileBytes(Victim()), kVictimBytes);
        EXPECT_EQ(ReadErrorLogText(ProgramFolder()).count(QStringLiteral("不在报告文件夹")), i + 1);
    }
}

// The report a run names itself may lie anywhere: a checkpoint of it is gone on from when the
// run names it again, and only then.
TEST_F(VerifyReportLinksTest, AReportTheRunNamesItselfMayLieElsewhere) {
    VerifyRequest named = Request();
    named.reportPath = Outside() + QStringLiteral("/chosen.csv");
    EXPECT_TRUE(VerifyRun::OwnReport(ProgramFolder(), named, named.reportPath));
    EXPECT_FALSE(VerifyRun::OwnReport(ProgramFolder(), Request(), named.reportPath));
}

}  // namespace
