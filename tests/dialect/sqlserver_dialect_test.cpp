// The statements the program sends to SQL Server, parsed as Transact-SQL. No SQL Server runs
// here, so the program's own code paths are run against a driver that keeps what they send
// (dialect/RecordingSqlDriver.h) and the statements are handed to two T-SQL grammars
// (dialect/tsql_check.cjs, Node.js packages installed by scripts/test into the build tree).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "db/AccountSetChoices.h"
#include "db/BackedUpRows.h"
#include "db/BackedUpSearch.h"
#include "db/DataModule.h"
#include "db/PicFileQueue.h"
#include "db/QueueFigures.h"
#include "dialect/RecordingSqlDriver.h"
#include "logs/LogWriter.h"
#include "verify/VerifyRequeue.h"

namespace {

using Rows = RecordingSqlDriver::Rows;

// The answers a SQL Server would give, enough for every branch to run: one account set, one
// customer, one pending row, and the attempt count a test picks.
int g_attemptsSoFar = 0;

// Answers by the statement's opening words or a fragment of it, first match wins. Each value list
// follows the order of its column names, so a column added in one place needs its value at the
// same position in the other.
Rows Answer(const QString& sql) {
    // The id 7 ties the fixture together: AccountSetDef ends in it, Record names it and the
    // re-queue path uses it. Change it in all of these places or in none.
    if (sql.startsWith(QStringLiteral("select sysinfoid,srvpwd"))) {
        return {{QStringLiteral("sysinfoid"), QStringLiteral("srvpwd"), QStringLiteral("srvuser"),
                 QStringLiteral("databasename"), QStringLiteral("srvname"), QStringLiteral("versionno"),
                 QStringLiteral("accountname")},
                {{7, QStringLiteral("pw"), QStringLiteral("sa"), QStringLiteral("KIV51_007"), QStringLiteral("srv"), 51,
                  QStringLiteral("总账套")}}};
    }
    if (sql.startsWith(QStringLiteral("select sysinfoid,accountname"))) {
        return {{QStringLiteral("sysinfoid"), QStringLiteral("accountname")}, {{7, QStringLiteral("总账套")}}};
    }
    if (sql.startsWith(QStringLiteral("select * from xt_userinfo"))) {
        return {{QStringLiteral("userinfoid"), QStringLiteral("username")}, {{1, QStringLiteral("客户")}}};
    }
    // Has to come before the next test, whose fragment this one contains. In the other order the
    // query for the attempt count would get the pending row, which has no times column.
    if (sql.contains(QStringLiteral("from aa_picfile where picfileid="))) {
        return {{QStringLiteral("times")}, {{g_attemptsSoFar}}};
    }
    if (sql.contains(QStringLiteral("from aa_picfile where"))) {
        return {{QStringLiteral("filename"), QStringLiteral("username"), QStringLiteral("picfileid"),
                 QStringLiteral("snd_b_n_fs_id")},
                {{QStringLiteral("图.jpg"), QStringLiteral("王"), 12, QStringLiteral("fs1")}}};
    }
    // Everything else, updates included, is answered with no columns and no rows.
    return {};
}

// The program's parts that talk to the system and account-set databases, wired as the
// program wires them, with a system database configured.
class SqlServerCodePaths {
public:
    // Only the folder path goes into the log here; the values are filled in the body, after
    // module_ has been constructed with values_.
    SqlServerCodePaths() : log_(dir_.path()), module_(values_, setup_, log_) {
        values_.programFolder = dir_.path();
        values_.InitGlobalNames(QString(), QString(), QString());
        values_.db = {QStringLiteral("srv"), QStringLiteral("KIV51_System"), QStringLiteral("sa"),
                      QStringLiteral("pw")};
        values_.databaseReady = true;
    }

    // Built from the prefix at each call, so it is to be asked for only after the constructor has
    // filled values_.
    QString AccountSetDef() const { return values_.connectionDefPrefix + QStringLiteral("7"); }

    // Each code path that sends statements to SQL Server, named for the messages.
    std::vector<std::pair<QString, std::function<void()>>> All() {
        // The functions capture this and must not outlive the object. They run in list order on
        // one shared module_, so what LoadProfile leaves in it is there for the paths that follow.
        std::vector<std::pair<QString, std::function<void()>>> paths;
        paths.emplace_back(QStringLiteral("account-set and customer reads"), [this] { module_.LoadProfile(); });
        paths.emplace_back(QStringLiteral("account-set choices of the reset dialog"),
                           [this] { ReadAccountSetChoices(values_.db, setup_.odbcDriver); });
        // Each direction adds seven paths: the pick, four outcomes and two resets, fourteen in
        // all.
        for (const bool backup : {true, false}) {
            const QString direction = backup ? QStringLiteral("backup") : QStringLiteral("restore");
            paths.emplace_back(QStringLiteral("pick, ") + direction, [this, backup] { Pick(backup); });
            paths.emplace_back(QStringLiteral("success, ") + direction,
                               [this, backup] { Record(Outcome::Success, backup, 0); });
            // The last argument becomes the times value of the scripted answer: 1 here and 4 in
            // the path below, so that a failure is recorded both early and after many attempts.
            paths.emplace_back(QStringLiteral("failure counted, ") + direction,
                               [this, backup] { Record(Outcome::Failure, backup, 1); });
            paths.emplace_back(QStringLiteral("failure past the last attempt, ") + direction,
                               [this, backup] { Record(Outcome::Failure, backup, 4); });
            paths.emplace_back(QStringLiteral("given up, ") + direction,
                               [this, backup] { Record(Outcome::GivenUp, backup, 0); });
            for (const bool failedOnly : {true, false}) {
                paths.emplace_back(QStringLiteral("reset, ") + direction +
                                       (failedOnly ? QStringLiteral(", failed rows") : QStringLiteral(", all rows")),
                                   [this, backup, failedOnly] {
                                       const QString outcome =
                                           ResetRows(module_.Pool(), AccountSetDef(), backup, failedOnly);
                                       // An ASSERT returns from the function it stands in, here
                                       // just this lambda, so a failed reset is reported and the
                                       // remaining paths still run.
                                       ASSERT_EQ(outcome, QStringLiteral("重置成功！"));
                                   });
            }
        }
        paths.emplace_back(QStringLiteral("rows of a verification"), [this] {
            PooledConnection connection(module_.Pool(), AccountSetDef());
            BackedUpRows::CountAfter(connection.Database(), 0);
            BackedUpRows::ReadAfter(connection.Database(), 12, 100);
        });
        paths.emplace_back(QStringLiteral("search of pictures to bring back"), [this] {
            PooledConnection connection(module_.Pool(), AccountSetDef());
            // Run once with no criteria and once with each one filled, so the search is collected
            // in its barest and its fullest form. The second text holds characters that LIKE reads
            // as wildcards: the underscore, the percent sign and the opening bracket.
            BackedUpSearch::Run(connection.Database(), {});
            BackedUpSearch::Run(
                connection.Database(),
                {QStringLiteral("合同_100%[A]!"), {12, 13}, QDate(2026, 6, 1), QDate(2026, 6, 30), 500});
        });
        for (const bool backup : {true, false})
            paths.emplace_back(QStringLiteral("figures of the daily summary, ") +
                                   (backup ? QStringLiteral("backup") : QStringLiteral("restore")),
                               [this, backup] {
                                   PooledConnection connection(module_.Pool(), AccountSetDef());
                                   QueueFiguresQuery::Read(connection.Database(), backup, QDate(2026, 6, 14));
                               });
        paths.emplace_back(QStringLiteral("re-queue after a verification"), [this] {
            // Two rows, 12 and 13, of the same account set. The first list leads from id 7 to the
            // connection definition, the second names the rows by account-set id and picture id.
            const RequeueResult result =
                RequeueRows(module_.Pool(), {{7, QStringLiteral("总账套"), AccountSetDef()}}, {{7, 12}, {7, 13}});
            ASSERT_TRUE(result.failures.isEmpty()) << result.failures.join(u'|').toStdString();
        });
        return paths;
    }

private:
    // Depends on Answer recognising the pending-row select. If its text changes so that no
    // fragment matches, the answer is empty and this assertion shows it.
    void Pick(bool backup) {
        PooledConnection connection(module_.Pool(), AccountSetDef());
        ASSERT_TRUE(SelectPendingRow(connection.Database(), backup).has_value());
    }
    void Record(Outcome outcome, bool backup, int attemptsSoFar) {
        // Set before the call, because Answer reads the global at the moment a query for the
        // attempts arrives.
        g_attemptsSoFar = attemptsSoFar;
        // The quote in the store's file id would end a string literal if the id were pasted into
        // the statement. Restores pass a null string instead.
        RecordOutcome(module_.Pool(), log_, outcome,
                      {AccountSetDef(), 7, 12, backup, backup ? QStringLiteral("fs-9'x") : QString()});
    }

    // Members are built in this order and destroyed in reverse: log_ needs the path of dir_, and
    // module_ is given values_, setup_ and log_. Moving module_ up would hand it objects not yet
    // constructed.
    QTemporaryDir dir_;
    SetupSettings setup_;
    ProcessValues values_;
    LogWriter log_;
    DataModule module_;
};

// Keeps the path's name beside its statement, so a refused statement can be traced to the code
// that sent it.
struct Collected {
    QString path;
    RecordingSqlDriver::Statement statement;
};

// The responder is set before the program objects exist, so a query sent while they are built is
// answered as well. A path that sends nothing is reported with EXPECT, since ASSERT cannot be used
// in a function that returns a value.
QList<Collected> CollectStatements() {
    RecordingSqlDriver::SetResponder(Answer);
    SqlServerCodePaths program;
    QList<Collected> collected;
    for (const auto& [name, run] : program.All()) {
        // Throws away what was kept before this path, such as statements from the constructor, so
        // that the next take holds this path's statements alone.
        RecordingSqlDriver::TakeStatements();
        run();
        const QList<RecordingSqlDriver::Statement> sent = RecordingSqlDriver::TakeStatements();
        // A path that sent nothing would pass the grammar check unseen.
        EXPECT_FALSE(sent.isEmpty()) << name.toStdString() << " sent no statement";
        for (const auto& statement : sent) collected.append({name, statement});
    }
    return collected;
}

// What the grammars say about each statement, in order; empty with a reason when they cannot run.
struct GrammarRun {
    // One object per statement, found by position; the tests read its sql, nodeSqlParser and
    // tsqlGrammar values.
    QJsonArray results;
    QString unavailable;
};

GrammarRun ParseAsTransactSql(const QStringList& statements) {
    // The environment variable wins over the folder compiled in under the same name. A variable
    // that is set but empty also wins, as the default counts only when it is unset.
    const QString parserDir = qEnvironmentVariable("YINGCE_TSQL_PARSER_DIR", QStringLiteral(YINGCE_TSQL_PARSER_DIR));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) return {{}, QStringLiteral("no node program on the PATH")};
    if (!QFileInfo::exists(parserDir + QStringLiteral("/node_modules/antlr4ts-sql"))) {
        return {{},
                QStringLiteral("the T-SQL grammars are not installed in ") + parserDir +
                    QStringLiteral(" (npm ci --prefix ") + parserDir + u')'};
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Node.js looks for packages from the script's own folder upwards. The script lies in the
    // source tree and the packages in parserDir, so they are found through this variable.
    env.insert(QStringLiteral("NODE_PATH"), parserDir + QStringLiteral("/node_modules"));
    process.setProcessEnvironment(env);
    process.start(node, {QStringLiteral(YINGCE_SOURCE_DIR "/tests/dialect/tsql_check.cjs")});
    // JSON keeps quotes and line breaks inside a statement intact on the way to the script.
    process.write(QJsonDocument(QJsonArray::fromStringList(statements)).toJson(QJsonDocument::Compact));
    // Marks the end of the input; a script that reads to the end would otherwise wait until the
    // time limit.
    process.closeWriteChannel();
    // The limit is two minutes, in milliseconds. A process that never started also ends up here.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        ADD_FAILURE() << "the grammar check failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    // Output that is not a JSON array becomes an empty array, which the count check in SetUp then
    // catches.
    return {QJsonDocument::fromJson(process.readAllStandardOutput()).array(), {}};
}

void SkipOrFailWithout(const GrammarRun& run) {
    if (run.unavailable.isEmpty()) return;
    // scripts/test installs the grammars: there a missing one is a fault, not a reason to skip.
    if (qEnvironmentVariableIntValue("YINGCE_REQUIRE_PEERS") == 1) FAIL() << run.unavailable.toStdString();
    GTEST_SKIP() << run.unavailable.toStdString();
}

// Forms only PostgreSQL reads: the check has to refuse them, or it could not catch anything.
QStringList PostgresOnlyForms() {
    // The first two come from the program's own builder, with both values of its first argument;
    // the others each hold one PostgreSQL form: returning, on conflict and ilike.
    return {PendingRowSelectSql(true, false), PendingRowSelectSql(false, false),
            QStringLiteral("update aa_picfile set snd_state=1 where picfileid=1 returning picfileid"),
            QStringLiteral("insert into aa_picfile (picfileid) values (1) on conflict do nothing"),
            QStringLiteral("select filename from aa_picfile where filename ilike 'a%'")};
}

// The grammars take some seconds to start, so every statement goes through them in one run.
class SqlServerDialect : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Comes first, because the code paths open their connections by driver name.
        RecordingSqlDriver::RegisterAsOdbc();
        collected_ = CollectStatements();
        QStringList statements;
        for (const Collected& c : collected_) statements.append(c.statement.sql);
        // The refused forms go last, so form i is found at collected_.size() + i.
        run_ = ParseAsTransactSql(statements + PostgresOnlyForms());
    }
    void SetUp() override {
        SkipOrFailWithout(run_);
        // Results are matched to statements by position alone, so a missing one would shift blame
        // or read past the end. A failure here keeps the test body from running.
        ASSERT_EQ(run_.results.size(), collected_.size() + PostgresOnlyForms().size());
    }
    static QJsonObject Result(qsizetype i) { return run_.results.at(i).toObject(); }

    static inline QList<Collected> collected_;
    static inline GrammarRun run_;
};

TEST_F(SqlServerDialect, EveryStatementTheProgramSendsParsesAsTransactSql) {
    for (qsizetype i = 0; i < collected_.size(); ++i) {
        const QJsonObject result = Result(i);
        SCOPED_TRACE(collected_[i].path.toStdString() + ": " +
                     result.value(QStringLiteral("sql")).toString().toStdString());
        // Null means accepted. A missing key is undefined rather than null and therefore fails
        // too.
        EXPECT_TRUE(result.value(QStringLiteral("nodeSqlParser")).isNull())
            << "node-sql-parser: " << result.value(QStringLiteral("nodeSqlParser")).toString().toStdString();
        const QJsonArray grammarErrors = result.value(QStringLiteral("tsqlGrammar")).toArray();
        EXPECT_TRUE(grammarErrors.isEmpty())
            << "T-SQL grammar: " << QJsonDocument(grammarErrors).toJson(QJsonDocument::Compact).toStdString();
    }
    // The store's file id (with a quote in it here) reaches SQL Server as a bound value only.
    for (const Collected& c : collected_) EXPECT_FALSE(c.statement.sql.contains(QStringLiteral("fs-9")));
    // So does the text a user searches for.
    for (const Collected& c : collected_) EXPECT_FALSE(c.statement.sql.contains(QStringLiteral("合同")));
}

TEST_F(SqlServerDialect, FormsOnlyPostgreSqlReadsAreRefused) {
    const QStringList forms = PostgresOnlyForms();
    for (qsizetype i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(forms[i].toStdString());
        // With 40 statements collected, form 2, the one with returning, would be result 42. Only
        // the T-SQL grammar's verdict is asked for here.
        EXPECT_FALSE(Result(collected_.size() + i).value(QStringLiteral("tsqlGrammar")).toArray().isEmpty());
    }
}

}  // namespace
