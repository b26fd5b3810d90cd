/*
 * Turns the installation settings into the configurations of the named clients. BaseConfig
 * supplies what they share, and each function adds its name, time-outs and content type; the three
 * Dingtalk ones go through a layer of their own and differ only in name. Nothing is kept between
 * calls, so every Make call returns a new client with its own curl handle, owned by the caller.
 */
#include "net/HttpClients.h"

namespace {

// Headers every named client sends with every request.
HttpHeaders CommonHeaders() {
    // A custom header of the same name replaces one of these for that client.
    return {
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json;")},
        {QByteArrayLiteral("Accept-Charset"), QByteArrayLiteral("UTF-8")},
        {QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("UTF-8")},
        {QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("zh-CN")},
    };
}

// The clients of the cloud stores.
HttpClientConfig BaseConfig(const SetupSettings& setup, QString name) {
    // Fields not set here keep the struct's defaults, such as the 16 MiB cap on answers held in
    // memory.
    HttpClientConfig config;
    config.name = std::move(name);
    config.userAgent = setup.userAgent.toUtf8();
    config.caBundle = setup.caBundle;
    config.defaultHeaders = CommonHeaders();
    config.proxy = setup.httpProxy;
    config.revocationBestEffort = true;
    return config;
}

}  // namespace

HttpClientConfig BaiduNetdiskTConfig(const SetupSettings& setup) {
    HttpClientConfig config = BaseConfig(setup, QStringLiteral("NHP_BaiduNetdisk_T"));
    config.connectTimeoutMs = 5000;
    config.responseTimeoutMs = 30000;
    config.sendTimeoutMs = 60000;  // not set for this client: the platform's default
    // Sent as it stands; PostJson falls back to plain "application/json" only when this is empty.
    config.contentType = QByteArrayLiteral("application/json;UTF-8;");
    return config;
}

HttpClientConfig BaiduNetdiskConfig(const SetupSettings& setup) {
    HttpClientConfig config = BaseConfig(setup, QStringLiteral("NHP_BaiduNetdisk"));
    // 3000000 ms are 50 minutes, given separately to connecting, sending and answering.
    config.connectTimeoutMs = 3000000;
    config.sendTimeoutMs = 3000000;
    config.responseTimeoutMs = 3000000;
    // Its bodies are forms, which carry their own "multipart/form-data" type with the
    // boundary; a fixed type without one would break them.
    return config;
}

namespace {

HttpClientConfig DingtalkBase(const SetupSettings& setup, QString name) {
    HttpClientConfig config = BaseConfig(setup, std::move(name));
    // The send time-out keeps its default of 60000 ms, so an upload may stall twice as long as an
    // answer.
    config.connectTimeoutMs = 5000;
    config.responseTimeoutMs = 30000;
    config.contentType = QByteArrayLiteral("application/json;UTF-8;");
    return config;
}

}  // namespace

HttpClientConfig DingtalkTConfig(const SetupSettings& setup) {
    return DingtalkBase(setup, QStringLiteral("NHP_Dingtalk_T"));
}

HttpClientConfig DingtalkOssConfig(const SetupSettings& setup) {
    return DingtalkBase(setup, QStringLiteral("NHP_Dingtalk_OSS"));
}

HttpClientConfig DingtalkConfig(const SetupSettings& setup) {
    return DingtalkBase(setup, QStringLiteral("NHP_Dingtalk"));
}

std::unique_ptr<HttpClient> MakeBaiduNetdiskT(const SetupSettings& setup) {
    return std::make_unique<HttpClient>(BaiduNetdiskTConfig(setup));
}

std::unique_ptr<HttpClient> MakeBaiduNetdisk(const SetupSettings& setup) {
    return std::make_unique<HttpClient>(BaiduNetdiskConfig(setup));
}
