/*
 * Sends a test notice to the configured channels and prints each answer, successes to out and
 * failures to err. Run builds just enough process values to identify the program, and returns
 * before sending when no channel is configured, so exit code 2 means nothing was tried.
 */
#include "app/NoticeCommand.h"

#include <QTextStream>
#include <cstring>

#include "app/ProgramFolder.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LogWriter.h"
#include "notice/NoticeSettings.h"
#include "notice/NoticeTest.h"
#include "notice/ProgramIdentity.h"

namespace NoticeCommand {

bool Requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--send-test-notice") == 0) return true;
    return false;
}

int Run(const QString& programFolder, QTextStream& out, QTextStream& err) {
    ProcessValues values;
    values.programFolder = programFolder;
    // Set before ProgramIdentity reads the values below.
    values.customerName = ReadNoticeCustomer(programFolder);
    const SetupSettings setup = LoadSetupSettings(SetupFolderOfProgram(programFolder));
    const LogWriter log(programFolder);
    const NoticeSettings settings = LoadNoticeSettings(programFolder, &log);
    if (!settings.AnyConfigured()) {
        err << QStringLiteral("没有配置任何通知渠道（config.ini [Notice_Cfg]，或“图文配置”的“通知”页）。") << Qt::endl;
        return 2;
    }
    int code = 0;
    for (const ChannelTestResult& result : SendTestNotices(settings, setup, ProgramIdentity(values))) {
        if (result.answer.Delivered()) {
            out << result.name << QStringLiteral("：已发出：") << result.answer.text << Qt::endl;
        } else {
            err << result.name << QStringLiteral("：未能发出：") << result.answer.text << Qt::endl;
            // One failure settles the exit code, but the loop goes on so that the remaining
            // answers are printed too.
            code = 1;
        }
    }
    return code;
}

}  // namespace NoticeCommand
