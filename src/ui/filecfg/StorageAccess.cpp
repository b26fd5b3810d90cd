#include "ui/filecfg/StorageAccess.h"

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettingsJson.h"
#include "notice/NoticeTest.h"
#include "notice/ProgramIdentity.h"
#include "stores/StoreProbe.h"
#include "transfer/StoreMakers.h"
#include "ui/kit/UiServices.h"

StoredStorage InProcessStorage::Read() {
    StoredStorage stored;
    const QString& folder = services_.values.programFolder;
    stored.unreadable = LoadServiceSettings(folder, stored.settings, services_.log);
    stored.notices = LoadNoticeSettings(folder, &services_.log);
    stored.unreadable.append(UnreadableNoticeSecrets(folder));
    stored.productCodeText = services_.values.productCodeText;
    stored.customerName = services_.values.customerName;
    return stored;
}

QString InProcessStorage::Save(const ServiceSettings& boxes, const NoticeSettings& notices) {
    try {
        SaveNoticeSettings(services_.values.programFolder, notices);
        SaveDialogSettings(services_.values.programFolder, boxes);
    } catch (const std::exception& e) {
        return ErrorText(e);
    } catch (...) {
        return QStringLiteral("未知错误");
    }
    // The running notices take the new channels; what they still hold stays in the backlog.
    if (services_.notices) services_.notices->Reload();
    return {};
}

QString InProcessStorage::Probe(StoreKind kind, const ServiceSettings& boxes, bool backup,
                                const std::function<bool()>& stopAsked) {
    const QString& folder = services_.values.programFolder;
    ServiceSettings loaded;
    LoadServiceSettings(folder, loaded, services_.log);
    const StoreProbe::Request request{kind, StoreProbe::Settings(loaded, boxes, backup, kind), folder,
                                      services_.values.customerName};
    return StoreProbe::Run(request, services_.setup, services_.stores.driver, sink_, services_.log, stopAsked);
}

QString InProcessStorage::SendTestNotice(const NoticeSettings& notices, const QString& channelKey,
                                         const std::function<bool()>&) {
    return TestResultsText(SendTestNotices(notices, services_.setup, ProgramIdentity(services_.values), channelKey));
}
