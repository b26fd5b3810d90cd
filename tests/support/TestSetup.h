#pragma once

// The setup.ini every fixture starts from. Besides the program's built-in defaults it takes
// the [Transfer] keys of the environment variable YINGCE_TEST_TRANSFER
// ("ParallelRows=4,ParallelFiles=4"), so that the same tests can run once more with other
// transfer settings. What a fixture or test sets itself wins: the keys are laid under it.

#include <QList>
#include <QString>

#include "config/IniFile.h"
#include "config/SetupSettings.h"

inline constexpr char kTestTransferVariable[] = "YINGCE_TEST_TRANSFER";

// The [Transfer] keys the variable names, in its order; none when it is unset or empty. An
// entry that is not key=value fails the running test, naming it.
QList<IniWrite> TestTransferKeys();

// The built-in defaults with those keys, read through the program's own setup.ini loader (so
// that every key it knows is taken as the program would take it).
SetupSettings TestSetupSettings();

// Writes those keys into a setup.ini a fixture writes, each only where the file holds no value
// of its own.
void AddTestTransferKeys(const IniFile& setupIni);
