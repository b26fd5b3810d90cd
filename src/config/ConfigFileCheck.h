#pragma once

#include <QString>

// What is wrong with config.ini as a whole, for the start to say beside "请配置图文": a file
// that is there but empty, cannot be opened, or holds none of the program's sections (random
// bytes, a file of another program). Empty when the file is missing (nothing configured yet)
// or holds at least one known section.
QString ConfigFileProblem(const QString& programFolder);
