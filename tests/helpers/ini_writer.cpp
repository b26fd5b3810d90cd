// Writes keys into a profile file from a process of its own, for the tests of writers in
// several processes:  ini_writer FILE PREFIX COUNT  writes [Race] PREFIX0..PREFIX<COUNT-1>.
// Exit code 0 when every write went through.
#include <QCoreApplication>

#include "config/IniFile.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) return 2;
    const IniFile ini(args.at(1));
    const int count = args.at(3).toInt();
    try {
        for (int i = 0; i < count; ++i)
            ini.WriteString(QStringLiteral("Race"), args.at(2) + QString::number(i), QString::number(i));
    } catch (...) {
        return 1;
    }
    return 0;
}
