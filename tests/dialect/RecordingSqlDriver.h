#pragma once

#include <QSqlDriver>
#include <QSqlResult>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <mutex>

// A Qt SQL driver that runs nothing: it keeps every statement handed to it, as the program
// built it, and answers selects with rows a test scripts. Registered under the name of the
// ODBC driver, it stands in for the SQL Server connection of every code path that opens one,
// so the statements that would reach a SQL Server can be collected where no server runs.
//
// Qt gives a driver of its own no way to name its engine (the DBMS type is private), so the
// connections report an unknown engine; the program keeps the SQL Server forms for those.
class RecordingSqlDriver : public QSqlDriver {
public:
    // Rows a select is answered with: column names and the rows' values in that order.
    struct Rows {
        QStringList columns;
        QList<QVariantList> values;
    };
    using Responder = std::function<Rows(const QString& sql)>;

    struct Statement {
        QString sql;         // with the driver's "?" placeholders where values were bound
        QVariantList bound;  // the values bound to them, in order
    };

    // Registers the driver as "QODBC" for the whole process.
    static void RegisterAsOdbc();
    static void SetResponder(Responder responder);
    // Hands over the statements kept since the last call.
    static QList<Statement> TakeStatements();

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& options) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override { return true; }
    bool commitTransaction() override { return true; }
    bool rollbackTransaction() override { return true; }

    static void Keep(const Statement& statement);
    static Rows Answer(const QString& sql);
};
