// Replacing an older copy on a server that will not rename onto an existing name (Windows
// servers among others): the older copy steps aside, the new one takes the final name, and
// only then does the older one go. Whatever fails on the way (a file held by another
// process, every rename refused, a connection reset after the step aside), the older copy
// stays whole, and a temporary file is never deleted while the final name may be empty.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

#include "stores/ftp/FtpUploadNames.h"
#include "support/ByteFiles.h"
#include "support/FakeClock.h"
#include "support/FaultFtpPeer.h"
#include "support/FtpStoreFixture.h"
#include "support/QtPrinters.h"

namespace {

const QString kHeld =
    QStringLiteral("550 The process cannot access the file because it is being used by another process.");

struct ReplaceFault {
    const char* name;
    std::function<void(FaultFtpPeer&)> arrange;
    const char* failure;  // what the result says; none when the upload went through
    // Afterwards the final name holds the older copy, or the new one (it took the name just
    // before the line went), alone or with the older copy still aside, or nothing: then the
    // older copy stands under an aside name and the new one under a temporary name.
    enum { kOlder, kNewer, kNewerOlderAside, kEmpty } after;
};

class FtpStoreReplaceTest : public FtpStoreTest {
protected:
    QString RunAgainst(FaultFtpPeer& peer) {
        UseBackup();
        Settings().ftp.F_port = peer.Port();
        return Run();
    }

    static QStringList Files(const FaultFtpPeer& peer) {
        return QDir(peer.PathOf(QStringLiteral("pictures"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// Renames of one upload onto an older copy on such a server, in order: RNTO 1 tmp -> final
// (refused: the name is taken), RNTO 2 final -> aside, RNTO 3 tmp -> final; after a failure
// RNTO 4 aside -> final puts the older copy back.
TEST_F(FtpStoreReplaceTest, OlderCopyStaysWholeWhateverFailsWhileItIsReplaced) {
    const ReplaceFault faults[] = {
        {"new copy held by another process", [](FaultFtpPeer& p) { p.ReplyAt(QStringLiteral("RNTO"), 3, kHeld); },
         "being used by another process", ReplaceFault::kOlder},
        {"every rename refused", [](FaultFtpPeer& p) { p.ReplyInstead(QStringLiteral("RNTO"), kHeld); },
         "being used by another process", ReplaceFault::kOlder},
        {"reset before the step aside", [](FaultFtpPeer& p) { p.ResetAt(QStringLiteral("RNTO"), 2); }, "Socket Error",
         ReplaceFault::kOlder},
        {"reset after the step aside", [](FaultFtpPeer& p) { p.ResetAt(QStringLiteral("RNFR"), 3); }, "Socket Error",
         ReplaceFault::kOlder},
        // SIZE 1 checks the temporary file, SIZE 2 the copy under the final name before the
        // rename (of the new copy's size), SIZE 3 comes before the RETR that compares it (the
        // same bytes: replaced, not kept), SIZE 4 checks the final name after the rename.
        {"reset after the new copy took the name", [](FaultFtpPeer& p) { p.ResetAt(QStringLiteral("SIZE"), 4); },
         "Socket Error", ReplaceFault::kNewer},
        // Another writer has the name since (SIZE 5 is the tidy's look): the older copy stays.
        {"the name changed hands after the new copy took it",
         [](FaultFtpPeer& p) {
             p.ReplyAt(QStringLiteral("SIZE"), 4, QStringLiteral("213 5"));
             p.ReplyAt(QStringLiteral("SIZE"), 5, QStringLiteral("213 5"));
         },
         "文件大小（5字节）", ReplaceFault::kNewerOlderAside},
        {"older copy held once the new one is in place",
         [](FaultFtpPeer& p) { p.ReplyAt(QStringLiteral("DELE"), 1, kHeld); }, nullptr, ReplaceFault::kNewerOlderAside},
        {"reset after the step aside, then the put-back held",
         [](FaultFtpPeer& p) {
             p.ResetAt(QStringLiteral("RNFR"), 3);
             p.ReplyAt(QStringLiteral("RNTO"), 3, kHeld);
         },
         "Socket Error", ReplaceFault::kEmpty},
    };
    for (const ReplaceFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        StartServer();  // unused: the settings point at the proxy
        FaultFtpPeer peer(FtpServerOptions().NoRenameOnto());
        // The same bytes: the same file, replaced (one of other bytes is kept under a dated
        // name instead, see DifferingOlderCopyIsKept). What is checked is that the final name
        // never stands empty nor holds part of a file, and what stays aside or temporary.
        const QByteArray older = PatternBytes(2'500'000, 1);
        const QByteArray newer = older;
        ASSERT_TRUE(QDir().mkpath(peer.PathOf(QStringLiteral("pictures"))));
        ASSERT_TRUE(WriteFileBytes(peer.PathOf(QStringLiteral("pictures/a.jpg")), older));
        BakFile(QStringLiteral("a.jpg"), newer);
        SetFiles({QStringLiteral("a.jpg")});
        fault.arrange(peer);

        const QString result = RunAgainst(peer);

        if (fault.failure)
            EXPECT_TRUE(result.startsWith(QStringLiteral("序号1：上传失败！详细信息：")) &&
                        result.contains(QString::fromUtf8(fault.failure)))
                << result.toStdString();
        else
            EXPECT_EQ(result, QString());
        QStringList files = Files(peer);
        if (fault.after == ReplaceFault::kOlder || fault.after == ReplaceFault::kNewer) {
            EXPECT_EQ(files, QStringList{QStringLiteral("a.jpg")});
            EXPECT_EQ(ReadFileBytes(peer.PathOf(QStringLiteral("pictures/a.jpg"))),
                      fault.after == ReplaceFault::kOlder ? older : newer);
            continue;
        }
        if (fault.after == ReplaceFault::kNewerOlderAside) {
            EXPECT_EQ(ReadFileBytes(peer.PathOf(QStringLiteral("pictures/a.jpg"))), newer);
            files.removeOne(QStringLiteral("a.jpg"));
        }
        // Every copy whole, none deleted; the next upload into the folder tidies what is
        // aside or temporary, and then replaces the older copy.
        ASSERT_EQ(files.size(), fault.after == ReplaceFault::kEmpty ? 2 : 1) << files.join(u' ').toStdString();
        for (const QString& name : files) {
            ASSERT_TRUE(IsFtpTemporaryName(name)) << name.toStdString();
            const QByteArray bytes = ReadFileBytes(peer.PathOf(QStringLiteral("pictures/") + name));
            EXPECT_EQ(bytes, name.endsWith(QStringLiteral(".old") + kFtpTemporarySuffix) ? older : newer)
                << name.toStdString();
        }
        peer.ClearFaults();
        EXPECT_EQ(RunAgainst(peer), QString());
        EXPECT_EQ(ReadFileBytes(peer.PathOf(QStringLiteral("pictures/a.jpg"))), newer);
        EXPECT_EQ(Files(peer), QStringList{QStringLiteral("a.jpg")});
    }
}

// Nothing in the way: the older copy steps aside, the new one takes its name, and the older
// one goes; nothing else stays in the folder.
TEST_F(FtpStoreReplaceTest, OlderCopyIsReplacedAndItsAsideCopyRemoved) {
    StartServer(FtpServerOptions().NoRenameOnto());
    UseBackup();
    RemoteFile(QStringLiteral("a.jpg"), PatternBytes(900'000, 1));
    BakFile(QStringLiteral("a.jpg"), PatternBytes(900'000, 1));
    SetFiles({QStringLiteral("a.jpg")});

    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), PatternBytes(900'000, 1));
    EXPECT_EQ(QDir(Server().PathOf(QStringLiteral("pictures"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("a.jpg")});
    EXPECT_EQ(CommandCount(QStringLiteral("RNTO")), 3);
    EXPECT_EQ(CommandCount(QStringLiteral("DELE")), 1);
}

// An older copy the server holds for good stays aside; later uploads into the folder try to
// remove it, but only so many times, not once per upload for as long as the program runs.
TEST_F(FtpStoreReplaceTest, HeldAsideCopyIsTriedByLaterUploadsWithinABound) {
    setup_.parallelFiles = 1;  // the bound is each login's own: one login takes every later upload
    StartServer();             // unused: the settings point at the proxy
    FaultFtpPeer peer(FtpServerOptions().NoRenameOnto());
    ASSERT_TRUE(QDir().mkpath(peer.PathOf(QStringLiteral("pictures"))));
    ASSERT_TRUE(WriteFileBytes(peer.PathOf(QStringLiteral("pictures/a.jpg")), PatternBytes(9'000, 1)));
    BakFile(QStringLiteral("a.jpg"), PatternBytes(9'000, 1));
    SetFiles({QStringLiteral("a.jpg")});
    peer.ReplyInstead(QStringLiteral("DELE"), kHeld);
    ASSERT_EQ(RunAgainst(peer), QString());
    ASSERT_EQ(Files(peer).size(), 2);

    QStringList later;
    for (int i = 0; i < FtpLeftovers::kMaxTries + 2; ++i) {
        later.append(QStringLiteral("b%1.jpg").arg(i));
        BakFile(later.last(), PatternBytes(1'000, i));
    }
    SetFiles(later);
    EXPECT_EQ(RunAgainst(peer), QString());

    EXPECT_EQ(peer.ProxyLog().count(QStringLiteral("SEEN DELE ")), 1 + FtpLeftovers::kMaxTries);
    EXPECT_EQ(ReadFileBytes(peer.PathOf(QStringLiteral("pictures/a.jpg"))), PatternBytes(9'000, 1));
}

// The final name changed hands between the rename and the check (another writer): the size
// read after the rename tells, and the file fails instead of being recorded done.
TEST_F(FtpStoreReplaceTest, SizeUnderTheFinalNameIsCheckedAfterTheRename) {
    StartServer();
    FaultFtpPeer peer;
    peer.ReplyAt(QStringLiteral("SIZE"), 3, QStringLiteral("213 5"));  // 1 temporary, 2 before the rename
    BakFile(QStringLiteral("a.jpg"), PatternBytes(300'000, 3));
    SetFiles({QStringLiteral("a.jpg")});

    EXPECT_EQ(
        RunAgainst(peer),
        QStringLiteral(
            "序号1：上传失败！详细信息：上传后ftp服务器上的文件大小（5字节）与本地文件大小（300000字节）不一致！"));
}

// A copy under the final name that differs from the local file may be the good one (a local
// file cut short since, or encrypted in place: the same size, other bytes): it moves to its
// dated name and stays, on a server that renames onto a name and on one that will not; the
// new copy takes the final name. One of the same bytes is replaced and nothing is kept. The
// copy read back to be compared never stays in the part folder.
TEST_F(FtpStoreReplaceTest, DifferingOlderCopyIsKeptAndTheSameOneReplaced) {
    const struct {
        const char* name;
        QByteArray standing;
        QByteArray local;
        bool kept;
    } cases[] = {
        {"another size", PatternBytes(5000, 1), PatternBytes(1200, 2), true},
        {"the same size, other bytes", PatternBytes(300'000, 1), PatternBytes(300'000, 2), true},
        {"the same size, bytes differing in the last one only", PatternBytes(300'000, 1),
         PatternBytes(300'000, 1).chopped(1) + 'x', true},
        {"the same bytes", PatternBytes(300'000, 3), PatternBytes(300'000, 3), false},
    };
    for (const auto& c : cases) {
        for (const bool renameOnto : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (renameOnto ? ", server renaming onto a name" : ", server refusing to"));
            StartServer(renameOnto ? FtpServerOptions() : FtpServerOptions().NoRenameOnto());
            UseBackup();
            RemoteFile(QStringLiteral("a.jpg"), c.standing);
            BakFile(QStringLiteral("a.jpg"), c.local);
            SetFiles({QStringLiteral("a.jpg")});

            EXPECT_EQ(Run(), QString());
            EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), c.local);
            const QStringList kept = QDir(Server().PathOf(QStringLiteral("pictures")))
                                         .entryList({QStringLiteral("a.??????????????.jpg")}, QDir::Files);
            ASSERT_EQ(kept.size(), c.kept ? 1 : 0);
            if (c.kept) {
                EXPECT_EQ(ReadFileBytes(RemotePath(kept[0])), c.standing);
            }
            EXPECT_EQ(CommandCount(QStringLiteral("DELE")), !c.kept && !renameOnto ? 1 : 0);
            EXPECT_EQ(QDir(Server().PathOf(QStringLiteral("pictures"))).entryList(QDir::Files | QDir::Hidden).size(),
                      c.kept ? 2 : 1);
            EXPECT_EQ(QDir(PartFolder()).entryList({QStringLiteral("T_StandingCopy*")}, QDir::Files | QDir::Hidden),
                      QStringList());
        }
    }
}

// A copy of the same size that cannot be read back is never replaced: a refusal fails the
// file, a lost line is reported as one, and neither leaves the new copy's temporary file on
// the server nor the part of the standing copy read so far in the part folder.
TEST_F(FtpStoreReplaceTest, SameSizeCopyThatCannotBeReadIsNotReplaced) {
    const struct {
        const char* name;
        std::function<void(FaultFtpPeer&)> arrange;
        const char* failure;
    } faults[] = {
        {"RETR refused",
         [](FaultFtpPeer& p) { p.ReplyInstead(QStringLiteral("RETR"), QStringLiteral("550 Permission denied.")); },
         "无法读取ftp服务器上已有的“a.jpg”以比较内容，未替换：Permission denied."},
        {"reset at RETR", [](FaultFtpPeer& p) { p.ResetAt(QStringLiteral("RETR")); }, "Socket Error"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        StartServer();  // unused: the settings point at the proxy
        FaultFtpPeer peer;
        const QByteArray standing = PatternBytes(700'000, 1);
        ASSERT_TRUE(QDir().mkpath(peer.PathOf(QStringLiteral("pictures"))));
        ASSERT_TRUE(WriteFileBytes(peer.PathOf(QStringLiteral("pictures/a.jpg")), standing));
        BakFile(QStringLiteral("a.jpg"), PatternBytes(700'000, 2));
        SetFiles({QStringLiteral("a.jpg")});
        fault.arrange(peer);

        const QString result = RunAgainst(peer);

        EXPECT_TRUE(result.startsWith(QStringLiteral("序号1：上传失败！详细信息：")) &&
                    result.contains(QString::fromUtf8(fault.failure)))
            << result.toStdString();
        EXPECT_EQ(ReadFileBytes(peer.PathOf(QStringLiteral("pictures/a.jpg"))), standing);
        EXPECT_EQ(Files(peer), QStringList{QStringLiteral("a.jpg")});
        EXPECT_EQ(QDir(PartFolder()).entryList({QStringLiteral("T_StandingCopy*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

// Two replacements within one second would share the kept name: the second one replaces
// nothing and says so, and goes through a second later.
TEST_F(FtpStoreReplaceTest, KeptCopyOfTheSameSecondIsNeverRenamedOver) {
    FakeClock clock;
    clock.SetWallTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    runClock_ = &clock;
    StartServer();
    UseBackup();
    RemoteFile(QStringLiteral("a.jpg"), PatternBytes(5000, 1));
    SetFiles({QStringLiteral("a.jpg")});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(1200, 2));
    ASSERT_EQ(Run(), QString());
    BakFile(QStringLiteral("a.jpg"), PatternBytes(3000, 3));

    EXPECT_EQ(Run(), QStringLiteral("序号1：上传失败！详细信息：ftp服务器上已有“a.20240506070809.jpg”，"
                                    "此刻无法再保留“a.jpg”原有的副本，未替换！"));
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), PatternBytes(1200, 2));
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.20240506070809.jpg"))), PatternBytes(5000, 1));

    clock.SetWallTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)));
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), PatternBytes(3000, 3));
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.20240506070810.jpg"))), PatternBytes(1200, 2));
    EXPECT_EQ(RemoteTemporaryFiles(), QStringList());
}

}  // namespace
