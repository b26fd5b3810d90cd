// Build-time tool: creates the empty local profile database that the installation ships
// beside the executable, from the table definition in resources/srvdbcfg.sql.
//   make_profile_db <srvdbcfg.sql> <srvdbcfg.db>
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {

// Returns the exit code 1, so main can report and leave in one statement and the build sees the
// failure.
int Fail(const QString& message) {
    std::fprintf(stderr, "make_profile_db: %s\n", qUtf8Printable(message));
    return 1;
}

// Statements of the script, with "--" comment lines dropped.
QStringList Statements(const QString& script) {
    // Comment lines go before the split, so a semicolon in one cannot cut a statement. The split
    // takes every other semicolon, so in the script it may only end a statement.
    QString body;
    for (const QString& line : script.split(u'\n')) {
        if (!line.trimmed().startsWith(QStringLiteral("--"))) body += line + u'\n';
    }
    QStringList statements;
    for (const QString& part : body.split(u';')) {
        if (!part.trimmed().isEmpty()) statements << part.trimmed();
    }
    return statements;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return Fail(QStringLiteral("usage: make_profile_db <srvdbcfg.sql> <srvdbcfg.db>"));
    QFile sql(args[1]);
    if (!sql.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("cannot read ") + args[1]);
    const QString target = args[2];
    const QString temporary = target + QStringLiteral(".tmp");
    // A file left by a failed run could already hold tables, and the script would then run against
    // them.
    QFile::remove(temporary);
    {
        // The block destroys the query and the connection object before removeDatabase, which must
        // not be called while they are in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(temporary);
        if (!db.open()) return Fail(db.lastError().text());
        QSqlQuery query(db);
        // The SQLite driver executes one statement per call, hence the split script.
        for (const QString& statement : Statements(QString::fromUtf8(sql.readAll()))) {
            if (!query.exec(statement)) return Fail(query.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    // QFile::rename does not overwrite an existing file. The old database is removed only now, so
    // a failing script leaves it in place.
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) return Fail(QStringLiteral("cannot write ") + target);
    return 0;
}
