// Writers of config.ini that meet: threads of this process, other processes, and a save whose
// secret cannot be protected. No key another writer wrote is lost, and a save is whole or
// nothing.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <thread>

#include "base/AppError.h"
#include "config/IniFile.h"
#include "config/SettingsFile.h"
#include "logs/LogWriter.h"
#include "support/QtPrinters.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

ServiceSettings DialogFields(int round) {
    ServiceSettings s;
    s.Bak_path = S("D:\\备份") + QString::number(round) + u'\\';
    s.Restore_path = S("D:\\恢复\\");
    s.ftp.F_flag = 1;
    s.ftp.F_host = QStringLiteral("ftp.example.com");
    s.ftp.F_username = QStringLiteral("u");
    s.ftp.F_password = QStringLiteral("p") + QString::number(round);
    s.ftp.F_folder = QStringLiteral("backup/");
    return s;
}

ServiceSettings LearnedToken(int round) {
    ServiceSettings s;
    s.dingtalk.D_access_token = QStringLiteral("token") + QString::number(round);
    s.dingtalk.D_useruid = QStringLiteral("uid") + QString::number(round);
    return s;
}

class SettingsWriteTurnsTest : public ::testing::Test {
protected:
    QString Folder() const { return dir_.path(); }
    ServiceSettings Load() const {
        ServiceSettings s;
        LoadServiceSettings(Folder(), s, log_);
        return s;
    }

    QTemporaryDir dir_;
    LogWriter log_{dir_.path()};
};

// A verification's driver writing what it learned while Save writes the user's fields.
TEST_F(SettingsWriteTurnsTest, ASaveAndLearnedKeysOnTwoThreadsBothStay) {
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        std::thread learner([&] {
            WriteServiceKeys(Folder(), LearnedToken(round), {u"D_access_token", u"D_useruid"});
        });
        SaveDialogSettings(Folder(), DialogFields(round));
        learner.join();
        const ServiceSettings now = Load();
        ASSERT_EQ(now.Bak_path, DialogFields(round).Bak_path) << "round " << round;
        ASSERT_EQ(now.ftp.F_password, DialogFields(round).ftp.F_password) << "round " << round;
        ASSERT_EQ(now.dingtalk.D_access_token, LearnedToken(round).dingtalk.D_access_token) << "round " << round;
        ASSERT_EQ(now.dingtalk.D_useruid, LearnedToken(round).dingtalk.D_useruid) << "round " << round;
    }
}

// Two copies of the program started from one folder write the same config.ini.
TEST_F(SettingsWriteTurnsTest, WritersInOtherProcessesLoseNoKey) {
    constexpr int kKeys = 40;
    const QString file = ConfigFilePath(Folder());
    QList<QProcess*> writers;
    for (const QString& prefix : {QStringLiteral("a"), QStringLiteral("b")}) {
        auto* process = new QProcess;
        process->start(QStringLiteral(YINGCE_HELPERS_DIR "/ini_writer"), {file, prefix, QString::number(kKeys)});
        writers.append(process);
    }
    const IniFile ini(file);
    for (int i = 0; i < kKeys; ++i)
        ini.WriteString(QStringLiteral("Race"), QStringLiteral("c") + QString::number(i), QString::number(i));
    for (QProcess* process : writers) {
        EXPECT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0);
        delete process;
    }
    QStringList lost;
    for (const QString& prefix : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        for (int i = 0; i < kKeys; ++i)
            if (ini.ReadString(QStringLiteral("Race"), prefix + QString::number(i), QStringLiteral("lost")) !=
                QString::number(i))
                lost << prefix + QString::number(i);
    EXPECT_TRUE(lost.isEmpty()) << lost.join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".lock"))) << "the lock goes with its last writer";
}

#ifndef _WIN32
// The netdisk code is the first secret of a save; the folders come before it in the file.
// (The user's key file that cannot be made is the Linux build's; DPAPI has no such file.)
TEST_F(SettingsWriteTurnsTest, ASaveWhoseSecretCannotBeProtectedWritesNothing) {
    ServiceSettings old = DialogFields(1);
    SaveDialogSettings(Folder(), old);
    ServiceSettings edited = DialogFields(2);
    edited.baidu.B_N_flag = 1;
    edited.baidu.B_N_code = QStringLiteral("code");
    // A configuration folder that is a file: the user's secret key cannot be made.
    QFile blocker(dir_.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", blocker.fileName().toLocal8Bit());
    EXPECT_THROW(SaveDialogSettings(Folder(), edited), AppError);
    qputenv("XDG_CONFIG_HOME", savedHome);
    const ServiceSettings now = Load();
    EXPECT_EQ(now.Bak_path, old.Bak_path);
    EXPECT_EQ(now.baidu.B_N_flag, 0);
    EXPECT_EQ(now.ftp.F_password, old.ftp.F_password);
}
#endif

}  // namespace
