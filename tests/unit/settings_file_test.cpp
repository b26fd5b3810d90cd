/*
 * Checks how settings travel between ini files and their structs, with real files in temporary
 * folders. The fixture's tests work on the service's config file: loops over the key table write a
 * sample per key and compare the loaded fields, while other tests save through the writers and
 * read back both the raw text and the loaded values. The SetupSettings tests write setup.ini by
 * hand and load it, to pin the defaults and what happens to values that are out of range or cannot
 * be parsed. The tests share no files, as each one makes its own folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <optional>
#include <tuple>

#include "base/AppError.h"
#include "config/FolderPath.h"
#include "config/IniFile.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "config/SettingsKeys.h"
#include "config/SetupSettings.h"
#include "logs/LogWriter.h"
#include "support/QtPrinters.h"

namespace {

// Literals go through UTF-8 explicitly because the tests hold Chinese text, which a Latin-1
// conversion would garble.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// A file that cannot be opened gives the same empty result as an empty one, so a check that some
// text is absent needs another check that expected text is present.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value a key has in the settings, as text, whatever its type.
QString FieldText(const ServiceSettings& s, const SettingKey& k) {
    // The type picks the accessor. Callers pass keys for which InServiceSettings() holds, since
    // the others have no field in this struct.
    return k.type == SettingType::Integer ? QString::number(k.Integer(s)) : k.Text(s);
}

// A distinct value per key: its position in the table, for texts with a Chinese word.
QString SampleValue(const SettingKey& k, int position) {
    // At position 3 an integer key gets 103 and a text key gets 值3 followed by its own name, so
    // two keys read into each other's fields show up as a mismatch.
    return k.type == SettingType::Integer ? QString::number(100 + position)
                                          : S("值") + QString::number(position) + k.key.toString();
}

// Assigns through what the accessor returns, so on a non-const struct it must yield a reference to
// the field and not a copy.
void SetField(ServiceSettings& s, const SettingKey& k, const QString& text) {
    if (k.type == SettingType::Integer)
        k.Integer(s) = text.toInt();
    else
        k.Text(s) = text;
}

class SettingsFileTest : public ::testing::Test {
protected:
    QString Folder() const { return dir_.path(); }
    // Writing through this goes round the settings writers, so a secret lands in the file as plain
    // text, just as if typed by hand.
    IniFile Ini() const { return IniFile(ConfigFilePath(Folder())); }
    bool HasErrorLog() const { return QFile::exists(dir_.filePath(QStringLiteral("ErrorLog"))); }
    // A file the settings writers made is UTF-16LE with its mark.
    QString FileText() const {
        // Read as UTF-8, the text would have a zero byte after each ASCII letter; searches would
        // find nothing, and the checks that secrets are absent would pass for the wrong reason.
        QStringDecoder utf16(QStringConverter::Utf16LE);
        return utf16.decode(ReadAll(ConfigFilePath(Folder())));
    }

    // Must stay above log_, whose initialiser calls dir_.path(). Members are destroyed in reverse
    // order, so the log writer also goes before the folder is removed.
    QTemporaryDir dir_;
    LogWriter log_{dir_.path()};
};

// Defaults are written down twice, in the key table and in the struct's own initialisers. A change
// to one of them without the other fails here, with the key's name in the message.
TEST_F(SettingsFileTest, TableDefaultsAreTheServiceSettingsDefaults) {
    const ServiceSettings fresh;
    for (const SettingKey& k : AllSettingKeys()) {
        if (!k.InServiceSettings()) continue;
        const QString tableDefault =
            k.type == SettingType::Integer ? QString::number(k.integerDefault) : k.textDefault.toString();
        EXPECT_EQ(FieldText(fresh, k), tableDefault) << k.key.toString().toStdString();
    }
}

TEST_F(SettingsFileTest, LoaderGivesEveryDefaultForAMissingOrEmptyFile) {
    for (bool createEmpty : {false, true}) {
        // The temporary QFile closes at the end of the statement and leaves a file of zero bytes.
        // It stays for the rest of the test, so the pass without a file has to come first.
        if (createEmpty) QFile(ConfigFilePath(Folder())).open(QIODevice::WriteOnly);
        ServiceSettings loaded;
        // Fields start at 7, which suits both types, because a loader that merely left absent keys
        // alone would otherwise pass on the struct's own defaults.
        for (const SettingKey& k : AllSettingKeys()) {
            if (k.InServiceSettings()) SetField(loaded, k, QStringLiteral("7"));  // anything but the default
        }
        LoadServiceSettings(Folder(), loaded, log_);
        const ServiceSettings fresh;
        for (const SettingKey& k : AllSettingKeys()) {
            if (k.InServiceSettings()) {
                EXPECT_EQ(FieldText(loaded, k), FieldText(fresh, k)) << k.key.toString().toStdString();
            }
        }
        // Literal expectations beside the comparison with a fresh struct: if the loader and the
        // struct drifted together, the loop above would not notice.
        EXPECT_TRUE(loaded.IsBackup());
        EXPECT_EQ(loaded.ftp.F_port, 21);
    }
}

TEST_F(SettingsFileTest, LoaderReadsEveryKeyOfTheFiveSections) {
    int position = 0;
    // The position advances for keys outside ServiceSettings too. The checking loop below counts
    // the same way, before it tests InServiceSettings(), or its expected values would slip out of
    // step.
    for (const SettingKey& k : AllSettingKeys()) {
        Ini().WriteString(k.section.toString(), k.key.toString(), SampleValue(k, position++));
    }
    ServiceSettings loaded;
    LoadServiceSettings(Folder(), loaded, log_);
    position = 0;
    for (const SettingKey& k : AllSettingKeys()) {
        QString expected = SampleValue(k, position++);
        // The samples carry no final separator and the loader adds one to these two folders, so
        // the expected text has to go through the same function.
        if (k.key == u"Bak_path" || k.key == u"Restore_path") expected = FolderPath::WithSeparator(expected);
        if (k.InServiceSettings()) {
            EXPECT_EQ(FieldText(loaded, k), expected) << k.key.toString().toStdString();
        }
    }
}

TEST_F(SettingsFileTest, FoldersAreLoadedWithTheirLastSeparator) {
    // A folder typed without it would have the files written beside it (D:\restorea.jpg).
    const QList<std::pair<QString, QString>> cases{{S("D:\\图文\\恢复"), S("D:\\图文\\恢复\\")},
                                                   {S("D:\\图文\\恢复\\"), S("D:\\图文\\恢复\\")},
                                                   {S("/srv/恢复"), S("/srv/恢复/")},
                                                   {S("/srv/恢复/"), S("/srv/恢复/")},
                                                   {S("D:/图文/恢复"), S("D:/图文/恢复/")},
                                                   {S("\\\\nas\\share/恢复"), S("\\\\nas\\share/恢复/")},
                                                   {S("恢复"), S("恢复") + QDir::separator()},
                                                   {QString(), QString()}};
    // The added separator follows the path's own style: a path with backslashes alone gets a
    // backslash, the mixed share path gets a slash, and a bare name gets the platform's. An empty
    // path stays empty, since a lone separator would name the root.
    for (const auto& [written, loaded] : cases) {
        Ini().WriteString(QStringLiteral("Path_Cfg"), QStringLiteral("Bak_path"), written);
        Ini().WriteString(QStringLiteral("Path_Cfg"), QStringLiteral("Restore_path"), written);
        ServiceSettings settings;
        LoadServiceSettings(Folder(), settings, log_);
        EXPECT_EQ(settings.Bak_path, loaded) << written.toStdString();
        EXPECT_EQ(settings.Restore_path, loaded) << written.toStdString();
    }
}

TEST_F(SettingsFileTest, PortWithLettersOrMissingReads21) {
    // The stored value is the key's own name, text that holds no number at all.
    Ini().WriteString(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_port"), QStringLiteral("F_port"));
    ServiceSettings loaded;
    // 0 replaces the struct's own default, so the 21 checked below can only have come from the
    // loader.
    loaded.ftp.F_port = 0;
    LoadServiceSettings(Folder(), loaded, log_);
    EXPECT_EQ(loaded.ftp.F_port, 21);
}

// Two writers share one file here. Tokens are stored first by key name, then the dialog saves a
// struct that knows nothing of them; afterwards the dialog's values and the stored tokens must
// both load.
TEST_F(SettingsFileTest, DialogSaveWritesItsKeysProtectedAndKeepsLearnedTokens) {
    ServiceSettings learned;
    learned.baidu.B_N_access_token = QStringLiteral("baidu-access");
    learned.baidu.B_N_expires_in = 2592000;
    learned.dingtalk.D_access_token = QStringLiteral("ding-access");
    learned.dingtalk.D_spaceid = QStringLiteral("space-1");
    learned.dingtalk.D_folderuid = QStringLiteral("folder-uuid");
    WriteServiceKeys(Folder(), learned,
                     {u"B_N_access_token", u"B_N_expires_in", u"D_access_token", u"D_spaceid", u"D_folderuid"});

    // A fresh struct, so its Baidu token and lifetime are not the learned ones. A dialog save that
    // wrote out the whole struct would replace the stored values with these.
    ServiceSettings edited;
    edited.M_flag0 = 0;
    edited.M_flag1 = 1;
    edited.Restore_path = S("D:\\图文\\恢复\\");
    edited.ftp.F_flag = 1;
    edited.ftp.F_port = 2121;
    edited.ftp.F_password = S("ftp密码");
    edited.baidu.B_N_code = QStringLiteral("auth-code");
    edited.dingtalk.D_clientsecret = QStringLiteral("client-secret");
    // A wrong value on purpose: if the dialog wrote this key, loading would give this text in
    // place of ding-access.
    edited.dingtalk.D_access_token = QStringLiteral("must not be written by the dialog");
    SaveDialogSettings(Folder(), edited);

    const QString text = FileText();
    // Finding the path shows that the file was read and decoded, which gives the absence checks
    // below their meaning. It also shows that folders are stored in clear, with single
    // backslashes.
    EXPECT_TRUE(text.contains(S("Restore_path=D:\\图文\\恢复\\")));
    // The first three secrets come from the dialog save and the last two from WriteServiceKeys, so
    // both writers are held to protecting what they store.
    for (const char* plain : {"ftp密码", "auth-code", "client-secret", "baidu-access", "ding-access"}) {
        EXPECT_FALSE(text.contains(S(plain))) << plain;
    }
    ServiceSettings loaded;
    LoadServiceSettings(Folder(), loaded, log_);
    EXPECT_EQ(loaded.M_flag0, 0);
    EXPECT_EQ(loaded.M_flag1, 1);
    EXPECT_EQ(loaded.Restore_path, S("D:\\图文\\恢复\\"));
    EXPECT_EQ(loaded.ftp.F_port, 2121);
    EXPECT_EQ(loaded.ftp.F_password, S("ftp密码"));
    EXPECT_EQ(loaded.baidu.B_N_code, QStringLiteral("auth-code"));
    EXPECT_EQ(loaded.dingtalk.D_clientsecret, QStringLiteral("client-secret"));
    EXPECT_EQ(loaded.baidu.B_N_access_token, QStringLiteral("baidu-access"));
    EXPECT_EQ(loaded.baidu.B_N_expires_in, 2592000);
    EXPECT_EQ(loaded.dingtalk.D_access_token, QStringLiteral("ding-access"));
    EXPECT_EQ(loaded.dingtalk.D_spaceid, QStringLiteral("space-1"));
    EXPECT_EQ(loaded.dingtalk.D_folderuid, QStringLiteral("folder-uuid"));
    // Reading the protected values back must not have logged an error either; the log writer works
    // in this same folder.
    EXPECT_FALSE(HasErrorLog());
}

// A value without the protected form counts as the secret itself, both when the whole file is
// loaded and when the single key is read.
TEST_F(SettingsFileTest, PlainSecretWrittenByHandIsReadAsItIs) {
    Ini().WriteString(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_password"), QStringLiteral("typed"));
    ServiceSettings loaded;
    LoadServiceSettings(Folder(), loaded, log_);
    EXPECT_EQ(loaded.ftp.F_password, QStringLiteral("typed"));
    EXPECT_EQ(ReadSecret(Folder(), SettingsSection::kFtp, u"F_password", log_).value, QStringLiteral("typed"));
}

TEST_F(SettingsFileTest, SingleKeyWritersAndReaders) {
    WriteSecret(Folder(), SettingsSection::kDingtalk, u"D_access_token", QStringLiteral("tok"));
    // ReadSettingText returns the stored form, while ReadSecret on the next line undoes the
    // protection. Reading a secret with the former would hand the caller the protected text.
    EXPECT_TRUE(IsProtectedSecret(ReadSettingText(Folder(), SettingsSection::kDingtalk, u"D_access_token")));
    EXPECT_EQ(ReadSecret(Folder(), SettingsSection::kDingtalk, u"D_access_token", log_).value, QStringLiteral("tok"));

    WriteSettingText(Folder(), SettingsSection::kDingtalk, u"D_useruid", QStringLiteral("uid"));
    WriteSettingInteger(Folder(), SettingsSection::kDingtalk, u"D_expires_in", 7200);
    EXPECT_EQ(ReadSettingText(Folder(), SettingsSection::kDingtalk, u"D_useruid"), QStringLiteral("uid"));
    EXPECT_EQ(ReadSettingInteger(Folder(), SettingsSection::kDingtalk, u"D_expires_in", 0), 7200);

    // The known key stands first on purpose. Names have to be checked before anything is written,
    // or D_useruid would already have been overwritten from the blank settings when MoreSoft
    // throws; the next line expects uid to be intact.
    EXPECT_THROW(WriteServiceKeys(Folder(), ServiceSettings{}, {u"D_useruid", u"MoreSoft"}), AppError);
    EXPECT_EQ(ReadSettingText(Folder(), SettingsSection::kDingtalk, u"D_useruid"), QStringLiteral("uid"));
}

TEST_F(SettingsFileTest, OtherSectionSwitches) {
    // With no file yet, an absent switch reads as 0 and an absent id as -1.
    EXPECT_EQ(ReadMoreSoft(Folder()), 0);
    EXPECT_EQ(ReadSoftId(Folder()), -1);
    WriteSoftId(Folder(), 51);
    Ini().WriteString(QStringLiteral("Other"), QStringLiteral("MoreSoft"), QStringLiteral("1"));
    EXPECT_EQ(ReadSoftId(Folder()), 51);
    EXPECT_EQ(ReadMoreSoft(Folder()), 1);
}

TEST_F(SettingsFileTest, WriteIntoAnUnusableFolderThrows) {
    // A plain file takes the folder's place. Nothing can be created beneath it whichever account
    // runs the test, whereas root could still write into a read-only folder.
    QFile(dir_.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    EXPECT_THROW(SaveDialogSettings(dir_.filePath(QStringLiteral("file")), ServiceSettings{}), AppError);
}

// Most values are compared with literals, so changing one of those defaults in the struct alone
// fails here; the driver name is compared with the struct itself.
TEST(SetupSettings, MissingFileKeepsTheBuiltInDefaults) {
    QTemporaryDir dir;
    const SetupSettings loaded = LoadSetupSettings(dir.path());
    const SetupSettings defaults;
    EXPECT_EQ(loaded.odbcDriver, defaults.odbcDriver);
    EXPECT_EQ(loaded.baiduOAuthHost, QStringLiteral("openapi.baidu.com"));
    EXPECT_EQ(loaded.dingtalkLegacyApiHost, QStringLiteral("oapi.dingtalk.com"));
    EXPECT_EQ(loaded.ftpPartPauseMs, 100);
    EXPECT_EQ(loaded.listMaxEntries, 5000);
    EXPECT_EQ(loaded.ntpServer, QStringLiteral("ntp.aliyun.com"));
    EXPECT_EQ(loaded.webAddress, QString());
    EXPECT_EQ(loaded.dbLoginTimeoutSeconds, 15);
    EXPECT_EQ(loaded.dbQueryTimeoutSeconds, 60);
}

TEST(SetupSettings, DatabaseTimeOutsBelowOneSecondKeepTheirDefaults) {
    // 0 would tell the driver to wait for ever, which is what the time-outs are there to end.
    const std::tuple<const char*, int, int> cases[] = {
        {"LoginTimeoutSeconds=5\nQueryTimeoutSeconds=120\n", 5, 120},
        {"LoginTimeoutSeconds=0\nQueryTimeoutSeconds=-3\n", 15, 60},
        {"LoginTimeoutSeconds=soon\n", 15, 60},
    };
    for (const auto& [keys, login, query] : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("setup.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Db]\n") + keys);
        // Closing flushes QFile's buffer; without it the loader could open the file while it is
        // still empty and report the defaults.
        file.close();
        const SetupSettings s = LoadSetupSettings(dir.path());
        EXPECT_EQ(s.dbLoginTimeoutSeconds, login) << keys;
        EXPECT_EQ(s.dbQueryTimeoutSeconds, query) << keys;
    }
}

// Encrypt is yes, no or left to the driver; a certificate no authority signed is trusted only
// when the administrator says so.
TEST(SetupSettings, EncryptIsYesNoOrTheDriversDefault) {
    // Values are trimmed and matched without regard to case. An unknown word acts like an absent
    // key, so maybe gives no value rather than false, and perhaps leaves the certificate
    // untrusted.
    const std::tuple<const char*, std::optional<bool>, bool> cases[] = {
        {"", std::nullopt, false},
        {"Encrypt=yes\n", true, false},
        {"Encrypt=No\nTrustServerCertificate=YES\n", false, true},
        {"Encrypt= false \nTrustServerCertificate=1\n", false, true},
        {"Encrypt=maybe\nTrustServerCertificate=perhaps\n", std::nullopt, false},
    };
    for (const auto& [keys, encrypt, trust] : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("setup.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Db]\n") + keys);
        file.close();
        const SetupSettings s = LoadSetupSettings(dir.path());
        // The comparison is between optionals: an explicit no must arrive as false, distinct from
        // the empty optional that leaves the choice to the driver.
        EXPECT_EQ(s.dbEncrypt, encrypt) << keys;
        EXPECT_EQ(s.dbTrustServerCertificate, trust) << keys;
    }
}

TEST(SetupSettings, PickIntervalIsWholeMillisecondsOfAtLeast100) {
    // Two different fallbacks meet here. A whole number below the floor is raised to it, so 99 and
    // -2000 both give 100, while text that is not entirely a number, such as 200ms or 1e3, gives
    // the default 2000.
    const std::pair<const char*, int> cases[] = {
        {"", 2000},  // key absent: today's rhythm
        {"PickIntervalMs=200\n", 200},
        {"PickIntervalMs= 350 \n", 350},
        {"PickIntervalMs=100\n", 100},
        {"PickIntervalMs=99\n", 100},
        {"PickIntervalMs=0\n", 100},
        {"PickIntervalMs=-2000\n", 100},
        {"PickIntervalMs=fast\n", 2000},
        {"PickIntervalMs=\n", 2000},
        {"PickIntervalMs=1e3\n", 2000},
        {"PickIntervalMs=200ms\n", 2000},
        {"PickIntervalMs=99999999999\n", 2000},  // beyond an integer: not a number either
    };
    for (const auto& [keys, expected] : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("setup.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Service]\n") + keys);
        file.close();
        EXPECT_EQ(LoadSetupSettings(dir.path()).pickIntervalMs, expected) << keys;
    }
}

// Both counts are clamped into 1..8; a value that is no number keeps the default.
TEST(SetupSettings, ParallelFilesAndRowsAreOneToEight) {
    struct Case {
        const char* keys;
        int files;
        int rows;
    };
    // The two defaults differ, 4 files and 1 row, and the keys are independent: the last case sets
    // rows alone and files keep their 4. Out of range, 64 becomes 8 and -3 becomes 1.
    const Case cases[] = {
        {"", 4, 1},
        {"ParallelFiles=1\nParallelRows=1\n", 1, 1},
        {"ParallelFiles=8\nParallelRows=8\n", 8, 8},
        {"ParallelFiles=0\nParallelRows=0\n", 1, 1},
        {"ParallelFiles=-3\nParallelRows=-3\n", 1, 1},
        {"ParallelFiles=64\nParallelRows=64\n", 8, 8},
        {"ParallelFiles=many\nParallelRows=many\n", 4, 1},
        {"ParallelRows=4\n", 4, 4},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("setup.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Transfer]\n") + c.keys);
        file.close();
        const SetupSettings setup = LoadSetupSettings(dir.path());
        EXPECT_EQ(setup.parallelFiles, c.files) << c.keys;
        EXPECT_EQ(setup.parallelRows, c.rows) << c.keys;
    }
}

TEST(SetupSettings, MissingAfterMinutesIsWholeMinutesOfAtLeastZero) {
    // Unlike the pick interval, a negative number is not raised to the lowest allowed value: -1
    // gives 60, because 0 has a meaning of its own. 1.5 is refused as a whole and not cut to 1.
    const std::pair<const char*, int> cases[] = {
        {"", 60},  // key absent: an hour
        {"MissingAfterMinutes=5\n", 5},
        {"MissingAfterMinutes= 90 \n", 90},
        {"MissingAfterMinutes=0\n", 0},  // at first sight
        {"MissingAfterMinutes=-1\n", 60},
        {"MissingAfterMinutes=soon\n", 60},
        {"MissingAfterMinutes=\n", 60},
        {"MissingAfterMinutes=1.5\n", 60},
        {"MissingAfterMinutes=99999999999\n", 60},
    };
    for (const auto& [keys, expected] : cases) {
        // A new folder for each case, so no setup.ini from an earlier case can supply a value.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("setup.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Service]\n") + keys);
        file.close();
        EXPECT_EQ(LoadSetupSettings(dir.path()).missingAfterMinutes, expected) << keys;
    }
}

TEST(SetupSettings, EveryKeyOverridesItsDefault) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("setup.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "\xEF\xBB\xBF"
        "[Db]\nOdbcDriver=PostgreSQL Unicode\n"
        "[Http]\nUserAgent=ua\nCaBundle=/tmp/ca.pem\n"
        "[Baidu]\nAppId=1\nAppKey=ak\nSecretKey=sk\nOAuthHost=127.0.0.1:8443\nApiHost=127.0.0.1:8444\n"
        "UploadHost=127.0.0.1:8445\nDownloadUserAgent=dl\n"
        "[Dingtalk]\nApiHost=127.0.0.1:9443\nLegacyApiHost=127.0.0.1:9444\n"
        "[Site]\nWebAddress=https://127.0.0.1:7443\nCopyrightLabel=\xE7\x89\x88\xE6\x9D\x83\nCopyrightLine=line\n"
        "Phone=123\nQQ=456\nQQHost=qq.example\n"
        "[Update]\nPublicKey=pk\n[Ftp]\nPartPauseMs=0\n[Time]\nNtpServer=127.0.0.1:1123\n[List]\nMaxEntries=250\n"
        "[Service]\nPickIntervalMs=300\n");
    file.close();
    const SetupSettings s = LoadSetupSettings(dir.path());
    // ApiHost occurs under both [Baidu] and [Dingtalk], and the hosts differ in their ports, so a
    // key read from the wrong section or into the wrong field gives a mismatch.
    const std::pair<QString, const char*> expected[] = {
        {s.odbcDriver, "PostgreSQL Unicode"},
        {s.userAgent, "ua"},
        {s.caBundle, "/tmp/ca.pem"},
        {s.baiduAppId, "1"},
        {s.baiduAppKey, "ak"},
        {s.baiduSecretKey, "sk"},
        {s.baiduOAuthHost, "127.0.0.1:8443"},
        {s.baiduApiHost, "127.0.0.1:8444"},
        {s.baiduUploadHost, "127.0.0.1:8445"},
        {s.baiduDownloadUserAgent, "dl"},
        {s.dingtalkApiHost, "127.0.0.1:9443"},
        {s.dingtalkLegacyApiHost, "127.0.0.1:9444"},
        {s.webAddress, "https://127.0.0.1:7443"},
        {s.copyrightLabel, "版权"},
        {s.copyrightLine, "line"},
        {s.phone, "123"},
        {s.qq, "456"},
        {s.qqHost, "qq.example"},
        {s.updatePublicKey, "pk"},
        {s.ntpServer, "127.0.0.1:1123"},
    };
    for (const auto& [value, text] : expected) EXPECT_EQ(value, S(text));
    // Zero is accepted as it stands for this pause, in contrast to the pick interval with its
    // floor of 100.
    EXPECT_EQ(s.ftpPartPauseMs, 0);
    EXPECT_EQ(s.listMaxEntries, 250);
    EXPECT_EQ(s.pickIntervalMs, 300);
}

}  // namespace
