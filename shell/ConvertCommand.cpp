#include "shell/ConvertCommand.h"

#include <optional>
#include <string_view>

#include "convert/modCSS.h"
#include "platform/Error.h"
#include "platform/ProgramFolder.h"
#include "shell/modMain.h"

namespace shell {
namespace {

constexpr std::string_view kProgramName = "velmora-convert";

constexpr std::string_view kUsage =
    "Usage: velmora-convert [--style HREF] [--output PAGE] SCENE...\n"
    "Writes each POV-Ray SCENE as a highlighted XHTML page, SCENE.html beside it.\n"
    "\n"
    "  --style HREF    stylesheet the pages link to (default \"velmora.css\";\n"
    "                  --style \"\" writes no link)\n"
    "  --output PAGE   the page to write, with a single SCENE only\n"
    "  --help          show this text\n"
    "  --              every argument after it is a SCENE\n"
    "\n"
    "Exit status: 0 when every page was written, 1 when any failed, 2 for a wrong command line.\n";

struct CommandLine {
  std::string style{modCSS::kStyleSheetFileName};
  std::optional<std::string> output;
  std::vector<std::string> scenes;
  bool help = false;
};

// The command line, or the reason it is wrong.
struct ParseResult {
  CommandLine commandLine;
  std::string problem;
};

ParseResult Parse(const std::vector<std::string>& args) {
  ParseResult result;
  CommandLine& line = result.commandLine;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      line.scenes.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--style" || arg == "--output") {
      if (i + 1 == args.size()) {
        result.problem = "option " + arg + " needs a value";
        return result;
      }
      (arg == "--style" ? line.style : line.output.emplace()) = args[++i];
    } else {
      result.problem = "unknown option " + arg;
      return result;
    }
  }
  if (line.help) return result;
  if (line.scenes.empty()) {
    result.problem = "no scene given";
  } else if (line.output && line.scenes.size() > 1) {
    result.problem = "--output takes a single scene";
  }
  return result;
}

void Report(std::ostream& err, std::string_view path, const platform::Error& error) {
  err << kProgramName << ": " << path << ": " << error.Description() << " (error "
      << error.Number() << ")\n";
}

}  // namespace

int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) {
  ParseResult parsed = Parse(args);
  if (!parsed.problem.empty()) {
    err << kProgramName << ": " << parsed.problem << "\n" << kUsage;
    return 2;
  }
  const CommandLine& line = parsed.commandLine;
  if (line.help) {
    out << kUsage;
    return 0;
  }

  try {
    modMain::Main();
  } catch (const platform::Error& error) {
    Report(err, error.Source().empty() ? platform::ProgramFolder() : error.Source(), error);
    return 1;
  }

  int status = 0;
  for (const std::string& scene : line.scenes) {
    const std::string target = line.output.value_or(scene + ".html");
    try {
      modMain::RunConversion(scene, target, line.style);
    } catch (const platform::Error& error) {
      // A failure to write the page names the page; any other names the scene.
      Report(err, error.Source() == target ? target : scene, error);
      status = 1;
    }
  }
  return status;
}

}  // namespace shell
