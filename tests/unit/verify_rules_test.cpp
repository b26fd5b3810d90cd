// The rules of a verification that need no peer: the verdict on one file, the content sample,
// the report's CSV, the machine listing of FTP, the netdisk ids of a row, the exit code.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "net/FtpMachineListing.h"
#include "stores/baidu/BaiduCopyChecker.h"
#include "support/QtPrinters.h"
#include "verify/RowJudge.h"
#include "verify/VerifyReport.h"
#include "verify/VerifySummary.h"

namespace {

// Size is judged before content: 60 bytes against 100 is SizeDiffers even when a comparison is
// asked for. With a size of -1 on the store's side, only comparing the bytes can give a verdict;
// without that the file is NotCheckable.
TEST(VerifyRules, VerdictOnOneFile) {
    const LocalFile here{QStringLiteral("a.jpg"), QStringLiteral("/bak/a.jpg"), true, 100};
    const LocalFile gone{QStringLiteral("a.jpg"), QStringLiteral("/bak/a.jpg"), false, -1};
    const RemoteFile same{true, 100, QStringLiteral("a.jpg")};
    const RemoteFile shorter{true, 60, QStringLiteral("a.jpg")};
    const RemoteFile unsized{true, -1, QStringLiteral("a.jpg")};
    const RemoteFile absent{};
    // This comparer answers Differs every time, so an expected Ok also shows that its answer was
    // not used when content is false.
    const auto differs = [](const LocalFile&, const RemoteFile&) {
        return ContentAnswer{ContentAnswer::Kind::Differs, {}};
    };
    struct Case {
        const char* what;
        LocalFile local;
        RemoteFile remote;
        bool rowFile;
        bool content;
        // Empty when the file gets no verdict at all, which is not the same as Ok.
        std::optional<CopyState> state;
    };
    // rowFile matters when neither side has the file: the row's own file is then Missing, while a
    // variant is left out. A variant that exists locally but not in the store is still Missing.
    const QList<Case> cases{
        {"present, same size", here, same, true, false, CopyState::Ok},
        {"absent from the store", here, absent, false, false, CopyState::Missing},
        {"cut short", here, shorter, true, true, CopyState::SizeDiffers},
        {"same size, other bytes", here, same, true, true, CopyState::ContentDiffers},
        {"same size, bytes not compared", here, same, true, false, CopyState::Ok},
        {"local file gone", gone, same, true, false, CopyState::NotCheckable},
        {"no size from the store", here, unsized, true, false, CopyState::NotCheckable},
        {"no size, bytes compared", here, unsized, true, true, CopyState::ContentDiffers},
        {"the row's file nowhere", gone, absent, true, false, CopyState::Missing},
        {"a variant nowhere never existed", gone, absent, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(RowJudge::JudgeFile(c.local, c.remote, c.rowFile, c.content, differs, why), c.state) << c.what;
    }
}

// A store that keeps no copy of such a file (the netdisk and an empty one) is not expected
// to have it; one it has anyway is judged as any copy.
TEST(VerifyRules, FileTheStoreDoesNotKeepIsNotExpected) {
    const LocalFile empty{QStringLiteral("s_a.jpg"), QStringLiteral("/bak/s_a.jpg"), true, 0};
    const auto same = [](const LocalFile&, const RemoteFile&) { return ContentAnswer{}; };
    QString why;
    // The last argument says whether the store is expected to keep such a file. With false, an
    // absent copy gives no verdict, even for the row's own file; with true, the same absent copy
    // is Missing. A copy of 80 bytes against the local 0 is SizeDiffers despite the false.
    EXPECT_EQ(RowJudge::JudgeFile(empty, {}, false, true, same, why, false), std::nullopt);
    EXPECT_EQ(RowJudge::JudgeFile(empty, {}, true, true, same, why, false), std::nullopt);
    EXPECT_EQ(RowJudge::JudgeFile(empty, {true, 80, {}}, false, true, same, why, false), CopyState::SizeDiffers);
    EXPECT_EQ(RowJudge::JudgeFile(empty, {}, false, true, same, why, true), CopyState::Missing);
}

// Missing outranks SizeDiffers although SizeDiffers is added after it, so the result follows the
// rank of the states and not the order of the calls.
TEST(VerifyRules, RowTakesTheWorstStateOfItsFiles) {
    RowFinding finding;
    finding.Add(QStringLiteral("a.jpg"), CopyState::Ok);
    finding.Add(QStringLiteral("l_a.jpg"), CopyState::NotCheckable, QStringLiteral("why"));
    finding.Add(QStringLiteral("s_a.jpg"), CopyState::Missing);
    finding.Add(QStringLiteral("m_a.jpg"), CopyState::SizeDiffers);
    EXPECT_EQ(finding.state, CopyState::Missing);
    // The detail goes by the order of adding, leaves out the file that is Ok and puts a given
    // reason in brackets after its state.
    EXPECT_EQ(finding.detail, QStringLiteral("l_a.jpg无法校验（why）；s_a.jpg缺失；m_a.jpg大小不符"));
    // The worst state hides the differing file; the re-queue needs to know of both.
    EXPECT_TRUE(finding.anyMissing);
    EXPECT_TRUE(finding.anyDiffers);
    RowFinding differing;
    // Differing bytes set anyDiffers just as a differing size does above, and leave anyMissing
    // alone.
    differing.Add(QStringLiteral("a.jpg"), CopyState::ContentDiffers);
    EXPECT_FALSE(differing.anyMissing);
    EXPECT_TRUE(differing.anyDiffers);
}

// The choice must hang on the id alone, so that asking again about a row gives the same answer. A
// share of 0 takes no row and 100 takes each one.
TEST(VerifyRules, ContentSampleTakesItsShareAndTheSameRowsEachTime) {
    int taken = 0;
    for (qint32 id = 1; id <= 10000; ++id) {
        if (InContentSample(id, 10)) ++taken;
        EXPECT_EQ(InContentSample(id, 10), InContentSample(id, 10));
        EXPECT_FALSE(InContentSample(id, 0));
        EXPECT_TRUE(InContentSample(id, 100));
    }
    // 10 percent of 10000 ids is 1000; anything from 850 to 1150 passes, as the share need not be
    // met exactly.
    EXPECT_NEAR(taken, 1000, 150);
}

// Names come from the business database: a field never starts a formula (a tab or carriage
// return before one is skipped by some spreadsheets) and never holds a control character.
TEST(VerifyRules, ReportFieldsAreQuotedAndNeverFormulas) {
    const QString mark(QChar::ReplacementCharacter);
    // The apostrophe goes in before the quoting, so -1,2 becomes "'-1,2" with the apostrophe
    // inside the quotes. A control character or U+2028 turns into the replacement character, which
    // is why the field with a line break needs no quotes. An = or - further inside a field is left
    // alone. The literal with \x01 is split because the b after it would be read as another hex
    // digit.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("图1.jpg"), QStringLiteral("图1.jpg")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("=HYPERLINK(1)"), QStringLiteral("'=HYPERLINK(1)")},
        {QStringLiteral("-1,2"), QStringLiteral("\"'-1,2\"")},
        {QStringLiteral("+1"), QStringLiteral("'+1")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("\t=1+1"), QStringLiteral("'") + mark + QStringLiteral("=1+1")},
        {QStringLiteral("\r=1+1"), QStringLiteral("'") + mark + QStringLiteral("=1+1")},
        {QStringLiteral("合同\n=1"), QStringLiteral("合同") + mark + QStringLiteral("=1")},
        {QStringLiteral("a\x01"
                        "b\x7f"),
         QStringLiteral("a") + mark + QStringLiteral("b") + mark},
        {QStringLiteral("a\u2028b"), QStringLiteral("a") + mark + QStringLiteral("b")},
        {QStringLiteral("a-b=c"), QStringLiteral("a-b=c")},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(VerifyReport::Field(text), field) << text.toStdString();
}

// The header and lines in UTF-8 after a byte-order mark; a report taken up again loses what
// came after the length it was cut back to.
TEST(VerifyRules, ReportIsUtf8WithBomAndCutBackWhenTakenUp) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    const ReportLine line{7,
                          QStringLiteral("总账"),
                          12,
                          QStringLiteral("图.jpg"),
                          QString(),
                          {QStringLiteral("缺失")},
                          QStringLiteral("ftp服务器：图.jpg缺失")};
    // Flush returns the length of the report so far, which Open later takes as the length to keep.
    // The inner block ends the first report before the second opens the same path.
    qint64 kept = 0;
    {
        VerifyReport report(path, {QStringLiteral("ftp服务器")});
        // -1 starts a new report instead of taking one up.
        report.Open(-1);
        report.Append(line);
        kept = report.Flush();
        // This second line lies beyond kept, so it must be gone from the final file.
        report.Append(line);
        report.Flush();
    }
    VerifyReport again(path, {QStringLiteral("ftp服务器")});
    again.Open(kept);
    again.Finish();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One byte-order mark, one header and one line: taking the report up must not write the first
    // two again. The empty custom name shows as two commas in a row. The file is read while again
    // still exists, so Finish itself must have written everything out.
    EXPECT_EQ(file.readAll(),
              QByteArray("\xEF\xBB\xBF") +
                  QStringLiteral("账套编号,账套名称,图文编号,系统图文名称,自定义图文名称,ftp服务器,详细信息\r\n"
                                 "7,总账,12,图.jpg,,缺失,ftp服务器：图.jpg缺失\r\n")
                      .toUtf8());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

// Of seven lines four are files: the two directory entries and the garbage line are dropped
// without ending the parse. Fact names and the type are matched whatever their case.
TEST(VerifyRules, MachineListingGivesFilesWithTheirSizesAndTimes) {
    const QByteArray listing =
        "type=cdir;perm=el;modify=20240101000000; .\r\n"
        "type=dir;perm=el;modify=20240101000000; sub\r\n"
        "type=file;perm=r;size=1234;modify=20240101000000; a b.jpg\r\n"
        "Type=File;Size=0;Modify=20240101000000; empty;name.png\r\n"
        "type=file;perm=r;modify=20240101083015.250; nosize.jpg\r\n"
        "garbage\r\n"
        "type=file;size=5; \xE5\x9B\xBE.jpg\r\n";
    // Made with true, the codec reads the name bytes as UTF-8: E5 9B BE comes out as 图.
    const QList<FtpListedFile> files = ParseMachineListing(listing, FtpNameCodec(true));
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(files[0].name, QStringLiteral("a b.jpg"));
    EXPECT_EQ(files[0].size, 1234);
    // The name starts after the first space and runs to the line's end, so a semicolon or a
    // further space belongs to it.
    EXPECT_EQ(files[1].name, QStringLiteral("empty;name.png"));
    EXPECT_EQ(files[1].size, 0);
    // A missing size is -1, kept apart from the 0 of a file that is really empty.
    EXPECT_EQ(files[2].size, -1);
    EXPECT_EQ(files[0].modified, QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
    // Times are UTC, and the fraction .250 is dropped.
    EXPECT_EQ(files[2].modified, QDateTime(QDate(2024, 1, 1), QTime(8, 30, 15), QTimeZone::utc()));
    EXPECT_EQ(files[3].name, QStringLiteral("图.jpg"));
    // Without a modify fact the time is invalid, but the file is still listed.
    EXPECT_FALSE(files[3].modified.isValid());
}

TEST(VerifyRules, NetdiskIdsOfARow) {
    // Spaces around an id are trimmed, and the empty part and x are skipped without losing the 3
    // after them. The ids need 64 bits.
    EXPECT_EQ(ParseFsIds(QStringLiteral("245570000015240, 715872000045900,,x,3")),
              QList<qint64>({245570000015240, 715872000045900, 3}));
    EXPECT_TRUE(ParseFsIds(QString()).isEmpty());
}

TEST(VerifyRules, ExitCode) {
    // Builds the outcome of one row in one store. A failure leaves that store with no rows and no
    // counted state, so the state passed along with it has no effect.
    const auto outcome = [](VerifyOutcome::End end, CopyState state, const QString& failure = {}) {
        VerifyOutcome o;
        o.end = end;
        o.tally.rows = 1;
        StoreTally store;
        store.rows = failure.isEmpty() ? 1 : 0;
        store.failure = failure;
        if (failure.isEmpty()) store.states[size_t(CopyStates::Index(state))] = 1;
        o.tally.stores.append(store);
        return o;
    };
    // 0 means finished with nothing bad found, and NotCheckable does not count as bad. A bad copy
    // gives 1 even if the run was stopped, so it goes before 2, which stands for a run stopped
    // without such a find or a store that failed.
    EXPECT_EQ(VerifySummary::ExitCode(outcome(VerifyOutcome::End::Finished, CopyState::Ok)), 0);
    EXPECT_EQ(VerifySummary::ExitCode(outcome(VerifyOutcome::End::Finished, CopyState::NotCheckable)), 0);
    EXPECT_EQ(VerifySummary::ExitCode(outcome(VerifyOutcome::End::Finished, CopyState::ContentDiffers)), 1);
    EXPECT_EQ(VerifySummary::ExitCode(outcome(VerifyOutcome::End::Stopped, CopyState::Missing)), 1);
    EXPECT_EQ(VerifySummary::ExitCode(outcome(VerifyOutcome::End::Stopped, CopyState::Ok)), 2);
    EXPECT_EQ(VerifySummary::ExitCode(outcome(VerifyOutcome::End::Finished, CopyState::Ok, QStringLiteral("down"))), 2);
}

}  // namespace
