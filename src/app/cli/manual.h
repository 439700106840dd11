#pragma once
// The tool's own help: the same command table and notes make the usage text
// of "dorirav help" and the troff manual page installed as dorirav(1).

#include <ostream>
#include <span>

#include "app/cli/commands.h"

namespace dorirav::cli {

void PrintUsage(std::ostream& out, std::span<const Command> commands);
void PrintManualPage(std::ostream& out, std::span<const Command> commands);

}  // namespace dorirav::cli
