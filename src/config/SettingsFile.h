#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

#include "config/SecretText.h"
#include "config/ServiceSettings.h"
#include "config/SettingName.h"

class LogWriter;

// config.ini in the program folder: the settings loader and the single-key readers and
// writers. Every call opens the file, does its work and closes it again; writes of every
// thread and process take turns (IniWriteLock). Readers never fail;
// writers throw AppError when the file cannot be written. Secret keys are written in the
// protected form and read back as plain text; a plain value found in the file is taken as it is.

QString ConfigFilePath(const QString& programFolder);

// Reads every key of the five transfer sections, in file order and with the table's defaults.
// A secret that does not open reads as empty, leaves an error record naming it and is among
// the settings returned, which must be typed again; the file keeps its stored value. Both
// folders end with a separator (FolderPath::WithSeparator), however they were written.
SettingNames LoadServiceSettings(const QString& programFolder, ServiceSettings& settings, const LogWriter& log);

// The settings among these that a user types (the storage dialog's); the others are learned by
// the stores and learned again.
SettingNames TypedSettings(const SettingNames& settings);

QString ReadSettingText(const QString& programFolder, QStringView section, QStringView key,
                        const QString& defaultValue = {});
int ReadSettingInteger(const QString& programFolder, QStringView section, QStringView key, int defaultValue);
SecretRead ReadSecret(const QString& programFolder, QStringView section, QStringView key, const LogWriter& log);

void WriteSettingText(const QString& programFolder, QStringView section, QStringView key, const QString& value);
void WriteSettingInteger(const QString& programFolder, QStringView section, QStringView key, int value);
void WriteSecret(const QString& programFolder, QStringView section, QStringView key, const QString& plain);

// Writes the named keys from the service settings with their section, type and protection,
// in one replacement of the file: what the stores learn (tokens, ids). A name that is not a
// key of the service settings throws AppError before anything is written.
void WriteServiceKeys(const QString& programFolder, const ServiceSettings& settings,
                      std::initializer_list<QStringView> keys);

// The storage dialog's save: exactly the keys the user edits there, in file order, in one
// replacement of the file; the learned keys stay as they are. On a failure (a secret that
// cannot be protected, a file that cannot be written) nothing of the save is written, so new
// folders never stand beside the old stores' settings. A secret left empty whose stored value
// this process cannot open keeps that stored value until a new one is typed.
void SaveDialogSettings(const QString& programFolder, const ServiceSettings& settings);

// Section Other.
int ReadMoreSoft(const QString& programFolder);
int ReadSoftId(const QString& programFolder);
void WriteSoftId(const QString& programFolder, int softId);
