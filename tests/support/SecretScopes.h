#pragma once

#include <QByteArray>
#include <QString>

#include "config/SecretScope.h"

// Sets an environment variable for one scope of a test (unset with a null value) and puts the
// old value back after it: the user's configuration folder stands for whose key is used.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// This process in the service's secret scope for one scope of a test; the user's own after it.
class ScopedServiceSecrets {
public:
    explicit ScopedServiceSecrets(const QString& dataFolder) { UseServiceSecretScope(dataFolder); }
    ~ScopedServiceSecrets() { UseUserSecretScope(); }
    ScopedServiceSecrets(const ScopedServiceSecrets&) = delete;
    ScopedServiceSecrets& operator=(const ScopedServiceSecrets&) = delete;
};
