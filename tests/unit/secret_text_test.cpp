/*
 * Checks how a secret becomes marked text and is read back with the key of the current user. Most
 * tests point XDG_CONFIG_HOME at a folder of their own through ScopedEnv, protect a value there,
 * which creates the key file on first use, and then read it under the same or a changed setup.
 * Reading never throws in these cases: it yields an empty text and a record in the error log.
 * Protecting throws when it has no usable key. The tests that look at key files run outside
 * Windows.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "base/AppError.h"
#include "config/SecretText.h"
#include "logs/LogWriter.h"
#include "platform/secret_protection.h"
#include "support/QtPrinters.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the user's configuration folder somewhere else for one test, as another user's would be.
class ScopedEnv {
public:
    // A null value unsets the variable, while an empty but non-null one sets it to empty. had_ is
    // kept beside old_ because qgetenv alone cannot tell an unset variable from an empty one when
    // restoring.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    QByteArray old_;
    bool had_;
};

class SecretTextTest : public ::testing::Test {
protected:
    QString ConfigHome(const QString& user) const { return dir_.filePath(user + QStringLiteral("/config")); }
    QString KeyPath(const QString& user) const { return ConfigHome(user) + QStringLiteral("/yingce/secret.key"); }
    // The result has to be kept in a variable. A discarded one would be destroyed at the end of
    // the statement and put the old folder back at once.
    ScopedEnv AsUser(const QString& user) const { return ScopedEnv("XDG_CONFIG_HOME", ConfigHome(user).toLocal8Bit()); }

    // The error log's text without the byte-order marks that start every record.
    QString ErrorLogText() const {
        QString text;
        const QDir folder(dir_.filePath(QStringLiteral("ErrorLog")));
        for (const QString& name : folder.entryList(QDir::Files)) {
            const QByteArray bytes = ReadAll(folder.filePath(name));
            // The log is UTF-16, two bytes to a unit, hence half the byte count.
            text += QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        }
        return text.remove(QChar(0xFEFF));
    }

    // Declared before log_, which takes its path when it is constructed.
    QTemporaryDir dir_;
    LogWriter log_{dir_.path()};
};

// The samples cover punctuation, Chinese text, characters outside the basic plane, which take two
// UTF-16 units each, and a text of 10000 characters.
TEST_F(SecretTextTest, RoundTripHidesThePlainText) {
    const auto user = AsUser(QStringLiteral("alice"));
    const QString values[] = {S("p@ss;word}"), S("密码：图文备份"), S("😀 𠀀 공간"), QString(10000, u'z')};
    for (const QString& plain : values) {
        const QString stored = ProtectSecret(plain);
        EXPECT_TRUE(stored.startsWith(kSecretMarker.toString()));
        EXPECT_FALSE(stored.contains(plain));
        // Equal secrets therefore give different stored texts, so stored texts cannot be compared
        // to find out whether a secret changed.
        EXPECT_NE(ProtectSecret(plain), stored);  // a fresh nonce every time
        EXPECT_EQ(UnprotectSecret(stored, &log_), plain);
    }
    EXPECT_EQ(ErrorLogText(), QString());
}

// Text without the known marker is returned as it is, so values typed into the file by hand keep
// working, and none of these reads is logged as an error.
TEST_F(SecretTextTest, EmptyAndPlainValuesPassUnchanged) {
    const auto user = AsUser(QStringLiteral("alice"));
    EXPECT_EQ(ProtectSecret(QString()), QString());
    EXPECT_FALSE(QFile::exists(KeyPath(QStringLiteral("alice"))));  // nothing protected, no key made
    EXPECT_EQ(UnprotectSecret(QString(), &log_), QString());
    EXPECT_EQ(UnprotectSecret(S("typed by hand"), &log_), S("typed by hand"));
    EXPECT_EQ(UnprotectSecret(S("enc:v2:abc"), &log_), S("enc:v2:abc"));
    EXPECT_EQ(ErrorLogText(), QString());
}

#ifndef _WIN32
// The users' own key files of the Linux build; Windows keeps the secrets with DPAPI, whose
// per-user keys the Windows platform checks cover.
TEST_F(SecretTextTest, AnotherUsersValueReadsEmptyWithAnErrorRecord) {
    QString stored;
    {
        const auto alice = AsUser(QStringLiteral("alice"));
        stored = ProtectSecret(S("secret"));
    }
    {
        const auto bob = AsUser(QStringLiteral("bob"));
        // Gives bob a key, so that the failure below comes from the wrong key and not from a
        // missing one, which is carol's case.
        ProtectSecret(S("bob's own"));  // bob has a key of his own
        EXPECT_EQ(UnprotectSecret(stored, &log_, QStringLiteral("F_password")), QString());
    }
    {
        const auto carol = AsUser(QStringLiteral("carol"));  // carol has no key at all
        EXPECT_EQ(UnprotectSecret(stored, &log_, QStringLiteral("B_N_code")), QString());
        // Reading must not create a key: one made here could not open the value anyway.
        EXPECT_FALSE(QFile::exists(KeyPath(QStringLiteral("carol"))));
    }
    const QString records = ErrorLogText();
    // One record for each of the two failed reads, each naming the setting it was given.
    EXPECT_EQ(records.count(QStringLiteral("[Cfg_10000] [0_0_-1] ")), 2) << records.toStdString();
    EXPECT_TRUE(records.contains(QStringLiteral("F_password")));
    EXPECT_TRUE(records.contains(QStringLiteral("B_N_code")));
    EXPECT_FALSE(records.contains(S("secret\r")));
}

#endif

TEST_F(SecretTextTest, DamagedValuesReadEmpty) {
    const auto user = AsUser(QStringLiteral("alice"));
    const QString good = ProtectSecret(S("secret"));
    // A character of the sealed bytes' tail, which the seal's check covers on every system (the
    // last characters may carry only padding bits).
    QString flipped = good;
    const qsizetype inTail = good.size() - 12;
    // Picks a letter that surely differs: an 'A' becomes 'B', and anything else becomes 'A'.
    flipped[inTail] = flipped[inTail] == u'A' ? u'B' : u'A';
    // Four kinds of damage: no valid content, far too short, one character changed, and the last
    // eight characters cut off.
    const QString damaged[] = {kSecretMarker.toString() + S("***"), kSecretMarker.toString() + S("AAAA"), flipped,
                               good.left(good.size() - 8)};
    for (const QString& stored : damaged) EXPECT_EQ(UnprotectSecret(stored, &log_), QString()) << stored.toStdString();
    // One record for each damaged value, counted before the call without a log.
    EXPECT_EQ(ErrorLogText().count(QStringLiteral("[Cfg_10000]")), 4);
    EXPECT_EQ(UnprotectSecret(flipped, nullptr), QString());  // without a log: still empty, no crash
}

#ifndef _WIN32
TEST_F(SecretTextTest, KeyFileIsPrivateAndKept) {
    const auto user = AsUser(QStringLiteral("alice"));
    const QString stored = ProtectSecret(S("one"));
    const QString keyPath = KeyPath(QStringLiteral("alice"));
    const QByteArray key = ReadAll(keyPath);
    ASSERT_EQ(key.size(), 32);
    struct stat keyStat {};
    struct stat folderStat {};
    ASSERT_EQ(::stat(QFile::encodeName(keyPath).constData(), &keyStat), 0);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(keyPath).path()).constData(), &folderStat), 0);
    EXPECT_EQ(keyStat.st_mode & 0777, 0600u);
    EXPECT_EQ(folderStat.st_mode & 0777, 0700u);

    // A second secret must reuse the first key. A new key would leave the value stored before it
    // unreadable, as the last check of this test would show.
    ProtectSecret(S("two"));
    EXPECT_EQ(ReadAll(keyPath), key);
    EXPECT_EQ(QDir(QFileInfo(keyPath).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("secret.key")});
    EXPECT_EQ(UnprotectSecret(stored, &log_), S("one"));
}

TEST_F(SecretTextTest, HomeConfigFolderWhenXdgIsUnset) {
    // The null array makes ScopedEnv unset the variable; an empty string would leave it set, which
    // is a different case.
    const ScopedEnv noXdg("XDG_CONFIG_HOME", QByteArray());
    const ScopedEnv home("HOME", dir_.filePath(QStringLiteral("home")).toLocal8Bit());
    const QString stored = ProtectSecret(S("x"));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("home/.config/yingce/secret.key"))));
    EXPECT_EQ(UnprotectSecret(stored, &log_), S("x"));
}

TEST_F(SecretTextTest, DamagedKeyFileIsNeitherUsedNorReplaced) {
    const auto user = AsUser(QStringLiteral("alice"));
    const QString stored = ProtectSecret(S("x"));
    QFile key(KeyPath(QStringLiteral("alice")));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Five bytes in place of the 32 of a whole key.
    key.write("short");
    key.close();
    // Making a new key here would hide the damage and give up every value sealed with the old one,
    // so protecting fails and the file stays as found.
    EXPECT_THROW(ProtectSecret(S("y")), AppError);
    EXPECT_EQ(UnprotectSecret(stored, &log_), QString());
    EXPECT_EQ(ReadAll(KeyPath(QStringLiteral("alice"))), QByteArray("short"));
}

TEST_F(SecretTextTest, ProtectionThatCannotWorkThrowsInsteadOfStoringPlainText) {
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path runs through a regular file, so no folder for the key can be created below it.
    const ScopedEnv xdg("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("blocker/config")).toLocal8Bit());
    try {
        ProtectSecret(S("secret"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_FALSE(e.Message().contains(S("secret\"")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("blocker"))) << e.Message().toStdString();
    }
}

#endif

// Threads play the processes' part. The environment is set before they start and restored after
// all have been joined, so none of them reads it while it changes.
TEST_F(SecretTextTest, ProcessesRacingForTheFirstKeyAllEndUpWithTheWinnersKey) {
    const auto user = AsUser(QStringLiteral("race"));
    constexpr int kThreads = 8;
    // Sized in advance with one slot for each thread, so the threads write to separate elements
    // and the vector never reallocates under them.
    std::vector<std::optional<std::string>> sealed(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(
            [&sealed, i] { sealed[i] = platform::ProtectBytes("value " + std::to_string(i), nullptr); });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(sealed[i].has_value());
        std::string error;
        // If a thread had sealed with a key that another then replaced, its value would fail to
        // open here.
        EXPECT_EQ(platform::UnprotectBytes(*sealed[i], &error), "value " + std::to_string(i)) << error;
    }
}

}  // namespace
