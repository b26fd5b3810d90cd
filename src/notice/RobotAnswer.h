#pragma once

#include <QString>
#include <initializer_list>

#include "notice/NoticeChannel.h"

struct HttpResponse;

// Reads a chat robot's answer: HTTP 200 with {"errcode":0,"errmsg":"ok"} is a delivery; an
// errcode in tooFastCodes asks for fewer messages; any other errcode, a body that is not that
// JSON or another status is a refusal, named with the code, the service's words and what the
// code means where it is known (meanings: code -> text).
struct RobotCodeMeaning {
    int code;
    const char16_t* meaning;
};

NoticeAnswer ReadRobotAnswer(const QString& channelName, const HttpResponse& response,
                             std::initializer_list<int> tooFastCodes, std::initializer_list<RobotCodeMeaning> meanings);
