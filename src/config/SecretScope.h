#pragma once

#include <QString>

#include "platform/secret_protection.h"

// The scope in which this process protects and opens its secrets, chosen once at start by its
// role: the service calls UseServiceSecretScope with its data folder; every other role (the
// desktop window, the commands) keeps the user's own scope, the default.
void UseServiceSecretScope(const QString& dataFolder);
void UseUserSecretScope();

platform::SecretKeeping ProcessSecretKeeping();
