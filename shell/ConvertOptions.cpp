#include "shell/ConvertOptions.h"

#include <map>

#include "platform/CommandLine.h"
#include "platform/TextCodec.h"

namespace shell {
namespace {

// How the help names a scene given by its full path: Windows has no one root folder.
#ifdef _WIN32
constexpr std::string_view kFullPathScenes =
    "                     the scenes; a SCENE given with \"..\" or a full path lands\n"
    "                     in DIR\n";
#else
constexpr std::string_view kFullPathScenes =
    "                     the scenes; a SCENE given with \"..\" or from \"/\" lands in DIR\n";
#endif

constexpr std::string_view kUsageHead =
    "Usage: velmora-convert [OPTION]... SCENE...\n"
    "Writes each POV-Ray SCENE as a highlighted XHTML page, SCENE.html beside it.\n"
    "\n"
    "  --style=HREF       stylesheet the pages link to (default \"velmora.css\";\n"
    "                     --style= writes no link)\n"
    "  --output=PAGE      the page to write, with a single SCENE only\n"
    "  --output-dir=DIR   write the pages under DIR, keeping the relative folders of\n";
constexpr std::string_view kUsageTail =
    "  --recursive        a folder SCENE stands for every .pov and .inc file under it\n"
    "  --copy-stylesheet  copy velmora.css into each folder that receives pages and has\n"
    "                     none\n"
    "  --version          show the version\n"
    "  --help             show this text\n"
    "  --                 every argument after it is a SCENE\n"
    "\n"
    "Exit status: 0 when every page was written, 1 when any failed, 2 for a wrong command line.\n";

// The option that takes a value, --style, --output or --output-dir, that `arg` is:
// "--style=HREF" carries its value, "--style" takes the next argument's.
struct ValueOption {
  std::string_view name;
  std::optional<std::string> value;
};

std::optional<ValueOption> AsValueOption(const std::string& arg) {
  for (std::string_view name : {"--style", "--output", "--output-dir"}) {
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

// The problem of options that do not go together; empty when they do.
std::string ConflictOf(const ConvertOptions& options) {
  if (options.scenes.empty()) return "no scene given";
  if (options.output && (options.scenes.size() > 1 || options.recursive)) {
    return "--output takes a single scene";
  }
  if (options.output && options.outputDir) return "--output and --output-dir exclude each other";
  if (options.copyStyleSheet && options.style != modCSS::kStyleSheetFileName) {
    return "--copy-stylesheet copies velmora.css, which --style=" +
           platform::PrintableText(options.style) + " does not link";
  }
  return {};
}

}  // namespace

ParsedConvertOptions ParseConvertOptions(const std::vector<std::string>& args) {
  ParsedConvertOptions result;
  ConvertOptions& options = result.options;
  const std::map<std::string_view, bool*> flags = {{"--help", &options.help},
                                                   {"-h", &options.help},
                                                   {"--version", &options.version},
                                                   {"--recursive", &options.recursive},
                                                   {"--copy-stylesheet", &options.copyStyleSheet}};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == platform::kSystemHelpOption) {
      options.help = true;
    } else if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      AddScenes(options.scenes, arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (auto flag = flags.find(arg); flag != flags.end()) {
      *flag->second = true;
    } else if (std::optional<ValueOption> option = AsValueOption(arg)) {
      if (!option->value && i + 1 == args.size()) {
        result.problem = "option " + arg + " needs a value";
        return result;
      }
      std::string value = option->value ? *option->value : args[++i];
      (option->name == "--style"    ? options.style
       : option->name == "--output" ? options.output.emplace()
                                    : options.outputDir.emplace()) = std::move(value);
    } else {
      result.problem = "unknown option " + platform::PrintableText(arg);
      return result;
    }
  }
  if (!options.help && !options.version) result.problem = ConflictOf(options);
  return result;
}

std::string_view ConvertUsage() {
  static const std::string usage =
      std::string(kUsageHead) + std::string(kFullPathScenes) + std::string(kUsageTail);
  return usage;
}

bool IsUnmatchedPattern(std::string_view scene) {
  return platform::kProgramExpandsWildcards && platform::HasWildcards(scene);
}

}  // namespace shell
