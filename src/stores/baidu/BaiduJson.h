#pragma once

#include "net/JsonAnswer.h"

// Reading the answers of the Baidu services, which decide success by the body alone.
namespace BaiduJson {
using JsonAnswer::Object;
using JsonAnswer::Text;
}  // namespace BaiduJson
