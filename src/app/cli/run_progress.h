#pragma once
// Running a project's system from a command, shared by run and the
// ensemble's members: a progress line on a terminal, and the run's messages
// on standard error afterwards.

#include "project/manager.h"

namespace dorirav::cli {

// Runs the system with the clock as it stands; true when the run succeeded.
bool RunWithProgress(TOMEManager& manager);
// Prints the run's messages on standard error.
void PrintRunMessages();

}  // namespace dorirav::cli
