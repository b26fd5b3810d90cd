#include "db/DbLoginRefusal.h"

#include <QStringList>

namespace {

// SQL Server's "Login failed for user ...": a wrong password or an unknown login (the server
// sends it too after failing to open the login's database). Its other login errors (18452, a
// Windows login from an untrusted domain; 18486, a locked account) are not cured by typing
// the password again, so they keep their own message.
constexpr int kLoginFailed = 18456;

}  // namespace

bool IsLoginRefusal(const QSqlError& error) {
    const QStringList codes = error.nativeErrorCode().split(u';', Qt::SkipEmptyParts);
    for (const QString& code : codes) {
        bool isNumber = false;
        if (code.trimmed().toInt(&isNumber) == kLoginFailed && isNumber) return true;
    }
    return false;
}
