/*
 * Queries or toggles one start-with-the-system entry through the platform layer and words the
 * outcome of a toggle. The existence check comes first in both modes, because its answer is the
 * query's result and also decides whether a toggle removes or writes. Failures return before
 * *checked is assigned, so the caller's flag keeps its old value.
 */
#include "system/Autostart.h"

#include <string>
#include <vector>

#include "platform/autostart.h"

namespace Autostart {
namespace {

int Fail(const std::string& text, QString* error) {
    if (error) *error = QString::fromStdString(text);
    return kFailed;
}

}  // namespace

int SetAutostart(int mode, const AutostartEntry& entry, bool* checked, QString* error) {
    const std::string place = entry.place.toStdString();
    const std::string name = entry.name.toStdString();
    std::string text;
    bool exists = false;
    if (!platform::AutostartEntryExists(place, name, &exists, &text)) return Fail(text, error);
    // checked is written without a null test, unlike error, so callers must pass a valid pointer;
    // modes other than 0 go on to toggle.
    if (mode == 0) {
        *checked = exists;
        return kQueried;
    }
    if (exists) {
        if (!platform::RemoveAutostartEntry(place, name, &text)) return Fail(text, error);
        *checked = false;
        return kRemoved;
    }
    const std::vector<std::string> arguments{"-KivSrv", "5000"};
    if (!platform::WriteAutostartEntry(place, name, entry.program.toStdString(), arguments, &text))
        return Fail(text, error);
    *checked = true;
    return kWritten;
}

// Meant for toggle results: a value other than kRemoved or kWritten, kQueried included, gets the
// failure text.
QString ResultText(int result) {
    if (result == kRemoved) return QStringLiteral("设置开机【不启动】成功！");
    if (result == kWritten) return QStringLiteral("设置开机【启动】成功！");
    return QStringLiteral("设置失败！");
}

}  // namespace Autostart
