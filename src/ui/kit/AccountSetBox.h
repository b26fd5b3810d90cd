#pragma once

#include <QString>
#include <functional>

class QComboBox;
class QLabel;
struct DatabaseSettings;
struct DialogJobs;

// Fills a dialog's account-set box from the system database (or the service's answer, when
// the jobs' resets ask the service) on a job of the window:
// "正在读取账套……" meanwhile, then "全部账套" (0) and each account set (its sysinfoid), or the
// reason in the message line; done runs on the GUI thread after, while the box still lives.
void FillAccountSetBox(DialogJobs& jobs, const DatabaseSettings& db, const QString& driver, QComboBox* box,
                       QLabel* message, std::function<void()> done = {});
