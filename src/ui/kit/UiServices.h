#pragma once

#include <functional>

#include "service/ServiceStatusDocument.h"

class BandwidthBudget;
class ClipboardWriter;
class DataModuleSlot;
class InfoBox;
class LogWriter;
class NoticeCenter;
class ProcessValues;
class ShellOpener;
struct StoreMakers;
class WaitOverlays;
struct SetupSettings;
struct SystemServices;

// What the windows are given by the start-up: the process-wide values and the services they
// use. Created once in the start-up, before any window; the windows keep the reference.
struct UiServices {
    ProcessValues& values;
    const SetupSettings& setup;
    const LogWriter& log;
    InfoBox& info;
    ShellOpener& shell;
    ClipboardWriter& clipboard;
    WaitOverlays& wait;
    DataModuleSlot& dataModule;
    // How a store's drivers and checkers are made, from the composition root's table of stores.
    const StoreMakers& stores;
    // Autostart place, clock and program start; null: the machine's own (MachineServices).
    SystemServices* system = nullptr;
    // Whether the desktop has a notification area; empty: ask Qt (TrayIcon::Available).
    std::function<bool()> trayAvailable = {};
    // The running notices (the 通知 tab shows each channel's last failure and reloads them
    // after a save); null: none run.
    NoticeCenter* notices = nullptr;
    // The status of the window's own transfers (the desktop form), for its 状态 view; empty: the
    // view reads the system's service's status.json.
    std::function<ServiceStatusDocument()> serviceStatus = {};
    // The bandwidth budget every transfer of the service draws from; null: no limit.
    BandwidthBudget* bandwidth = nullptr;
};
