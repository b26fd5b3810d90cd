#pragma once

#include <QString>

class QTextStream;

// YingceHelper --send-test-notice: a test message naming the program to every channel of
// config.ini's Notice_Cfg, without a window or a display, and the answer of each.
namespace NoticeCommand {

bool Requested(int argc, char** argv);

// 0 every channel took it, 1 one refused it or could not be reached (the reason on err),
// 2 no channel is configured.
int Run(const QString& programFolder, QTextStream& out, QTextStream& err);

}  // namespace NoticeCommand
