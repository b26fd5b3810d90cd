/*
 * Gives the notice code its shared HTTP set-up and one place where exceptions become answers. The
 * limits are fixed here; user agent and CA bundle come from the setup.
 */
#include "notice/NoticeHttp.h"

#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "notice/NoticeChannel.h"

HttpClientConfig NoticeHttpConfig(const SetupSettings& setup, const QString& name) {
    HttpClientConfig config;
    config.name = name;
    config.connectTimeoutMs = 10000;
    config.sendTimeoutMs = 15000;
    config.responseTimeoutMs = 15000;
    config.contentType = QByteArrayLiteral("application/json;charset=utf-8");
    config.userAgent = setup.userAgent.toUtf8();
    config.caBundle = setup.caBundle;
    config.maxBodyBytes = 1024 * 1024;
    return config;
}

NoticeAnswer RunNoticeRequest(const QString& channelName, const std::function<NoticeAnswer()>& request) {
    try {
        // An answer the request returns, failed or not, passes through unchanged; a std::exception
        // becomes a failed one.
        return request();
    } catch (const std::exception& e) {
        return NoticeAnswer::Fail(channelName + QStringLiteral("无法送达：") + ErrorText(e));
    }
}
