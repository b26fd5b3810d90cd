#include "db/OdbcConnectionString.h"

#include <QStringList>

#include "base/AppError.h"

namespace {

enum class OdbcFamily { Microsoft, MicrosoftLegacy, FreeTds, PsqlOdbc };

OdbcFamily FamilyOf(const QString& driver) {
    if (driver.contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive)) return OdbcFamily::FreeTds;
    if (driver.startsWith(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive)) return OdbcFamily::PsqlOdbc;
    if (driver.trimmed().compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0)
        return OdbcFamily::MicrosoftLegacy;
    return OdbcFamily::Microsoft;
}

// "The value of DATABASE of account set 3 (总账)": the attribute and where it came from, never
// the value itself (it may be a password).
QString ValueName(const QString& key, const OdbcTarget& target) {
    QString name = QStringLiteral("The value of ") + key;
    if (!target.origin.isEmpty()) name += QStringLiteral(" of ") + target.origin;
    return name;
}

QString Attribute(const QString& key, const QString& value) { return key + u'=' + OdbcBraced(value) + u';'; }

// For the driver's own switches, whose values are fixed words.
QString Switch(const QString& key, bool on) { return key + (on ? QStringLiteral("=yes;") : QStringLiteral("=no;")); }

bool HoldsSeparators(const QString& value) {
    return value.contains(u';') || value.contains(u'{') || value.contains(u'}');
}

// psqlODBC reads every attribute but PWD up to the next ";" and keeps braces as part of the value.
QString PlainAttribute(const QString& key, const QString& value, const OdbcTarget& target) {
    if (HoldsSeparators(value) || value.trimmed() != value) {
        throw AppError(
            ValueName(key, target) +
            QStringLiteral(" cannot be passed to the ODBC driver: it holds \";\", \"{\", \"}\" or outer spaces"));
    }
    return key + u'=' + value + u';';
}

// FreeTDS under unixODBC ends a braced value at the first "};" and passes "}}" on as it is:
// such a value would end early and add attributes of its own (another server, a trace file),
// or never arrive as typed.
QString FreeTdsAttribute(const QString& key, const QString& value, const OdbcTarget& target) {
    if (HoldsSeparators(value)) {
        throw AppError(ValueName(key, target) +
                       QStringLiteral(" cannot be passed to the ODBC driver \"%1\": it holds \"{\", \"}\" or \";\", "
                                      "which that driver cannot take inside a value")
                           .arg(target.driver));
    }
    return Attribute(key, value);
}

QString LoginAttributes(const OdbcTarget& target, OdbcFamily family) {
    switch (family) {
        case OdbcFamily::PsqlOdbc:
            return PlainAttribute(QStringLiteral("UID"), target.user, target) +
                   Attribute(QStringLiteral("PWD"), target.password);
        case OdbcFamily::FreeTds:
            return FreeTdsAttribute(QStringLiteral("UID"), target.user, target) +
                   FreeTdsAttribute(QStringLiteral("PWD"), target.password, target);
        default:
            return Attribute(QStringLiteral("UID"), target.user) + Attribute(QStringLiteral("PWD"), target.password);
    }
}

QString EncryptionAttributes(const OdbcTarget& target, OdbcFamily family) {
    const bool encrypt = target.encrypt.value_or(EncryptsByDefault(target.driver));
    if (family == OdbcFamily::FreeTds) return encrypt ? QStringLiteral("Encryption=require;") : QString();
    if (family == OdbcFamily::MicrosoftLegacy && !encrypt) return {};
    return Switch(QStringLiteral("Encrypt"), encrypt) +
           Switch(QStringLiteral("TrustServerCertificate"), target.trustServerCertificate);
}

QString SqlServerString(const OdbcTarget& target, OdbcFamily family) {
    const auto value = [&](const QString& key, const QString& text) {
        return family == OdbcFamily::FreeTds ? FreeTdsAttribute(key, text, target) : Attribute(key, text);
    };
    const bool section = family == OdbcFamily::FreeTds && !target.freeTdsSection.isEmpty();
    QString text = Attribute(QStringLiteral("DRIVER"), target.driver) +
                   (section ? value(QStringLiteral("Servername"), target.freeTdsSection)
                            : value(QStringLiteral("SERVER"), target.server)) +
                   value(QStringLiteral("DATABASE"), target.database);
    if (target.osAuthentication) {
        text += Attribute(QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"));
    } else {
        text += LoginAttributes(target, family);
    }
    if (family == OdbcFamily::FreeTds) {
        text += Attribute(QStringLiteral("TDS_Version"), QStringLiteral("7.4")) +
                Attribute(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
    }
    return text + EncryptionAttributes(target, family);
}

QString PsqlOdbcString(const OdbcTarget& target) {
    QString host = target.server;
    QString port;
    const qsizetype comma = host.lastIndexOf(u',');
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    QString text =
        Attribute(QStringLiteral("DRIVER"), target.driver) + PlainAttribute(QStringLiteral("SERVER"), host, target);
    if (!port.isEmpty()) text += PlainAttribute(QStringLiteral("Port"), port, target);
    return text + PlainAttribute(QStringLiteral("DATABASE"), target.database, target) +
           LoginAttributes(target, OdbcFamily::PsqlOdbc);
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
    for (const auto& [key, value] : values) {
        if (value->contains(QStringLiteral(".dsn"), Qt::CaseInsensitive)) {
            throw AppError(ValueName(QLatin1StringView(key), target) +
                           QStringLiteral(" cannot be passed to the ODBC driver: it holds \".dsn\", "
                                          "which the ODBC layer reads as a file DSN"));
        }
    }
}

}  // namespace

bool IsFreeTdsDriver(const QString& driver) { return FamilyOf(driver) == OdbcFamily::FreeTds; }

bool EncryptsByDefault(const QString& driver) {
    const OdbcFamily family = FamilyOf(driver);
    return family == OdbcFamily::Microsoft || family == OdbcFamily::FreeTds;
}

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
