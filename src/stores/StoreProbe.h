#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "config/ServiceSettings.h"
#include "transfer/StoreMakers.h"

class LogWriter;
class UiSink;
struct SetupSettings;

// The storage dialog's check of one store, its probe (验证; the verification of backups,
// 校验备份, is another thing): the store's driver runs in probe mode
// over a run of its own, with settings made from config.ini and the dialog's unsaved
// fields. Nothing of the transfer service (its settings, its state) is read or written;
// what the driver learns (tokens, ids) it writes to config.ini itself.
namespace StoreProbe {

// `loaded` is config.ini as it stands; `boxes` holds the dialog's fields. Taken from the
// dialog: the direction (`backup` gives M_flag0 1 and M_flag1 0, else 0 and 1), both folders
// and the store's own fields; cleared: the store's learned values that a new login replaces
// (the netdisk's access token; every DingTalk token and id).
ServiceSettings Settings(const ServiceSettings& loaded, const ServiceSettings& boxes, bool backup, StoreKind kind);

// "[百度网盘备份中...]", "[ftp服务器恢复中...]", ...
QString Caption(StoreKind kind, bool backup);

struct Request {
    StoreKind kind = StoreKind::Ftp;
    ServiceSettings settings;  // from Settings()
    QString programFolder;
    QString customerName;
};

// Shows the caption through the sink, runs a fresh driver of the store from `makeDriver` and
// returns its result (empty = the store works). An error escaping the driver becomes the
// result; a store without a driver answers so. `stopAsked` ends the run early (the program
// is exiting).
QString Run(const Request& request, const SetupSettings& setup, const DriverMaker& makeDriver, UiSink& sink,
            const LogWriter& log, std::function<bool()> stopAsked);

}  // namespace StoreProbe
