// Secrets in the user's own scope and in the service's: each opens only in its own scope, an
// unreadable one is reported and kept, the service's key folder admits no other account, and a
// user's secrets move into the service's scope. On Linux two accounts are two key folders: the
// user's under XDG_CONFIG_HOME, the service's under the data folder.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/AppError.h"
#include "config/SecretMove.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "logs/LogWriter.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/SecretScopes.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Section and key as config.ini holds them. Error records name a setting as "[section] key", so
// this one is looked for in the log as "[Ftp_Cfg] F_password".
const SettingName kFtpPassword{QStringLiteral("Ftp_Cfg"), QStringLiteral("F_password")};
const SettingName kBaiduCode{QStringLiteral("Baidu_NetDisk_Cfg"), QStringLiteral("B_N_code")};
const SettingName kDingtalkSecret{QStringLiteral("Dingtalk_Cfg"), QStringLiteral("D_clientsecret")};

// Each test gets its own temporary folder with alice as the current user. The scope itself is
// process-wide state, not a member, so a test that switches it affects whatever runs next until
// TearDown switches it back.
class SecretScopeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Data())); }
    // Without this the next test would start in the service's scope, pointing at a data folder
    // that is deleted together with this fixture.
    void TearDown() override { UseUserSecretScope(); }

    QString Data() const { return dir_.filePath(QStringLiteral("data")); }
    QString KeyFolder() const { return Data() + QStringLiteral("/private"); }
    QByteArray UserConfig(const char* user) const {
        return dir_.filePath(QString::fromLatin1(user) + QStringLiteral("/config")).toLocal8Bit();
    }
    // Keep the result in a named variable: the other account lasts as long as that object does,
    // and the blocks below end it by closing their braces.
    ScopedEnv AsUser(const char* user) const { return ScopedEnv("XDG_CONFIG_HOME", UserConfig(user)); }

    void UseScope(platform::SecretScope scope) const {
        if (scope == platform::SecretScope::kService)
            UseServiceSecretScope(Data());
        else
            UseUserSecretScope();
    }

    void Write(const SettingName& name, const QString& plain) const {
        WriteSecret(Data(), name.section, name.key, plain);
    }
    // The text as it lies in the file, marker included and not opened. Comparing it shows whether
    // a value was rewritten, which comparing the opened secret could not show.
    QString Stored(const SettingName& name) const { return ReadSettingText(Data(), name.section, name.key); }
    QByteArray ConfigBytes() const { return ReadFileBytes(ConfigFilePath(Data())); }
    QString ErrorLog() const { return ReadErrorLogText(Data()); }

    // Must stay the first member: alice_ and log_ are initialised after it, in declaration order,
    // and both build their paths from it.
    QTemporaryDir dir_;
    ScopedEnv alice_{"XDG_CONFIG_HOME", UserConfig("alice")};
    LogWriter log_{Data()};
};

// Protects and reads one text in each scope in turn. The stored text's marker tells the scopes
// apart, which is why the two markers must differ, and reading a value in its own scope must leave
// the error log empty.
TEST_F(SecretScopeTest, EachScopeRoundTripsUnderItsOwnMarker) {
    const struct {
        platform::SecretScope scope;
        QStringView marker;
    } cases[] = {{platform::SecretScope::kUser, kSecretMarker},
                 {platform::SecretScope::kService, kServiceSecretMarker}};
    for (const auto& c : cases) {
        UseScope(c.scope);
        const QString stored = ProtectSecret(S("密码;}x"));
        EXPECT_TRUE(stored.startsWith(c.marker)) << stored.toStdString();
        EXPECT_TRUE(IsProtectedSecret(stored));
        const SecretRead read = ReadSecretText(stored, &log_, QStringLiteral("[Ftp_Cfg] F_password"));
        EXPECT_FALSE(read.unreadable) << read.reason.toStdString();
        EXPECT_EQ(read.value, S("密码;}x"));
    }
    EXPECT_NE(kSecretMarker, kServiceSecretMarker);
    EXPECT_EQ(ErrorLog(), QString());
}

// Through the settings loader and the dialog's save, as the stores and the storage dialog read
// and write them.
TEST_F(SecretScopeTest, AValueOfTheOtherScopeIsUnreadableNamedAndKeptUntilANewOneIsSaved) {
    const struct {
        const char* name;
        platform::SecretScope writer;
        platform::SecretScope reader;
    } cases[] = {
        {"the service's value read by the user", platform::SecretScope::kService, platform::SecretScope::kUser},
        {"the user's value read by the service", platform::SecretScope::kUser, platform::SecretScope::kService}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one data folder. Left in place, the first case's error records would
        // satisfy the second case's log checks even if the second load reported nothing.
        QFile::remove(ConfigFilePath(Data()));
        QDir(Data() + QStringLiteral("/ErrorLog")).removeRecursively();
        UseScope(c.writer);
        Write(kFtpPassword, S("ftp密码"));
        Write(kDingtalkSecret, S("dt secret"));
        // Taken after both writes and before the scope changes, so that the comparison below
        // covers the load as well as the single read.
        const QByteArray before = ConfigBytes();

        UseScope(c.reader);
        ServiceSettings loaded;
        const SettingNames unreadable = LoadServiceSettings(Data(), loaded, log_);
        // The names come in this fixed order. kBaiduCode was never written and is not listed: a
        // missing value is not an unreadable one.
        EXPECT_EQ(unreadable, (SettingNames{kFtpPassword, kDingtalkSecret}));
        EXPECT_EQ(loaded.ftp.F_password, QString());
        EXPECT_TRUE(ReadSecret(Data(), kFtpPassword.section, kFtpPassword.key, log_).unreadable);
        const QString records = ErrorLog();
        EXPECT_TRUE(records.contains(QStringLiteral("[Ftp_Cfg] F_password"))) << records.toStdString();
        EXPECT_TRUE(records.contains(QStringLiteral("[Dingtalk_Cfg] D_clientsecret")));
        EXPECT_TRUE(records.contains(kRetypeSecretText));
        // The record may name the setting, but must not carry its plain text.
        EXPECT_FALSE(records.contains(S("ftp密码")));
        EXPECT_EQ(ConfigBytes(), before) << "reading changes nothing";

        // The dialog saves with the password left empty: the stored value stays; the secret
        // typed again is saved in the reader's scope.
        loaded.dingtalk.D_clientsecret = S("typed again");
        const QString storedPassword = Stored(kFtpPassword);
        // loaded.ftp.F_password is still empty from the failed load. An empty secret at this point
        // therefore means "not changed"; taking it as "erase" would destroy a value that the other
        // scope can still open.
        SaveDialogSettings(Data(), loaded);
        EXPECT_EQ(Stored(kFtpPassword), storedPassword);
        // Still in the reader's scope, so success here proves that the retyped secret replaced the
        // writer's value with one this side can open.
        EXPECT_EQ(ReadSecret(Data(), kDingtalkSecret.section, kDingtalkSecret.key, log_).value, S("typed again"));
    }
}

TEST_F(SecretScopeTest, PlainAndUnknownTextsAreNoSecretsOfEitherScope) {
    for (platform::SecretScope scope : {platform::SecretScope::kUser, platform::SecretScope::kService}) {
        UseScope(scope);
        // The last two resemble marked secrets but carry neither known marker, so they count as
        // plain text and come back unchanged instead of being reported as unreadable.
        for (const QString& text : {QString(), S("typed by hand"), S("enc:v2:abc"), S("enc:svc2:abc")}) {
            const SecretRead read = ReadSecretText(text, &log_, QStringLiteral("x"));
            EXPECT_FALSE(read.unreadable);
            EXPECT_EQ(read.value, text);
        }
    }
    EXPECT_EQ(ErrorLog(), QString());
}

#ifndef _WIN32

// Permission bits of the path itself: lstat does not follow a link. A failed call gives -1, which
// equals no real mode, so a missing file fails the comparison instead of passing by chance.
int ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

bool Chmod(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; }

// Protecting a first value creates both the folder and the key. The modes leave access to the
// owner alone, and alice's own key file must not appear, because the service's scope does not use
// the user's configuration folder.
TEST_F(SecretScopeTest, TheServiceKeyIsMadePrivateInTheDataFolderApartFromTheUsers) {
    UseServiceSecretScope(Data());
    const QString stored = ProtectSecret(S("x"));
    EXPECT_EQ(ModeOf(KeyFolder()), 0700);
    EXPECT_EQ(ModeOf(KeyFolder() + QStringLiteral("/secret.key")), 0600);
    // Hidden files are listed too, so a leftover temporary file beside the key would be noticed
    // even if its name began with a dot.
    EXPECT_EQ(QDir(KeyFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("secret.key")});
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(UserConfig("alice")) + QStringLiteral("/yingce/secret.key")));
    EXPECT_EQ(ReadSecretText(stored, &log_, {}).value, S("x"));
}

// Whoever else could read or replace the service's key could open every secret of it.
TEST_F(SecretScopeTest, AServiceKeyFolderThatOthersCouldReachIsRefused) {
    // Each case spoils one thing in an otherwise good folder. The function returns whether the
    // damage really took place, and the test asserts that, since an undamaged folder would prove
    // nothing.
    const struct {
        const char* name;
        std::function<bool(const QString& keyFolder, const QString& elsewhere)> damage;
    } cases[] = {
        {"the folder is a link",
         [](const QString& keyFolder, const QString& elsewhere) {
             // The real folder moves away with its modes and key intact and a link takes its
             // place. The key is still reachable through the link, so the link alone must cause
             // the refusal.
             return QDir().rename(keyFolder, elsewhere) && QFile::link(elsewhere, keyFolder);
         }},
        {"the folder is readable by the group",
         [](const QString& keyFolder, const QString&) { return Chmod(keyFolder, 0750); }},
        {"the folder is open to everyone",
         [](const QString& keyFolder, const QString&) { return Chmod(keyFolder, 0707); }},
        {"the key is readable by others",
         [](const QString& keyFolder, const QString&) {
             // The folder keeps its 0700 here, so the key file's own mode has to be checked as
             // well as the folder's.
             return Chmod(keyFolder + QStringLiteral("/secret.key"), 0644);
         }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new data folder for every round (data1, data2 and so on), so that one case's damage
        // cannot cause the next one's refusal.
        const QString data = dir_.filePath(QStringLiteral("data%1").arg(++round));
        ASSERT_TRUE(QDir().mkpath(data));
        UseServiceSecretScope(data);
        const QString stored = ProtectSecret(S("secret"));
        const QString keyFolder = data + QStringLiteral("/private");
        // Read before the damage. In the link case the later read goes through the link and must
        // still find these bytes.
        const QByteArray key = ReadFileBytes(keyFolder + QStringLiteral("/secret.key"));
        ASSERT_TRUE(c.damage(keyFolder, data + QStringLiteral("/elsewhere")));

        const SecretRead read = ReadSecretText(stored, &log_, QStringLiteral("[Ftp_Cfg] F_password"));
        EXPECT_TRUE(read.unreadable);
        EXPECT_TRUE(read.reason.contains(QStringLiteral("refused"))) << read.reason.toStdString();
        // Caught by hand because the message matters too: the error must come from the refusal and
        // not from some other failure. Protecting must fail as reading does, or new secrets would
        // be sealed with an exposed key.
        try {
            ProtectSecret(S("new"));
            ADD_FAILURE() << "protected with a key others can reach";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("refused"))) << e.Message().toStdString();
        }
        EXPECT_EQ(ReadFileBytes(keyFolder + QStringLiteral("/secret.key")), key)
            << "the key is neither used nor replaced";
    }
}

// Renames onto config.ini in the data folder while it lives: each is one replacement of the file.
class ConfigReplacements {
public:
    // Counts IN_MOVED_TO, the event for a file renamed into the folder, so a write in place would
    // not be counted. The descriptor is non-blocking because Count reads until nothing is left,
    // and a blocking read would then wait forever.
    explicit ConfigReplacements(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~ConfigReplacements() { ::close(fd_); }
    // Reading takes the events out of the queue, so a second call would count only what came after
    // the first. The loop ends when read returns -1 for an empty queue.
    int Count() const {
        int count = 0;
        // Events are read in place through a cast pointer, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // An event without a name has len 0. Names are padded with null characters, and
                // QByteArray stops at the first of them, so the comparison sees the bare name.
                if (event->len > 0 && QByteArray(event->name) == "config.ini") ++count;
                // len includes the padding, so this step lands exactly on the next event.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int fd_;
};

// Sets up three values with three owners: alice's, bob's and the service's. Listing skips the
// service's, opening skips bob's, and storing rewrites alice's alone.
TEST_F(SecretScopeTest, TheUsersSecretsMoveIntoTheServicesScopeInOneWriteAndTheRestIsAskedAgain) {
    Write(kFtpPassword, S("ftp密码"));  // alice's own: readable by her window
    {
        const auto bob = AsUser("bob");  // another account's: nobody here opens it
        Write(kBaiduCode, S("bob's code"));
    }
    UseServiceSecretScope(Data());
    Write(kDingtalkSecret, S("already the service's"));
    const QString bobsCode = Stored(kBaiduCode);
    const QString servicesSecret = Stored(kDingtalkSecret);

    // The service's side lists, alice's window opens, the service's side stores.
    const QList<LockedSecret> locked = ListLockedSecrets(Data());
    // The secret written in the service's scope is absent, because the current scope opens it.
    ASSERT_EQ(locked.size(), 2);
    EXPECT_EQ(locked[0].name, kFtpPassword);
    EXPECT_EQ(locked[1].name, kBaiduCode);
    // Opens with the user's key although the service's scope is the current one. That user is
    // alice again, since bob's block has ended, so his value drops out of the result without an
    // error.
    const QList<OpenedSecret> opened = OpenWithUserScope(locked);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].name, kFtpPassword);
    EXPECT_EQ(opened[0].plain, S("ftp密码"));

    // Created after the setup's own writes to config.ini, which would otherwise be counted too.
    const ConfigReplacements replacements(Data());
    const SecretMoveResult result = StoreMovedSecrets(Data(), locked, opened, log_);
    EXPECT_EQ(replacements.Count(), 1);
    EXPECT_EQ(result.moved, SettingNames{kFtpPassword});
    // What was listed but not opened ends up here, so the two results together account for both
    // locked values.
    EXPECT_EQ(result.retype, SettingNames{kBaiduCode});

    EXPECT_TRUE(Stored(kFtpPassword).startsWith(kServiceSecretMarker));
    EXPECT_EQ(ReadSecret(Data(), kFtpPassword.section, kFtpPassword.key, log_).value, S("ftp密码"));
    EXPECT_EQ(Stored(kBaiduCode), bobsCode) << "never dropped";
    EXPECT_EQ(Stored(kDingtalkSecret), servicesSecret);
    const QString records = ErrorLog();
    EXPECT_TRUE(records.contains(QStringLiteral("[Baidu_NetDisk_Cfg] B_N_code"))) << records.toStdString();
    EXPECT_FALSE(records.contains(QStringLiteral("[Ftp_Cfg] F_password")));
    EXPECT_EQ(RetypeText(result.retype), S("以下设置已无法读取，请重新输入：[Baidu_NetDisk_Cfg] B_N_code"));
    EXPECT_TRUE(ListLockedSecrets(Data()).size() == 1) << "only bob's value is left";
}

// What the window hands back is taken only for a setting the service listed and only while the
// file still holds what was listed: a value saved meanwhile is not overwritten by an old one.
TEST_F(SecretScopeTest, TheMoveWritesOnlyListedValuesTheFileStillHolds) {
    Write(kFtpPassword, S("old password"));
    UseServiceSecretScope(Data());
    const QList<LockedSecret> locked = ListLockedSecrets(Data());
    QList<OpenedSecret> opened = OpenWithUserScope(locked);
    ASSERT_EQ(opened.size(), 1);
    // A setting that was never stored and so is not in the locked list, handed back as if it had
    // been asked for.
    opened.append({kBaiduCode, QString(), S("not asked for")});
    // Written in the service's scope, so the file's text no longer matches the listed one. Storing
    // the opened "old password" now would undo this newer value.
    Write(kFtpPassword, S("saved meanwhile"));
    const QByteArray before = ConfigBytes();

    const SecretMoveResult result = StoreMovedSecrets(Data(), locked, opened, log_);
    // Both entries are turned down: the password because its stored text changed, the other
    // because it was never listed.
    EXPECT_TRUE(result.moved.isEmpty());
    EXPECT_TRUE(result.retype.isEmpty()) << "the new value opens: nothing to type again";
    EXPECT_EQ(ConfigBytes(), before);
    EXPECT_EQ(ReadSecret(Data(), kFtpPassword.section, kFtpPassword.key, log_).value, S("saved meanwhile"));
}

// Both sides in one process, as a window does at start: in the user's scope the service's value
// is asked for again and nothing is written; in the service's scope the user's value moves.
TEST_F(SecretScopeTest, InOneProcessTheMoveOpensWhatTheUserStillCanAndKeepsTheRest) {
    Write(kFtpPassword, S("ftp密码"));
    {
        // Switches to the service's scope for this block only; the first move below already runs
        // in the user's scope again.
        const ScopedServiceSecrets service(Data());
        Write(kDingtalkSecret, S("the service's"));
    }
    const QByteArray userOnly = ConfigBytes();
    const SecretMoveResult inUserScope = MoveSecretsHere(Data(), log_);
    EXPECT_TRUE(inUserScope.moved.isEmpty());
    // The user's key cannot open the service's value, so it is asked for again. The FTP password
    // already opens in this scope and appears in neither list.
    EXPECT_EQ(inUserScope.retype, SettingNames{kDingtalkSecret});
    EXPECT_EQ(ConfigBytes(), userOnly);

    UseServiceSecretScope(Data());
    const SecretMoveResult inServiceScope = MoveSecretsHere(Data(), log_);
    EXPECT_EQ(inServiceScope.moved, SettingNames{kFtpPassword});
    EXPECT_TRUE(inServiceScope.retype.isEmpty());
    // A repeated move is harmless: every value now opens in the service's scope, so none is listed
    // as locked.
    EXPECT_TRUE(MoveSecretsHere(Data(), log_).moved.isEmpty()) << "nothing left to move";
}

#endif

}  // namespace
