// Two copies of the program sending the same picture to one FTP folder at the same time
// (MoreSoft=1: both picked the same oldest row): each upload travels under a temporary name
// of its own, so neither can append to, cut or rename the other's file, and what stands under
// the final name is always one whole file.
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <future>
#include <thread>

#include "net/FtpClient.h"
#include "stores/ftp/FtpStore.h"
#include "stores/ftp/FtpUploader.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"
#include "support/RecordingSink.h"
#include "transfer/Clock.h"
#include "transfer/ProgressReporter.h"

namespace {

constexpr qint64 kPart = kFtpPartSize;

// One copy of the program: its own login, part folder and progress panel. Its pause before
// each part is where the test decides who goes on.
class Copy {
public:
    Copy(const FtpServerFixture& server, const QString& name, std::function<void(int part)> beforePart)
        : beforePart_(std::move(beforePart)) {
        client_.Connect(server.Host(), server.Port(), server.User(), server.Password());
        client_.ChangeDir(QStringLiteral("pictures"));
        localPath_ = dir_.filePath(name);
    }

    QString LocalPath() const { return localPath_; }

    // The upload's outcome: empty, or what ended it.
    std::future<QString> Start() {
        return std::async(std::launch::async, [this] {
            FtpUploader uploader(client_, reporter_,
                                 {[] {}, [] { return false; }, [this](int) { beforePart_(part_++); }}, leftovers_);
            try {
                uploader.Upload(localPath_, dir_.filePath(QStringLiteral("parts")), 1);
                return QString();
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        });
    }

private:
    QTemporaryDir dir_;
    QString localPath_;
    FtpClient client_;
    FtpLeftovers leftovers_;
    RecordingSink sink_;
    SystemClock clock_;
    ProgressReporter reporter_{sink_, clock_};
    std::function<void(int part)> beforePart_;
    int part_ = 0;
};

// A gate one thread opens and another waits at, with a bound so that a broken order fails
// the test instead of hanging it.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> future = opened.get_future().share();
    void Open() { opened.set_value(); }
    bool Wait() const { return future.wait_for(std::chrono::seconds(20)) == std::future_status::ready; }
};

// A has sent its first part; B starts, sends its first part; A sends its second part and
// puts its file in place; then B goes on. With one temporary name for both, A's second part
// would land behind B's first, pass A's size check and stand as the picture.
TEST(FtpUploaderTest, TwoCopiesSendingOneNameAtOnceNeverMixTheirFiles) {
    FtpServerFixture server;
    ASSERT_TRUE(QDir().mkpath(server.PathOf(QStringLiteral("pictures"))));
    const QByteArray a = PatternBytes(2 * kPart, 1);
    const QByteArray b = PatternBytes(2 * kPart, 2);
    Gate aAtSecondPart, bSentFirstPart, aDone;
    Copy copyA(server, QStringLiteral("a.jpg"), [&](int part) {
        if (part != 1) return;
        aAtSecondPart.Open();
        EXPECT_TRUE(bSentFirstPart.Wait());
    });
    Copy copyB(server, QStringLiteral("a.jpg"), [&](int part) {
        if (part != 1) return;
        bSentFirstPart.Open();
        EXPECT_TRUE(aDone.Wait());
    });
    ASSERT_TRUE(WriteFileBytes(copyA.LocalPath(), a));
    ASSERT_TRUE(WriteFileBytes(copyB.LocalPath(), b));

    std::future<QString> uploadA = copyA.Start();
    ASSERT_TRUE(aAtSecondPart.Wait());
    std::future<QString> uploadB = copyB.Start();
    const QString outcomeA = uploadA.get();
    EXPECT_EQ(outcomeA, QString());
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("pictures/a.jpg"))), a);
    aDone.Open();
    EXPECT_EQ(uploadB.get(), QString());

    // B found A's copy of other bytes under the name: it stays, under its dated name.
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("pictures/a.jpg"))), b);
    const QStringList files = QDir(server.PathOf(QStringLiteral("pictures"))).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_EQ(files[1], QStringLiteral("a.jpg"));  // after "a.<date-time>.jpg"
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("pictures/") + files[0])), a);
    QSet<QString> temporaryNames;
    for (const QString& command : server.Commands())
        if (command.startsWith(QStringLiteral("STOR "))) temporaryNames.insert(command.mid(5));
    EXPECT_EQ(temporaryNames.size(), 2);
}

}  // namespace
