#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

#include "base/VerifiedProgram.h"

// The SQL Server login the program works with; published by the database dialog
// after a successful connection test.
struct DatabaseSettings {
    QString server = QStringLiteral(".");
    QString database;
    QString user = QStringLiteral("sa");
    QString password;
};

// The account sets of the system database, as two parallel lists in query order.
struct AccountSetList {
    QList<qint32> ids;
    QStringList names;
    int size() const { return static_cast<int>(ids.size()); }
    void clear() {
        ids.clear();
        names.clear();
    }
};

// Values that live for the whole process. One object is created before any window and
// passed by reference to whatever needs it. Values written by one thread and read by
// another are atomics.
class ProcessValues {
public:
    ProcessValues();
    ProcessValues(const ProcessValues&) = delete;
    ProcessValues& operator=(const ProcessValues&) = delete;

    // Sets the run stamp, wait texts, copyright texts, web address and the three
    // connection-definition names (the program folder stays as it is).
    void InitGlobalNames(const QString& copyrightLabel, const QString& copyrightLine, const QString& webAddress);

    QString VersionText() const;       // "1.5"
    QString ApplicationTitle() const;  // "澄枫映册助手1.5"
    QString VersionLabel() const;      // "V1.5(Build2026061501)通用版[A1-S1]"

    QString programFolder;
    QString productTitle = QStringLiteral("澄枫映册助手");
    double productVersion = 1.5;
    qint32 buildNumber = 2026061501;
    qint32 releaseCounterA = 1;
    qint32 releaseCounterS = 1;
    QString editionText = QStringLiteral("通用版");

    DatabaseSettings db;
    std::atomic<bool> databaseReady{false};
    bool startupDialog = true;

    std::atomic<qint32> currentAccountSetId{0};
    std::atomic<qint32> accountSetCursor{0};

    QString connectingWaitText;
    QString loadingWaitText;
    QString copyrightLabel;
    QString copyrightLine;
    QString webAddress;

    QString runStamp;
    QString profileDefName;
    QString systemDefName;
    QString connectionDefPrefix;

    QString updateProgramPath;
    QString updateDownloadAddress;
    QString updateInfoAddress;
    std::atomic<bool> updateFlag{false};
    VerifiedProgramRecord verifiedUpgrader;  // what the update dialog downloaded and verified

    QString customerName;
    QString productCodeText;
    AccountSetList accountSets;
};

// Date, time with milliseconds and 19 upper-case hex digits of a new GUID: 38 characters.
QString MakeRunStamp();
