#pragma once

#include <QString>
#include <functional>

#include "net/HttpClient.h"
#include "notice/NoticeChannel.h"

struct SetupSettings;

// The HTTP client of a notice channel: the installation's user agent and CA bundle (TLS
// verified as everywhere), short time-outs, JSON bodies. A channel that does not answer holds
// its notice thread for at most about 25 s, never a backup.
HttpClientConfig NoticeHttpConfig(const SetupSettings& setup, const QString& name);

// Runs a request; a transport failure or another error of the client becomes a failed answer
// named after the channel (the error texts never hold the address's token).
NoticeAnswer RunNoticeRequest(const QString& channelName, const std::function<NoticeAnswer()>& request);
