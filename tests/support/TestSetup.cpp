/*
 * Turns an environment variable into [Transfer] keys and lays them under the tests' settings. One
 * path writes them to a throwaway setup.ini and loads it, the other merges them into a file a
 * fixture has already written. Both parse the variable anew on each call.
 */
#include "support/TestSetup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "base/AppError.h"

QList<IniWrite> TestTransferKeys() {
    const QString text = qEnvironmentVariable(kTestTransferVariable).trimmed();
    QList<IniWrite> keys;
    if (text.isEmpty()) return keys;
    for (const QString& entry : text.split(u',', Qt::SkipEmptyParts)) {
        // Only the first equals sign divides, so "A=b=c" gives the key A with the value "b=c".
        // Without one, or with nothing before it, the entry is reported and skipped, and the later
        // ones still count.
        const qsizetype equals = entry.indexOf(u'=');
        const QString key = entry.left(equals).trimmed();
        if (equals < 0 || key.isEmpty()) {
            ADD_FAILURE() << kTestTransferVariable << ": \"" << entry.toStdString() << "\" is not key=value";
            continue;
        }
        keys.append({QStringLiteral("Transfer"), key, entry.mid(equals + 1).trimmed()});
    }
    return keys;
}

SetupSettings TestSetupSettings() {
    const QList<IniWrite> keys = TestTransferKeys();
    if (keys.isEmpty()) return {};
    QTemporaryDir folder;
    if (!folder.isValid()) {
        ADD_FAILURE() << "no temporary folder for the test's setup.ini: " << folder.errorString().toStdString();
        return {};
    }
    try {
        IniFile(folder.filePath(QStringLiteral("setup.ini"))).WriteStrings(keys);
    } catch (const AppError& e) {
        ADD_FAILURE() << "the test's setup.ini cannot be written: " << e.what();
        return {};
    }
    // The settings are read before the temporary folder is removed on return.
    return LoadSetupSettings(folder.path());
}

void AddTestTransferKeys(const IniFile& setupIni) {
    const QList<IniWrite> present = setupIni.ReadAllValues();
    const auto holds = [&](const IniWrite& key) {
        return std::any_of(present.begin(), present.end(), [&](const IniWrite& p) {
            // Section and key are compared without regard to case, so a present "parallelrows"
            // keeps ParallelRows from being added.
            return p.section.compare(key.section, Qt::CaseInsensitive) == 0 &&
                   p.key.compare(key.key, Qt::CaseInsensitive) == 0;
        });
    };
    QList<IniWrite> absent;
    for (const IniWrite& key : TestTransferKeys()) {
        if (!holds(key)) absent.append(key);
    }
    if (!absent.isEmpty()) setupIni.WriteStrings(absent);
}
