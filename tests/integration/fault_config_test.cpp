// A damaged config.ini: empty, cut in the middle of a UTF-16 character, or random bytes.
// The service starts all the same and says what it is missing; what the file still holds
// is read; the storage dialog's save over the damaged file gives a working service again.
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "config/SettingsFile.h"
#include "support/ByteFiles.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

struct Damage {
    const char* name;
    std::function<QByteArray(const QByteArray& goodFile)> make;
    bool storesStillConfigured;  // the FTP settings in the good file are still read
    const char* problem;         // what the start says about the file, or nullptr
};

class FaultConfigTest : public ServiceTest, public ::testing::WithParamInterface<Damage> {
protected:
    QByteArray GoodConfig() {
        WriteSettings(FtpBackup());
        return ReadFileBytes(ConfigFilePath(ProgramFolder()));
    }

    // Switches on, waits for the start's verdict, switches off again.
    QString StartVerdict() {
        CreateService();
        sink_.Clear();
        SwitchOn();
        const QString configure = QStringLiteral("请配置图文");
        const QString started = QStringLiteral("启动服务！");
        EXPECT_TRUE(WaitUntil([&] {
            return sink_.HasEntry(EntryKind::Reminder, configure) || sink_.HasEntry(EntryKind::Start, started);
        }));
        SwitchOff();
        return sink_.HasEntry(EntryKind::Start, started) ? started : configure;
    }
};

TEST_P(FaultConfigTest, ServiceStartsSaysWhatIsMissingAndASaveMendsTheFile) {
    AddAccountSet(3, QStringLiteral("A"));
    const QByteArray good = GoodConfig();
    ASSERT_TRUE(good.startsWith(QByteArray("\xFF\xFE", 2)));  // a new file is UTF-16LE
    ASSERT_TRUE(WriteFileBytes(ConfigFilePath(ProgramFolder()), GetParam().make(good)));

    EXPECT_EQ(StartVerdict(),
              GetParam().storesStillConfigured ? QStringLiteral("启动服务！") : QStringLiteral("请配置图文"));
    const QStringList reminders = TextsOfKind(EntryKind::Reminder);
    if (GetParam().problem) {
        const QString problem = QString::fromUtf8(GetParam().problem);
        // Said right after the verdict, before what the start check misses.
        const qsizetype verdict = reminders.indexOf(QStringLiteral("请配置图文"));
        ASSERT_GE(verdict, 0);
        EXPECT_EQ(reminders.value(verdict + 1), problem) << reminders.join(u'\n').toStdString();
    } else {
        for (const QString& text : reminders)
            EXPECT_FALSE(text.contains(QStringLiteral("config.ini"))) << text.toStdString();
    }

    WriteSettings(FtpBackup());  // the storage dialog's save over what is there
    EXPECT_EQ(ReadSettingText(ProgramFolder(), u"Ftp_Cfg", u"F_host"), FtpBackup().ftp.F_host);
    EXPECT_EQ(StartVerdict(), QStringLiteral("启动服务！"));
}

const char* const kEmptyFile = "图文配置文件config.ini为空，请在图文配置中重新设置并保存！";
const char* const kUnknownFile = "图文配置文件config.ini已损坏或无法识别，请在图文配置中重新设置并保存！";

QByteArray RandomBytes(const QByteArray&) {
    QRandomGenerator random(20261215);
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char& c : bytes) c = static_cast<char>(random.bounded(256));
    return bytes;
}

// What the database dialog leaves on a first start: config.ini made for Soft_ID alone.
QByteArray FirstStartFile(const QByteArray&) {
    QTemporaryDir folder;
    WriteSoftId(folder.path(), 51);
    return ReadFileBytes(ConfigFilePath(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, FaultConfigTest,
    ::testing::Values(Damage{"Empty", [](const QByteArray&) { return QByteArray(); }, false, kEmptyFile},
                      Damage{"CutInAUtf16Character", [](const QByteArray& good) { return good.chopped(1); }, true,
                             nullptr},
                      Damage{"RandomBytes", RandomBytes, false, kUnknownFile},
                      // Not damage: the database dialog of a first start wrote the product code.
                      Damage{"OnlyTheProductCodeOfAFirstStart", FirstStartFile, false, nullptr},
                      // Random bytes behind a UTF-16 mark: characters that name no key.
                      Damage{"RandomBytesAfterAUtf16Mark",
                             [](const QByteArray& good) { return QByteArray("\xFF\xFE", 2) + RandomBytes(good) + 'x'; },
                             false, kUnknownFile}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
