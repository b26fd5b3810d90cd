#pragma once

#include <QTemporaryDir>
#include <QWidget>
#include <functional>

#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LogWriter.h"
#include "support/RecordingSystem.h"
#include "system/SystemServices.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/UiServices.h"
#include "ui/support/RecordingDesktop.h"
#include "ui/wait/WaitOverlays.h"

// A program folder of its own (with the empty profile database the build makes) and the
// services the windows are given, with recording desktop services.
struct UiHarness {
    UiHarness();

    QString Path(const QString& name) const { return dir.filePath(name); }
    // Writes setup.ini with the psqlODBC driver and the site texts of the tests.
    void WriteSetupIni(const QString& odbcDriver = QStringLiteral("PostgreSQL Unicode"));
    // Every error record written so far (tests/support/ErrorLogText.h).
    QString ErrorLog() const;

    QTemporaryDir dir;
    ProcessValues values;
    SetupSettings setup;
    LogWriter log;
    RecordingInfoBox info;
    RecordingShell shell;
    RecordingClipboard clipboard;
    WaitOverlays wait;
    DataModuleSlot dataModule;
    // No window test touches the machine: autostart in a folder of the harness, a recording
    // clock, a recording program start.
    RecordingClockSetter clock;
    RecordingLauncher launcher;
    SystemServices system{dir.filePath(QStringLiteral("autostart")), clock, launcher};
    UiServices services;
};

// Copies the empty profile database of the build into the folder.
bool CopyEmptyProfileDb(const QString& folder);

// Processes events until pred holds or the time is up.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000);

// Saves what the widget shows into the build tree's screenshots folder; returns the path.
QString SaveScreenshot(QWidget& widget, const QString& name);
