// Links planted under the names the program writes in its folders, by someone who may write
// there: the FTP store's part folders and test file, a restore's download, the settings, the
// notices' backlog, the logs and the upgrader's download. Each is met through the code path
// the program takes, and the file or folder the link points to is never written, emptied or
// removed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <ostream>

#include "config/IniFile.h"
#include "logs/LogWriter.h"
#include "notice/NoticeBacklog.h"
#include "notice/NoticeState.h"
#include "stores/ProbeFile.h"
#include "support/ByteFiles.h"
#include "support/FtpStoreFixture.h"
#include "support/QtPrinters.h"
#include "transfer/TemporaryNames.h"
#include "verify/VerifyLastRun.h"
#include "verify/VerifyRun.h"

namespace {

// What a link points to: a folder of someone else's files, left exactly as it was.
class Victim {
public:
    explicit Victim(const QString& root) : folder_(root + QStringLiteral("/victim")) {
        QDir().mkpath(folder_);
        WriteFileBytes(File(), "the victim's own file\n");
    }
    QString Folder() const { return folder_; }
    QString File() const { return folder_ + QStringLiteral("/.profile"); }
    bool Untouched() const {
        return QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
                   QStringList{QStringLiteral(".profile")} &&
               ReadFileBytes(File()) == "the victim's own file\n";
    }

private:
    QString folder_;
};

bool IsLink(const QString& path) { return QFileInfo(path).isSymLink(); }

class PlantedLinksTest : public FtpStoreTest {
protected:
    QString PartParent() const { return ProgramFolder() + QStringLiteral("/F_BlockList"); }
    QString Pid() const { return QString::number(QCoreApplication::applicationPid()); }
    // A backup of one file of three parts through the store, as the worker sends it.
    void BackUpThreeParts() {
        StartServer();
        UseBackup();
        const QByteArray bytes = PatternBytes(2'500'000, 3);
        BakFile(QStringLiteral("big.jpg"), bytes);
        SetFiles({QStringLiteral("big.jpg")});
        EXPECT_EQ(Run(), QString());
        EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("big.jpg"))), bytes);
    }
};

struct PartFolderCase {
    const char* what;
    const char* planted;  // in the program folder; %1 is this process's id
    bool inRun;           // a storage dialog's probe: a run of its own
};

void PrintTo(const PartFolderCase& c, std::ostream* out) { *out << c.what; }

class PartFolderLinkTest : public PlantedLinksTest, public ::testing::WithParamInterface<PartFolderCase> {};

// The names part folders had in earlier releases, and the parent folder itself: a link there
// is never entered, and the parts go into a fresh folder of the program's own.
TEST_P(PartFolderLinkTest, IsNeitherWrittenIntoNorEmptied) {
    const PartFolderCase& c = GetParam();
    const Victim victim(ProgramFolder());
    const QString planted = ProgramFolder() + u'/' + QString::fromUtf8(c.planted).arg(Pid());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(planted).path()));
    ASSERT_TRUE(QFile::link(victim.Folder(), planted));
    {
        std::optional<PartFolderRun> run;
        if (c.inRun) run.emplace();
        BackUpThreeParts();
        const QString used = PartFolder();
        EXPECT_TRUE(QFileInfo(used).isDir() && !IsLink(used)) << used.toStdString();
        EXPECT_EQ(QFileInfo(used).path(), PartParent());
        EXPECT_FALSE(IsLink(PartParent()));
        EXPECT_EQ(QFileInfo(used).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }
    EXPECT_TRUE(victim.Untouched());
}

INSTANTIATE_TEST_SUITE_P(Planted, PartFolderLinkTest,
                         ::testing::Values(PartFolderCase{"the process's folder", "F_BlockList/p%1", false},
                                           PartFolderCase{"a run's folder", "F_BlockList/p%1v1", true},
                                           PartFolderCase{"the parent folder", "F_BlockList", false},
                                           PartFolderCase{"the parent folder of a run", "F_BlockList", true}),
                         [](const ::testing::TestParamInfo<PartFolderCase>& info) {
                             return std::to_string(info.index);
                         });

// What earlier runs left: their folders go, and a link under such a name goes as itself; a
// folder of a process that still runs, and names that are not the program's, stay.
TEST_F(PlantedLinksTest, AnEarlierRunsLeftoversAreClearedWithoutFollowingLinks) {
    const Victim victim(ProgramFolder());
    const QString dead = QStringLiteral("2147483646");  // beyond any process id the kernel gives
    ASSERT_TRUE(QDir().mkpath(PartParent() + QStringLiteral("/p%1-abc123/inner").arg(dead)));
    WriteFileBytes(PartParent() + QStringLiteral("/p%1-abc123/inner/T_BlockList0").arg(dead), "old part");
    ASSERT_TRUE(QFile::link(victim.Folder(), PartParent() + QStringLiteral("/p%1v2").arg(dead)));
    ASSERT_TRUE(QFile::link(victim.File(), PartParent() + QStringLiteral("/p2147483645")));
    ASSERT_TRUE(QDir().mkpath(PartParent() + QStringLiteral("/p1-livefolder")));  // init runs for ever
    ASSERT_TRUE(QDir().mkpath(PartParent() + QStringLiteral("/someone-elses")));

    BackUpThreeParts();

    QStringList left = QDir(PartParent()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    left.removeOne(QFileInfo(PartFolder()).fileName());
    left.sort();
    EXPECT_EQ(left, QStringList({QStringLiteral("p1-livefolder"), QStringLiteral("someone-elses")}));
    EXPECT_TRUE(victim.Untouched());
}

// The storage dialog's test file is written beside the settings under its fixed name.
TEST_F(PlantedLinksTest, TheProbesTestFileReplacesALinkInsteadOfWritingThroughIt) {
    const Victim victim(ProgramFolder());
    StartServer();
    UseBackup();
    const QString path = ProgramFolder() + u'/' + ProbeFile::FileName(StoreKind::Ftp, true);
    ASSERT_TRUE(QFile::link(victim.File(), path));
    EXPECT_EQ(Run(StoreMode::Probe), QString());
    EXPECT_FALSE(IsLink(path));
    EXPECT_TRUE(ReadFileBytes(path).contains("您好"));
    EXPECT_TRUE(victim.Untouched());
}

// A restore's download lands beside its target under a temporary name before it takes the
// target's place: a link under the names it will use is replaced, and the restored file is a
// file of its own.
TEST_F(PlantedLinksTest, ARestoresDownloadNeverWritesThroughALinkUnderItsTemporaryName) {
    const Victim victim(ProgramFolder());
    StartServer();
    const QByteArray bytes = PatternBytes(200'000, 9);
    RemoteFile(QStringLiteral("photo.jpg"), bytes);
    UseRestore();
    QDir().mkpath(RestoreFolder());
    // The names the next downloads of this process will take.
    const QStringList parts = TemporaryNames::NextAttempt().split(u'-');
    const qint64 next = parts.last().toLongLong() + 1;
    for (qint64 n = next; n < next + 8; ++n) {
        const QString name = TemporaryNames::NameHash(QStringLiteral("photo.jpg")) + u'.' + parts.first() + u'-' +
                             QString::number(n) + QStringLiteral(".download");
        ASSERT_TRUE(QFile::link(victim.File(), RestoreFolder() + name));
    }
    SetFiles({QStringLiteral("photo.jpg")});
    EXPECT_EQ(Run(), QString());
    const QString restored = RestoreFolder() + QStringLiteral("photo.jpg");
    EXPECT_FALSE(IsLink(restored));
    EXPECT_EQ(ReadFileBytes(restored), bytes);
    EXPECT_TRUE(victim.Untouched());
}

// Files the program replaces whole (the settings, the notices' backlog) and the logs it
// appends to, under their fixed names.
TEST(PlantedLinks, FilesWrittenWholeOrAppendedNeverWriteThroughALink) {
    QTemporaryDir dir;
    const Victim victim(dir.path());
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    const QString backlog = dir.filePath(QStringLiteral("notices-pending.json"));
    ASSERT_TRUE(QFile::link(victim.File(), config));
    ASSERT_TRUE(QFile::link(victim.File(), backlog));

    IniFile(config).WriteString(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_host"), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(IsLink(config));
    EXPECT_EQ(IniFile(config).ReadString(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_host"), {}),
              QStringLiteral("127.0.0.1"));
    SaveNoticeBacklog(backlog, NoticeBacklog{});
    EXPECT_FALSE(IsLink(backlog));
    const QString state = NoticeStatePath(dir.path());
    ASSERT_TRUE(QFile::link(victim.File(), state));
    NoticeState(state, nullptr).Update([](NoticeStateData& data) { data.summaryDay = QDate(2027, 1, 3); });
    EXPECT_FALSE(IsLink(state));
    ASSERT_TRUE(QDir().mkpath(VerifyRun::ReportsFolder(dir.path())));
    const QString lastVerification = VerifyLastRun::Path(dir.path());
    ASSERT_TRUE(QFile::link(victim.File(), lastVerification));

    const LogWriter log(dir.path());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("ErrorLog"))));
    const QString today =
        dir.filePath(QStringLiteral("ErrorLog/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                     QStringLiteral(".txt"));
    ASSERT_TRUE(QFile::link(victim.File(), today));
    log.WriteErrorLog(0, 0, -1, QStringLiteral("F_10000"), QStringLiteral("a record"));
    EXPECT_FALSE(IsLink(today));
    VerifyLastRun last;
    last.endedAt = QDateTime::currentDateTime();
    last.Save(dir.path(), log);
    EXPECT_FALSE(IsLink(lastVerification));
    EXPECT_TRUE(VerifyLastRun::Load(dir.path()).has_value());
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(ReadFileBytes(today).constData()),
                                   ReadFileBytes(today).size() / 2)
                    .contains(QStringLiteral("a record")));
    EXPECT_TRUE(victim.Untouched());
}

}  // namespace
