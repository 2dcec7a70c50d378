// The command-line converter: its command line (ConvertOptions), start-up, the plan of its
// pages (ConvertPlan), then one conversion per job, several at once as the run's policy
// says, each failure reported on its own line in the order of the jobs and the rest still
// converted, with progress on a terminal and a summary of many scenes.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/ConversionPolicy.h"

namespace shell {

// What the run's standard error goes to: on a terminal, a run that takes longer than
// `progressDelay` shows a progress line. A terminal that does not erase with the escape
// (`erasesWithEscape` false: an older Windows console, or Wine's) has the line overwritten
// with spaces.
struct ConsoleOptions {
  bool isTerminal = false;
  std::chrono::steady_clock::duration progressDelay = std::chrono::seconds(1);
  bool erasesWithEscape = true;
};

// Runs `velmora-convert` with `args` (without the program name), with `policy` or else the
// one for this machine and the number of scenes. Returns the exit status: 0 when every page
// was written, 1 when any conversion (or start-up) failed, 2 for a wrong command line.
int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      const ConsoleOptions& console = {},
                      const std::optional<convert::ConversionPolicy>& policy = std::nullopt);

}  // namespace shell
