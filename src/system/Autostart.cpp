#include "system/Autostart.h"

#include <string>
#include <vector>

#include "platform/autostart.h"

namespace Autostart {
namespace {

Result Fail(const std::string& text, QString* error) {
    if (error) *error = QString::fromStdString(text);
    return Result::Failed;
}

}  // namespace

Result SetAutostart(Mode mode, const AutostartEntry& entry, bool* checked, QString* error) {
    const std::string place = entry.place.toStdString();
    const std::string name = entry.name.toStdString();
    std::string text;
    bool exists = false;
    if (!platform::AutostartEntryExists(place, name, &exists, &text)) return Fail(text, error);
    if (mode == Mode::Query) {
        *checked = exists;
        return Result::Queried;
    }
    if (exists) {
        if (!platform::RemoveAutostartEntry(place, name, &text)) return Fail(text, error);
        *checked = false;
        return Result::Removed;
    }
    const std::vector<std::string> arguments{"-KivSrv", "5000"};
    if (!platform::WriteAutostartEntry(place, name, entry.program.toStdString(), arguments, &text))
        return Fail(text, error);
    *checked = true;
    return Result::Written;
}

QString ResultText(Result result) {
    if (result == Result::Removed) return QStringLiteral("设置开机【不启动】成功！");
    if (result == Result::Written) return QStringLiteral("设置开机【启动】成功！");
    return QStringLiteral("设置失败！");
}

}  // namespace Autostart
