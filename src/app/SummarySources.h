#pragma once

#include "notice/NoticeCenter.h"

class DataModule;
class LogWriter;
class ProcessValues;
struct SetupSettings;

// The notices' view of this program's records: the daily summary's figures, read from every
// account set's aa_picfile on the summary's own connections in the direction config.ini sets,
// and the last verification's record in the reports folder.
// The record the last verification left in the program folder's reports.
std::function<std::optional<VerificationNote>()> LastVerificationSource(const QString& programFolder);

NoticeSources ProgramNoticeSources(const ProcessValues& values, const SetupSettings& setup, DataModule& data,
                                   const LogWriter& log);
