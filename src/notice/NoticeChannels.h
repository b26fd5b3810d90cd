#pragma once

#include <memory>
#include <vector>

#include "notice/NoticeChannel.h"

struct NoticeSettings;
struct SetupSettings;

using NoticeChannelList = std::vector<std::unique_ptr<NoticeChannel>>;

// A channel for every one the settings configure, in the order DingTalk, WeCom, mail,
// webhook, each with its level.
NoticeChannelList MakeNoticeChannels(const NoticeSettings& settings, const SetupSettings& setup);
