#include "shell/ConvertCommand.h"

#include <optional>
#include <string_view>

#include "convert/modCSS.h"
#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"
#include "shell/modMain.h"

namespace shell {
namespace {

constexpr std::string_view kProgramName = "velmora-convert";

constexpr std::string_view kUsage =
    "Usage: velmora-convert [--style=HREF] [--output=PAGE] SCENE...\n"
    "Writes each POV-Ray SCENE as a highlighted XHTML page, SCENE.html beside it.\n"
    "\n"
    "  --style=HREF    stylesheet the pages link to (default \"velmora.css\";\n"
    "                  --style= writes no link)\n"
    "  --output=PAGE   the page to write, with a single SCENE only\n"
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

// The option that takes a value, --style or --output, that `arg` is: "--style=HREF" carries
// its value, "--style" takes the next argument's.
struct ValueOption {
  std::string_view name;
  std::optional<std::string> value;
};

std::optional<ValueOption> AsValueOption(const std::string& arg) {
  for (std::string_view name : {"--style", "--output"}) {
    if (arg == name) return ValueOption{name, std::nullopt};
    if (arg.starts_with(name) && arg[name.size()] == '=') {
      return ValueOption{name, arg.substr(name.size() + 1)};
    }
  }
  return std::nullopt;
}

// Adds the scene argument `arg` to `scenes`: where the program expands wildcards, the files
// a pattern names, or the pattern itself when it names none (see IsUnmatchedPattern).
void AddScenes(std::vector<std::string>& scenes, const std::string& arg) {
  std::vector<std::string> matches;
  if (platform::kProgramExpandsWildcards && platform::HasWildcards(arg)) {
    matches = platform::ExpandWildcards(arg);
  }
  if (matches.empty()) {
    scenes.push_back(arg);
  } else {
    scenes.insert(scenes.end(), matches.begin(), matches.end());
  }
}

// A scene that still holds a wildcard where the program expands them is a pattern that
// matched nothing: no file there can have "*" or "?" in its name.
bool IsUnmatchedPattern(const std::string& scene) {
  return platform::kProgramExpandsWildcards && platform::HasWildcards(scene);
}

ParseResult Parse(const std::vector<std::string>& args) {
  ParseResult result;
  CommandLine& line = result.commandLine;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      AddScenes(line.scenes, arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (std::optional<ValueOption> option = AsValueOption(arg)) {
      if (!option->value && i + 1 == args.size()) {
        result.problem = "option " + arg + " needs a value";
        return result;
      }
      std::string value = option->value ? *option->value : args[++i];
      (option->name == "--style" ? line.style : line.output.emplace()) = std::move(value);
    } else {
      result.problem = "unknown option " + platform::PrintableText(arg);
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

// One line on `err`: the program, the path the error concerns (when there is one), what
// went wrong and its number.
void Report(std::ostream& err, std::string_view path, const platform::Error& error) {
  err << kProgramName << ": ";
  if (!path.empty()) err << platform::PrintableText(path) << ": ";
  err << error.Description() << " (error " << error.Number() << ")\n";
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
    // A help text that cannot be written (to a full disk, say) is no success.
    if (!(out << kUsage << std::flush)) {
      err << kProgramName << ": cannot write to standard output\n";
      return 1;
    }
    return 0;
  }

  try {
    modMain::Main();
  } catch (const platform::Error& error) {
    Report(err, error.Source(), error);
    return 1;
  }

  int status = 0;
  for (const std::string& scene : line.scenes) {
    const std::string target = line.output.value_or(scene + ".html");
    try {
      if (IsUnmatchedPattern(scene)) platform::Raise(platform::ErrorNumber::FileNotFound, scene);
      modMain::RunConversion(scene, target, line.style);
    } catch (const platform::Error& error) {
      Report(err, modMain::FailedRunPath(error, scene, target), error);
      status = 1;
    }
  }
  return status;
}

}  // namespace shell
