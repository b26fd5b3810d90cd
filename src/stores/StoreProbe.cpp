#include "stores/StoreProbe.h"

#include "base/AppError.h"
#include "logs/LogWriter.h"
#include "stores/ProcessPartFolder.h"
#include "transfer/Clock.h"
#include "transfer/StoreRun.h"
#include "transfer/UiSink.h"

namespace StoreProbe {

namespace {

// The dialog's keys of the store over the loaded ones; what the store learned from an
// earlier login is dropped, so the probe logs in afresh.
void CopyBaidu(const BaiduSettings& from, BaiduSettings& to) {
    to.B_N_flag = from.B_N_flag;
    to.B_N_username = from.B_N_username;
    to.B_N_password = from.B_N_password;
    to.B_N_code = from.B_N_code;
    to.B_N_folder = from.B_N_folder;
    to.B_N_access_token.clear();
}

void CopyDingtalk(const DingtalkSettings& from, DingtalkSettings& to) {
    to.D_flag = from.D_flag;
    to.D_clientid = from.D_clientid;
    to.D_clientsecret = from.D_clientsecret;
    to.D_userid = from.D_userid;
    to.D_spacename = from.D_spacename;
    to.D_folder = from.D_folder;
    for (QString* learned :
         {&to.D_access_token, &to.D_useruid, &to.D_spaceid, &to.D_spaceuid, &to.D_folderid, &to.D_folderuid})
        learned->clear();
}

}  // namespace

ServiceSettings Settings(const ServiceSettings& loaded, const ServiceSettings& boxes, bool backup, StoreKind kind) {
    ServiceSettings settings = loaded;
    settings.M_flag0 = backup ? 1 : 0;
    settings.M_flag1 = backup ? 0 : 1;
    settings.Bak_path = boxes.Bak_path;
    settings.Restore_path = boxes.Restore_path;
    switch (kind) {
        case StoreKind::Baidu:
            CopyBaidu(boxes.baidu, settings.baidu);
            break;
        case StoreKind::Ftp:
            settings.ftp = boxes.ftp;
            break;
        case StoreKind::Dingtalk:
            CopyDingtalk(boxes.dingtalk, settings.dingtalk);
            break;
    }
    return settings;
}

QString Caption(StoreKind kind, bool backup) {
    const QString action = backup ? QStringLiteral("备份中...]") : QStringLiteral("恢复中...]");
    switch (kind) {
        case StoreKind::Baidu:
            return QStringLiteral("[百度网盘") + action;
        case StoreKind::Ftp:
            return QStringLiteral("[ftp服务器") + action;
        case StoreKind::Dingtalk:
            return QStringLiteral("[钉盘") + action;
    }
    return {};
}

QString Run(const Request& request, const SetupSettings& setup, const DriverMaker& makeDriver, UiSink& sink,
            const LogWriter& log, std::function<bool()> stopAsked) {
    try {
        ServiceSettings settings = request.settings;
        sink.SetStoreCaption(Caption(request.kind, settings.IsBackup()));
        std::unique_ptr<StoreDriver> driver = makeDriver(request.kind, setup);
        if (!driver) return QStringLiteral("此版本尚未提供该存储的验证！");
        // Parts of its own: a worker that was switched off may still be appending its parts.
        const PartFolderRun partFolders;
        SystemClock clock;
        StoreRun run(settings, setup, sink, clock);
        run.mode = StoreMode::Probe;
        run.backup = settings.IsBackup();
        run.bakPath = settings.Bak_path;
        run.restorePath = settings.Restore_path;
        run.programFolder = request.programFolder;
        run.customerName = request.customerName;
        run.stopAsked = std::move(stopAsked);
        run.writeErrorLog = [&log](const QString& code, const QString& message) {
            log.WriteErrorLog(0, -1, -1, code, message);
        };
        driver->Run(run);
        return run.result.Messages();
    } catch (const std::exception& e) {
        return ErrorText(e);
    } catch (...) {
        return QStringLiteral("验证失败！");
    }
}

}  // namespace StoreProbe
