/*
 * Refuses values holding ".dsn", picks a driver family by the driver's name and lets that family's
 * builder write the string. SqlServerString braces each value and also serves FreeTDS, which gets
 * two attributes more. PsqlOdbcString braces just DRIVER and PWD and sends the rest through
 * PlainAttribute, which throws for a value that needs braces. Each attribute ends with its own
 * ";", so the pieces are simply appended.
 */
#include "db/OdbcConnectionString.h"

#include <QStringList>

#include "base/AppError.h"

namespace {

enum class OdbcFamily { SqlServer, FreeTds, PsqlOdbc };

// A name that matches neither test counts as a SQL Server driver, so another kind of driver needs
// a test of its own here.
OdbcFamily FamilyOf(const QString& driver) {
    if (driver.contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive)) return OdbcFamily::FreeTds;
    if (driver.startsWith(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive)) return OdbcFamily::PsqlOdbc;
    return OdbcFamily::SqlServer;
}

QString Attribute(const QString& key, const QString& value) { return key + u'=' + OdbcBraced(value) + u';'; }

// psqlODBC reads every attribute but PWD up to the next ";" and keeps braces as part of the value.
QString PlainAttribute(const QString& key, const QString& value) {
    if (value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.trimmed() != value) {
        throw AppError(QStringLiteral("The value of %1 cannot be passed to the ODBC driver: it holds \";\", "
                                      "\"{\", \"}\" or outer spaces")
                           .arg(key));
    }
    return key + u'=' + value + u';';
}

// The password is braced for every family; only the user name's form depends on the driver.
QString LoginAttributes(const OdbcTarget& target, bool bracedUser) {
    QString text =
        bracedUser ? Attribute(QStringLiteral("UID"), target.user) : PlainAttribute(QStringLiteral("UID"), target.user);
    return text + Attribute(QStringLiteral("PWD"), target.password);
}

QString SqlServerString(const OdbcTarget& target, OdbcFamily family) {
    QString text = Attribute(QStringLiteral("DRIVER"), target.driver) +
                   Attribute(QStringLiteral("SERVER"), target.server) +
                   Attribute(QStringLiteral("DATABASE"), target.database);
    // With a Windows login neither UID nor PWD is written, even if the target holds them.
    if (target.osAuthentication) {
        text += Attribute(QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"));
    } else {
        text += LoginAttributes(target, true);
    }
    if (family == OdbcFamily::FreeTds) {
        text += Attribute(QStringLiteral("TDS_Version"), QStringLiteral("7.4")) +
                Attribute(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
    }
    return text;
}

QString PsqlOdbcString(const OdbcTarget& target) {
    QString host = target.server;
    QString port;
    // "db1,5433" becomes SERVER=db1 and Port=5433. "db1" and "db1," leave the port empty, and then
    // no Port attribute is written.
    const qsizetype comma = host.lastIndexOf(u',');
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    QString text = Attribute(QStringLiteral("DRIVER"), target.driver) + PlainAttribute(QStringLiteral("SERVER"), host);
    if (!port.isEmpty()) text += PlainAttribute(QStringLiteral("Port"), port);
    return text + PlainAttribute(QStringLiteral("DATABASE"), target.database) + LoginAttributes(target, false);
}

// Qt's ODBC layer reads any connection string holding ".dsn" as the name of a file DSN and
// puts "FILEDSN=" before it, which no driver can use; such a value is refused up front, with
// the attribute named and its value (perhaps a password) left out.
void RefuseFileDsnLookalikes(const OdbcTarget& target) {
    const std::pair<const char*, const QString*> values[] = {{"DRIVER", &target.driver},
                                                             {"SERVER", &target.server},
                                                             {"DATABASE", &target.database},
                                                             {"UID", &target.user},
                                                             {"PWD", &target.password}};
    // The text counts anywhere in a value and in any case, so a database named "hr.DSN_old" is
    // refused too.
    for (const auto& [key, value] : values) {
        if (value->contains(QStringLiteral(".dsn"), Qt::CaseInsensitive)) {
            throw AppError(QStringLiteral("The value of %1 cannot be passed to the ODBC driver: it holds \".dsn\", "
                                          "which the ODBC layer reads as a file DSN")
                               .arg(QLatin1StringView(key)));
        }
    }
}

}  // namespace

QString OdbcBraced(const QString& value) {
    QString escaped = value;
    // Doubling comes before wrapping, or the closing brace would be doubled as well: "a}b" becomes
    // "{a}}b}".
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

QString OdbcConnectionString(const OdbcTarget& target) {
    RefuseFileDsnLookalikes(target);
    const OdbcFamily family = FamilyOf(target.driver);
    if (family == OdbcFamily::PsqlOdbc) return PsqlOdbcString(target);
    return SqlServerString(target, family);
}
