// The re-queue of the rows a verification found wanting: pending again for backup, in one
// transaction per account set, only where the row is still recorded as backed up.
#include "support/QtPrinters.h"
#include "support/VerifyFixture.h"
#include "verify/VerifyRequeue.h"

namespace {

class VerifyRequeueTest : public VerifyTest {
protected:
    QString Database(const VerifyAccountSet& set) const { return accountSetDatabases_.value(set.definitionName); }

    int Count(const VerifyAccountSet& set, const QString& condition) {
        return QueryValue(Database(set), QStringLiteral("select count(*) from aa_picfile where ") + condition).toInt();
    }

    // Rows 1..count, backed up on 2024-05-06 after one attempt.
    VerifyAccountSet AddBackedUpRows(int count) {
        QList<PicRow> rows;
        for (int id = 1; id <= count; ++id)
            rows.append({.picfileid = id,
                         .filename = QStringLiteral("p%1.jpg").arg(id),
                         .snd_state = 1,
                         .snd_times = 1,
                         .snd_date = QStringLiteral("2024-05-06 07:08:09")});
        const QString database = CreateAccountSetDb(rows);
        const VerifyAccountSet set{int(accountSets_.size()) + 1, QStringLiteral("账套"),
                                   QStringLiteral("requeue_%1").arg(accountSets_.size() + 1)};
        pool_->AddDefinition(set.definitionName, AccountSetDefinition(database));
        accountSets_.append(set);
        accountSetDatabases_.insert(set.definitionName, database);
        return set;
    }
};

TEST_F(VerifyRequeueTest, ProblemRowsBecomePendingAndRowsTakenUpMeanwhileKeepTheirRecord) {
    const VerifyAccountSet set = AddBackedUpRows(5);
    // The service took row 4 up again since the verification read it.
    Exec(Database(set), QStringLiteral("update aa_picfile set snd_state=0,snd_times=2 where picfileid=4"));
    const RequeueResult result = RequeueRows(*pool_, accountSets_, {{set.id, 2}, {set.id, 3}, {set.id, 4}});
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join(u'|').toStdString();
    EXPECT_EQ(result.rows, 2);
    for (int id : {2, 3}) {
        const PicRow row = ReadPicRow(Database(set), id);
        EXPECT_EQ(row.snd_state, 0);
        EXPECT_EQ(row.snd_times, 0);
        EXPECT_EQ(row.snd_date, QString());
    }
    EXPECT_EQ(ReadPicRow(Database(set), 4).snd_times, 2);
    EXPECT_EQ(Count(set, QStringLiteral("snd_state=1")), 2);  // rows 1 and 5 untouched
}

// Past the ids of one statement the rows go in several statements; a refusal in the last
// one undoes the first: all of the account set's rows, or none.
TEST_F(VerifyRequeueTest, ReQueueOfAnAccountSetIsOneTransaction) {
    const VerifyAccountSet refusing = AddBackedUpRows(1200);
    const VerifyAccountSet other = AddBackedUpRows(3);
    Exec(Database(refusing), QStringLiteral("create function refuse_1100() returns trigger as $$ begin "
                                            "if new.picfileid = 1100 then raise exception 'row 1100 refused'; end if; "
                                            "return new; end $$ language plpgsql"));
    Exec(Database(refusing), QStringLiteral("create trigger refuse before update on aa_picfile for each row "
                                            "execute function refuse_1100()"));
    QList<ProblemRow> rows;
    for (int id = 1; id <= 1200; ++id) rows.append({refusing.id, id});
    rows.append({other.id, 2});
    const RequeueResult result = RequeueRows(*pool_, accountSets_, rows);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures[0].contains(QStringLiteral("row 1100 refused"))) << result.failures[0].toStdString();
    EXPECT_EQ(Count(refusing, QStringLiteral("snd_state=1")), 1200);
    EXPECT_EQ(result.rows, 1);
    EXPECT_EQ(ReadPicRow(Database(other), 2).snd_state, 0);
}

}  // namespace
