#pragma once

#include <QJsonObject>

#include "net/JsonAnswer.h"

// Reading the answers of the Baidu services, which decide success by the body alone.
namespace BaiduJson {
using JsonAnswer::Object;
using JsonAnswer::Text;

// An error answer is short; a longer body is never one.
inline constexpr qint64 kErrorAnswerMax = 64 * 1024;

// xpan's errno -6 and 111, PCS's error_code 110 and 111: the access token is refused.
bool RefusesToken(const QJsonObject& answer);

// The services answer some errors with status 200: a body with an error_code, or an errno
// other than 0. Such a body must never be taken for a file's bytes.
bool IsErrorAnswer(const QJsonObject& answer);

}  // namespace BaiduJson
