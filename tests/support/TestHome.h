#pragma once

#include <QString>

// Points the configuration, runtime and single-instance lock folders of this test process
// into `folder`, so that secret keys and locks never touch the real user's or another test
// process's: the single-instance lock is machine-wide, so each process gets a machine of its own.
void UseTestHome(const QString& folder);
