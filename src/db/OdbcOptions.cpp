#include "db/OdbcOptions.h"

#include "config/SetupSettings.h"

OdbcOptions OdbcOptions::From(const SetupSettings& setup) {
    OdbcOptions options(setup.odbcDriver);
    options.loginTimeoutSeconds = setup.dbLoginTimeoutSeconds;
    options.queryTimeoutSeconds = setup.dbQueryTimeoutSeconds;
    options.encrypt = setup.dbEncrypt;
    options.trustServerCertificate = setup.dbTrustServerCertificate;
    options.caFile = setup.dbCaFile;
    return options;
}
