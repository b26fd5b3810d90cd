#pragma once

#include <QString>
#include <functional>

#include "config/ServiceSettings.h"
#include "config/SettingName.h"
#include "notice/NoticeSettings.h"
#include "transfer/StoreDriver.h"

class UiSink;
struct UiServices;

// What the storage dialog opens with.
struct StoredStorage {
    ServiceSettings settings;
    NoticeSettings notices;
    // Secrets stored but unreadable where they are used: shown empty, to be typed again.
    SettingNames unreadable;
    // Secrets that are set and not shown: a field left empty keeps them.
    SettingNames kept;
    // For the folders' defaults.
    QString productCodeText;
    QString customerName;
};

// What the storage dialog reads, saves, probes and tests. The desktop form does it in this
// process (InProcessStorage); a window of the system's service asks the service
// (AttachedStorage), which keeps its secrets and its rules. Read runs on the window thread
// in this process, every other call on a job of the dialog.
class StorageAccess {
public:
    virtual ~StorageAccess() = default;
    // Reading asks the service: the dialog reads on a job and fills its fields when it answers.
    virtual bool ReadsThroughService() const = 0;
    // Throws AppError when the settings cannot be read.
    virtual StoredStorage Read() = 0;
    // Empty when saved, else why not.
    virtual QString Save(const ServiceSettings& boxes, const NoticeSettings& notices) = 0;
    // The store's driver in probe mode over the dialog's fields: its result (empty = the
    // store works). `stopAsked` ends the wait early (the window is exiting).
    virtual QString Probe(StoreKind kind, const ServiceSettings& boxes, bool backup,
                          const std::function<bool()>& stopAsked) = 0;
    // 发送测试通知 of one channel with the fields as typed: the answer as the tab shows it.
    virtual QString SendTestNotice(const NoticeSettings& notices, const QString& channelKey,
                                   const std::function<bool()>& stopAsked) = 0;
};

// The desktop form: config.ini of the program folder, the drivers and notices of this process.
class InProcessStorage final : public StorageAccess {
public:
    // Probe progress goes to `sink` (the main window's progress panel).
    InProcessStorage(UiServices& services, UiSink& sink) : services_(services), sink_(sink) {}
    bool ReadsThroughService() const override { return false; }
    StoredStorage Read() override;
    QString Save(const ServiceSettings& boxes, const NoticeSettings& notices) override;
    QString Probe(StoreKind kind, const ServiceSettings& boxes, bool backup,
                  const std::function<bool()>& stopAsked) override;
    QString SendTestNotice(const NoticeSettings& notices, const QString& channelKey,
                           const std::function<bool()>& stopAsked) override;

private:
    UiServices& services_;
    UiSink& sink_;
};
