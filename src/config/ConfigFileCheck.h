#pragma once

#include <QString>

// What is wrong with config.ini as a whole, for the start to say beside "请配置图文": a file
// that is there but empty, cannot be opened, or holds none of the program's sections (random
// bytes, a file of another program). Empty when the file is missing or holds at least one of
// the program's sections, [Other] included: a file with only the product code the database
// dialog wrote is a new installation, whose start names what is missing, nothing more.
QString ConfigFileProblem(const QString& programFolder);
