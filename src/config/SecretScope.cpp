/*
 * Keeps one secret keeping for the whole process behind a mutex. Readers get a copy, so a later
 * change of scope does not affect work already under way.
 */
#include "config/SecretScope.h"

#include <QDir>
#include <QFile>
#include <mutex>

namespace {

std::mutex& ScopeMutex() {
    static std::mutex mutex;
    return mutex;
}

platform::SecretKeeping& Keeping() {
    static platform::SecretKeeping keeping;
    return keeping;
}

}  // namespace

void UseServiceSecretScope(const QString& dataFolder) {
    // Different spellings give the same folder bytes: /srv/app/ and /srv/app/x/.. both become
    // /srv/app.
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(QDir(dataFolder).absolutePath()));
    std::lock_guard lock(ScopeMutex());
    Keeping() = {platform::SecretScope::kService, std::string(folder.constData(), folder.size())};
}

void UseUserSecretScope() {
    std::lock_guard lock(ScopeMutex());
    Keeping() = {};
}

platform::SecretKeeping ProcessSecretKeeping() {
    std::lock_guard lock(ScopeMutex());
    return Keeping();
}
