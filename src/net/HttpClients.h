#pragma once

#include <memory>

#include "config/SetupSettings.h"
#include "net/HttpClient.h"

// The named clients of the program, set up from the installation settings.

// NHP_BaiduNetdisk_T: token requests, plain GETs, precreate and create. Short time-outs;
// JSON is what it sends and expects.
HttpClientConfig BaiduNetdiskTConfig(const SetupSettings& setup);
// NHP_BaiduNetdisk: part uploads and downloads. 50 minutes per request.
HttpClientConfig BaiduNetdiskConfig(const SetupSettings& setup);

// The three DingTalk clients, set up alike: 5 s to connect, 30 s of silence while waiting
// for an answer, JSON as their type. NHP_Dingtalk_T: token, user, space, folder, multipart
// init and query, folder listing and download information. NHP_Dingtalk_OSS: the part
// uploads to object storage (and downloads from it). NHP_Dingtalk: the commit.
HttpClientConfig DingtalkTConfig(const SetupSettings& setup);
HttpClientConfig DingtalkOssConfig(const SetupSettings& setup);
HttpClientConfig DingtalkConfig(const SetupSettings& setup);

std::unique_ptr<HttpClient> MakeBaiduNetdiskT(const SetupSettings& setup);
std::unique_ptr<HttpClient> MakeBaiduNetdisk(const SetupSettings& setup);
