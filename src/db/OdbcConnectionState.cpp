#include "db/OdbcConnectionState.h"

#include <QLibrary>
#include <QSqlDriver>
#include <QVariant>
#include <mutex>

namespace {

// Values of sqlext.h; the ODBC headers are not needed for two constants and one call.
constexpr int kSqlAttrConnectionDead = 1209;
constexpr quint32 kSqlCdTrue = 1;
constexpr short kSqlSuccess = 0;
constexpr short kSqlSuccessWithInfo = 1;

#ifdef _WIN32
#define YINGCE_SQL_API __stdcall
#else
#define YINGCE_SQL_API
#endif
using GetConnectAttrFunction = short(YINGCE_SQL_API*)(void* connection, int attribute, void* value, int bufferLength,
                                                      int* stringLength);

// Qt's ODBC plugin already has the driver manager loaded; resolving the one function from it
// keeps the core free of a link-time ODBC dependency.
GetConnectAttrFunction ResolveGetConnectAttr() {
    static GetConnectAttrFunction function = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef _WIN32
        QLibrary library(QStringLiteral("odbc32"));
#else
        QLibrary library(QStringLiteral("odbc"), 2);
#endif
        function = reinterpret_cast<GetConnectAttrFunction>(library.resolve("SQLGetConnectAttr"));
    });
    return function;
}

}  // namespace

bool IsOdbcConnectionDead(const QSqlDatabase& db) {
    if (db.driverName() != QStringLiteral("QODBC") || !db.driver()) return false;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.metaType().sizeOf() != static_cast<qsizetype>(sizeof(void*))) return false;
    void* connection = *static_cast<void* const*>(handle.constData());
    const GetConnectAttrFunction getConnectAttr = ResolveGetConnectAttr();
    if (!connection || !getConnectAttr) return false;
    quint32 dead = 0;
    const short result = getConnectAttr(connection, kSqlAttrConnectionDead, &dead, 0, nullptr);
    if (result != kSqlSuccess && result != kSqlSuccessWithInfo) return false;
    return dead == kSqlCdTrue;
}
