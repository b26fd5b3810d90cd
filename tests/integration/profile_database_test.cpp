// The local profile database srvdbcfg.db (SQLite) through the data module's profile definition.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/SecretText.h"
#include "config/SetupSettings.h"
#include "db/DataModule.h"
#include "db/ProfileDatabase.h"
#include "db/ProfilePasswordMove.h"
#include "logs/LogWriter.h"
#include "support/SecretScopes.h"

namespace {

// Exercises reading and saving the stored database login on a real SQLite file in a temporary
// folder. The fixture points the process values at that folder and builds a data module from them;
// Read and Save go through the module's pool under profileDefName. RunOnFile reaches the same file
// over a connection of its own, so a test can compare the stored text with what Read returns. Each
// test puts the file into the state it needs, calls LoadProfile, and only then reads or saves.
class ProfileDatabaseTest : public ::testing::Test {
protected:
    ProfileDatabaseTest() : log_(dir_.path()) {
        values_.programFolder = dir_.path();
        values_.InitGlobalNames(QString(), QString(), QString());
        module_ = std::make_unique<DataModule>(values_, setup_, log_);
    }

    QString FilePath() const { return dir_.path() + QStringLiteral("/srvdbcfg.db"); }

    // The file as the installation ships it, made by the install script.
    void InstallEmptyProfile() {
        QFile script(QStringLiteral(YINGCE_SOURCE_DIR "/resources/srvdbcfg.sql"));
        // A failed ASSERT returns from this helper only; the calling test goes on without the
        // table.
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(script.readAll()).split(u'\n');
        lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("--")); });
        // The whole script goes to one exec call, and Qt's SQLite driver takes one statement per
        // call, so the script must hold a single statement once its comment lines are dropped.
        RunOnFile(lines.join(u'\n'));
    }

    // Runs one statement on the file outside the program's connections; returns the first value.
    QVariant RunOnFile(const QString& sql) {
        QVariant value;
        {
            // The braces end the lives of db and query before removeDatabase, which would
            // otherwise warn that the connection is still in use. Removing it frees the name for
            // the next call.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test_direct"));
            db.setDatabaseName(FilePath());
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
            // A statement without a result row, such as an insert, leaves value invalid.
            if (query.next()) value = query.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test_direct"));
        return value;
    }

    std::optional<SavedConnection> Read() { return ReadSavedConnection(module_->Pool(), values_.profileDefName, log_); }
    void Save(const SavedConnection& saved) { SaveConnection(module_->Pool(), values_.profileDefName, saved); }

    // Members are built in this order and destroyed in reverse. dir_ has to precede log_, whose
    // initialiser reads its path, and module_ comes last so that it goes before the values,
    // settings and log it was given.
    QTemporaryDir dir_;
    ProcessValues values_;
    SetupSettings setup_;
    LogWriter log_;
    std::unique_ptr<DataModule> module_;
};

TEST_F(ProfileDatabaseTest, FirstSaveAppendsLaterSavesOverwriteTheOneRow) {
    InstallEmptyProfile();
    module_->LoadProfile();
    EXPECT_FALSE(Read().has_value());

    // The password mixes Chinese with ; and }, which have a meaning of their own in ODBC
    // connection strings; it must come back character for character.
    Save({QStringLiteral("."), QStringLiteral("KIV51_System"), QStringLiteral("sa"), QStringLiteral("密码;1}")});
    EXPECT_EQ(Read()->password, QStringLiteral("密码;1}"));
    Save({QStringLiteral("db2,1433"), QStringLiteral("KIV102_System"), QStringLiteral("admin"), QString()});
    EXPECT_EQ(RunOnFile(QStringLiteral("select count(*) from DBConfig")).toInt(), 1);
    const std::optional<SavedConnection> saved = Read();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->server, QStringLiteral("db2,1433"));
    EXPECT_EQ(saved->database, QStringLiteral("KIV102_System"));
    EXPECT_EQ(saved->user, QStringLiteral("admin"));
    // The second save had no password, so the first one must not survive in the row. Qt compares
    // null and empty strings as equal, so either passes.
    EXPECT_EQ(saved->password, QString());
}

// The password a logged-on user saved does not open for the service: it reads as empty and
// says so, and moves into the service's scope once that user's side has opened it.
TEST_F(ProfileDatabaseTest, TheSavedPasswordOfAUserMovesIntoTheServicesScope) {
    InstallEmptyProfile();
    module_->LoadProfile();
    Save({QStringLiteral("."), QStringLiteral("KIV51_System"), QStringLiteral("sa"), QStringLiteral("密码;1}")});
    const QString usersText = RunOnFile(QStringLiteral("select PWD from DBConfig")).toString();
    // Created after the save, so the password above was stored in the user's scope. From here to
    // the end of the test the service's scope applies.
    const ScopedServiceSecrets service(dir_.path());
    EXPECT_TRUE(Read()->passwordUnreadable);
    EXPECT_EQ(Read()->password, QString());

    const std::optional<LockedSecret> locked = LockedProfilePassword(module_->Pool(), values_.profileDefName);
    ASSERT_TRUE(locked.has_value());
    EXPECT_EQ(locked->name, kProfilePassword);
    EXPECT_EQ(locked->stored, usersText);
    EXPECT_EQ(RunOnFile(QStringLiteral("select PWD from DBConfig")).toString(), usersText) << "listing changes nothing";
    const QList<OpenedSecret> opened = OpenWithUserScope({*locked});
    // The listed text goes along with the opened secret, so that the move can tell whether the
    // column still holds what was listed.
    EXPECT_TRUE(StoreMovedProfilePassword(module_->Pool(), values_.profileDefName, *locked, opened));

    EXPECT_TRUE(RunOnFile(QStringLiteral("select PWD from DBConfig")).toString().startsWith(kServiceSecretMarker));
    const std::optional<SavedConnection> saved = Read();
    EXPECT_FALSE(saved->passwordUnreadable);
    EXPECT_EQ(saved->password, QStringLiteral("密码;1}"));
    EXPECT_EQ(saved->user, QStringLiteral("sa"));
    // Once the password is in the service's scope there is nothing left to hand over, and the
    // listing is empty.
    EXPECT_FALSE(LockedProfilePassword(module_->Pool(), values_.profileDefName).has_value());
    // A second hand-over of the same value finds the listed text gone and writes nothing.
    const QString servicesText = RunOnFile(QStringLiteral("select PWD from DBConfig")).toString();
    EXPECT_FALSE(StoreMovedProfilePassword(module_->Pool(), values_.profileDefName, *locked, opened));
    EXPECT_EQ(RunOnFile(QStringLiteral("select PWD from DBConfig")).toString(), servicesText);
}

TEST_F(ProfileDatabaseTest, PlainPasswordIsReadAndStoredProtectedOnTheNextSave) {
    InstallEmptyProfile();
    // Written around SaveConnection, so the column holds the bare text.
    RunOnFile(QStringLiteral("insert into DBConfig (Srv,DB,\"User\",PWD) values ('.','KIV51_System','sa','plain pw')"));
    module_->LoadProfile();
    std::optional<SavedConnection> saved = Read();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->password, QStringLiteral("plain pw"));

    Save(*saved);
    const QString stored = RunOnFile(QStringLiteral("select PWD from DBConfig")).toString();
    EXPECT_TRUE(IsProtectedSecret(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("plain pw")));
    EXPECT_EQ(Read()->password, QStringLiteral("plain pw"));
}

TEST_F(ProfileDatabaseTest, MissingTableGivesTheDriversMessage) {
    // Creating another table makes the file exist, so the error comes from the missing table and
    // not from a missing file.
    RunOnFile(QStringLiteral("create table Other (x int)"));
    module_->LoadProfile();
    try {
        Read();
        FAIL() << "read a missing table";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no such table: DBConfig"))) << e.what();
    }
    EXPECT_THROW(Save({QStringLiteral("."), QStringLiteral("x"), QStringLiteral("sa"), QString()}), AppError);
}

TEST_F(ProfileDatabaseTest, MissingFileIsAnErrorAndIsNotCreated) {
    module_->LoadProfile();
    EXPECT_THROW(Read(), AppError);
    // SQLite creates a missing file on opening by default, so this checks that neither LoadProfile
    // nor the failed read left an empty database behind.
    EXPECT_FALSE(QFile::exists(FilePath()));
}

}  // namespace
