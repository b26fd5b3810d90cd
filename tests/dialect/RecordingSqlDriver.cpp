/*
 * Takes the place of Qt's QODBC driver without reaching a database: each executed statement is
 * noted with its bound values and answered with rows from a responder. Execution, direct or
 * prepared, leads through Run, which calls Keep and then Answer. The statement list and the
 * responder are shared by the whole process under one mutex, so connections on several threads
 * feed the same list. A responder has to be set before the queries it should answer.
 */
#include "dialect/RecordingSqlDriver.h"

#include <QSqlDatabase>
#include <QSqlDriverCreator>
#include <QSqlField>
#include <QSqlRecord>

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

QList<RecordingSqlDriver::Statement>& Kept() {
    static QList<RecordingSqlDriver::Statement> kept;
    return kept;
}

RecordingSqlDriver::Responder& CurrentResponder() {
    static RecordingSqlDriver::Responder responder;
    return responder;
}

// One statement's result: its scripted rows, read forward.
class RecordingResult : public QSqlResult {
public:
    explicit RecordingResult(const QSqlDriver* driver) : QSqlResult(driver) {}

protected:
    bool reset(const QString& sql) override { return Run(sql, {}); }
    bool prepare(const QString& sql) override {
        // Nothing is recorded until exec, so a query prepared once and executed twice leaves two
        // statements.
        prepared_ = sql;
        return true;
    }
    bool exec() override { return Run(prepared_, boundValues()); }
    // value() gives an invalid QVariant outside the rows or columns, so a field missing from a
    // short row reads as null.
    QVariant data(int field) override { return rows_.values.value(at()).value(field); }
    bool isNull(int field) override { return data(field).isNull(); }
    bool fetch(int index) override {
        if (index < 0 || index >= rows_.values.size()) return false;
        setAt(index);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    // Without rows this asks for index -1, which fetch refuses.
    bool fetchLast() override { return fetch(static_cast<int>(rows_.values.size()) - 1); }
    int size() override { return -1; }
    int numRowsAffected() override { return 0; }
    QSqlRecord record() const override {
        QSqlRecord record;
        for (const QString& column : rows_.columns) record.append(QSqlField(column));
        return record;
    }

private:
    bool Run(const QString& sql, const QVariantList& bound) {
        RecordingSqlDriver::Keep({sql, bound});
        rows_ = RecordingSqlDriver::Answer(sql);
        // Columns decide, not rows: a scripted answer with columns and no rows is an empty SELECT,
        // one without columns a statement that returns no result set.
        setSelect(!rows_.columns.isEmpty());
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        return true;
    }

    QString prepared_;
    RecordingSqlDriver::Rows rows_;
};

}  // namespace

void RecordingSqlDriver::RegisterAsOdbc() {
    QSqlDatabase::registerSqlDriver(QStringLiteral("QODBC"), new QSqlDriverCreator<RecordingSqlDriver>);
}

void RecordingSqlDriver::SetResponder(Responder responder) {
    const std::lock_guard<std::mutex> guard(Lock());
    CurrentResponder() = std::move(responder);
}

QList<RecordingSqlDriver::Statement> RecordingSqlDriver::TakeStatements() {
    const std::lock_guard<std::mutex> guard(Lock());
    // Taken and emptied under one lock, so a statement kept meanwhile by another thread is neither
    // lost nor returned twice.
    return std::exchange(Kept(), {});
}

void RecordingSqlDriver::Keep(const Statement& statement) {
    const std::lock_guard<std::mutex> guard(Lock());
    Kept().append(statement);
}

RecordingSqlDriver::Rows RecordingSqlDriver::Answer(const QString& sql) {
    Responder responder;
    {
        const std::lock_guard<std::mutex> guard(Lock());
        // Copied so that it runs unlocked: the mutex is not recursive, and a responder that called
        // TakeStatements would otherwise deadlock.
        responder = CurrentResponder();
    }
    return responder ? responder(sql) : Rows{};
}

// Named placeholders are not claimed, so Qt turns ":id" into "?" before prepare sees the text.
bool RecordingSqlDriver::hasFeature(DriverFeature feature) const {
    switch (feature) {
        case Transactions:
        case PreparedQueries:
        case PositionalPlaceholders:
        case Unicode:
            return true;
        default:
            return false;
    }
}

bool RecordingSqlDriver::open(const QString&, const QString&, const QString&, const QString&, int, const QString&) {
    setOpen(true);
    setOpenError(false);
    return true;
}

void RecordingSqlDriver::close() { setOpen(false); }

QSqlResult* RecordingSqlDriver::createResult() const { return new RecordingResult(this); }
