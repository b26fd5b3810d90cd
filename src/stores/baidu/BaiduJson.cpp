#include "stores/baidu/BaiduJson.h"

namespace BaiduJson {

bool RefusesToken(const QJsonObject& answer) {
    const QString errorNumber = Text(answer.value(u"errno"));
    const QString errorCode = Text(answer.value(u"error_code"));
    return errorNumber == u"-6" || errorNumber == u"111" || errorCode == u"110" || errorCode == u"111";
}

bool IsErrorAnswer(const QJsonObject& answer) {
    return answer.contains(u"error_code") || (answer.contains(u"errno") && Text(answer.value(u"errno")) != u"0");
}

}  // namespace BaiduJson
