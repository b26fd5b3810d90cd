// A service whose saved secrets do not open in its scope starts with what it has and says which
// of the settings a user types are to be typed again; the file keeps them.
#include <gtest/gtest.h>

#include "config/SettingsFile.h"
#include "support/ByteFiles.h"
#include "support/QtPrinters.h"
#include "support/SecretScopes.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

class UnreadableSecretStartTest : public ServiceTest {};

TEST_F(UnreadableSecretStartTest, TheStartNamesTheSettingsToTypeAgainAndKeepsThem) {
    AddAccountSet(3, QStringLiteral("A"));
    WriteSettings(FtpBackup());  // the FTP password protected in this user's own scope
    // A learned token is learned again: nobody is asked to type it.
    WriteSecret(ProgramFolder(), u"Baidu_NetDisk_Cfg", u"B_N_access_token", QStringLiteral("learned"));
    const QByteArray before = ReadFileBytes(ConfigFilePath(ProgramFolder()));
    const ScopedServiceSecrets service(ProgramFolder());

    CreateService();
    SwitchOn();
    const QString retype = QStringLiteral("以下设置已无法读取，请重新输入：[Ftp_Cfg] F_password");
    EXPECT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Reminder).contains(retype); }))
        << TextsOfKind(EntryKind::Reminder).join(u'\n').toStdString();
    SwitchOff();
    EXPECT_EQ(ReadFileBytes(ConfigFilePath(ProgramFolder())), before);
}

}  // namespace
