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

std::unique_ptr<HttpClient> MakeBaiduNetdiskT(const SetupSettings& setup);
std::unique_ptr<HttpClient> MakeBaiduNetdisk(const SetupSettings& setup);
