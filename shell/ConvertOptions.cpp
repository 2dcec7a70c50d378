/*
 * Turns the arguments of the command line into plain option values, or into the reason why they
 * are wrong. One pass reads the arguments in order and stops at the first that is unknown or lacks
 * its value. Then the combination is checked, and only after that is --site replaced by the
 * options it stands for, because the check has to see what the user gave. The usage text is joined
 * from three pieces, of which the middle one depends on the platform.
 */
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
// Continues the sentence that kUsageHead breaks off after "keeping the relative folders of", so it
// has to begin with "the scenes".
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
// Descriptions start after 21 columns. "--library-path=DIR" already takes 20 with its indent, so
// its description begins on the next line.
constexpr std::string_view kUsageTail =
    "  --recursive        a folder SCENE stands for every .pov and .inc file under it\n"
    "  --copy-stylesheet  copy velmora.css into each folder that receives pages and has\n"
    "                     none\n"
    "  --site=DIR         write a site under DIR: --output-dir=DIR --recursive\n"
    "                     --line-anchors --path-titles --link-includes --link-names\n"
    "                     --index and, without --style, --site-stylesheet\n"
    "  --line-anchors     every line of a page can be linked (PAGE#L12), its number shown\n"
    "                     in the margin by the stylesheet\n"
    "  --path-titles      title each page with its scene's path (under DIR: in DIR)\n"
    "  --site-stylesheet  link velmora-site.css at the root of DIR, and copy it there\n"
    "                     when it is missing\n"
    "  --link-includes    the file name of an #include links to that file's page when\n"
    "                     it is one of the scenes\n"
    "  --link-names       a name where it is used links to the line that defines it\n"
    "                     (needs --line-anchors)\n"
    "  --index            write an index.html into each folder of DIR: its scenes, what\n"
    "                     they declare and include, and its folders (needs --output-dir)\n"
    "  --library-path=DIR\n"
    "                     look for included files in DIR after the including file's\n"
    "                     folder; given more than once, in that order\n"
    "  --version          show the version\n"
    "  --help             show this text\n"
    "  --                 every argument after it is a SCENE\n"
    "\n"
    "Exit status: 0 when every page was written, 1 when any failed, 2 for a wrong command line.\n";

// The option that takes a value, --style, --output, --output-dir, --site or --library-path,
// that `arg` is:
// "--style=HREF" carries its value, "--style" takes the next argument's.
struct ValueOption {
  // Views one of the literals in AsValueOption, so it stays valid after the argument is gone.
  std::string_view name;
  // Unset when the value is the next argument; "--style=" gives an empty string instead, which is
  // a value.
  std::optional<std::string> value;
};

std::optional<ValueOption> AsValueOption(const std::string& arg) {
  for (std::string_view name :
       {"--style", "--output", "--output-dir", "--site", "--library-path"}) {
    if (arg == name) return ValueOption{name, std::nullopt};
    // The character after the name decides: "--output-dir=site" also starts with "--output", but
    // "-" follows there, so the loop goes on to "--output-dir". The index is in range because an
    // argument equal to the name has returned above.
    if (arg.starts_with(name) && arg[name.size()] == '=') {
      // Cuts at the first "=" only, so "--style==x.css" has the value "=x.css".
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
  // Empty both when nothing was expanded and when nothing matched. Keeping the pattern lets
  // IsUnmatchedPattern recognise it later.
  if (matches.empty()) {
    scenes.push_back(arg);
  } else {
    scenes.insert(scenes.end(), matches.begin(), matches.end());
  }
}

// The problem of options that do not go together, --site not yet standing for its options
// and `styleGiven` when --style was; empty when they go together.
std::string ConflictOf(const ConvertOptions& options, bool styleGiven) {
  // The first conflict found is the one reported, so the order of these checks decides the message
  // when several apply.
  if (options.scenes.empty()) return "no scene given";
  if (options.site && (options.output || options.outputDir)) {
    return "--site writes under its own folder: --output and --output-dir exclude it";
  }
  if (options.siteStyleSheet && styleGiven) {
    return "--site-stylesheet and --style exclude each other";
  }
  // --site passes here and in the checks for --link-names and --index, since ApplySite will set
  // what they need.
  if (options.siteStyleSheet && !options.outputDir && !options.site) {
    return "--site-stylesheet needs --output-dir";
  }
  if (options.copyStyleSheet && !styleGiven && (options.siteStyleSheet || options.site)) {
    return "--copy-stylesheet copies velmora.css, which the pages linking velmora-site.css do "
           "not link";
  }
  // Counts scenes after wildcards are expanded, so one pattern that matches two files is refused
  // as well.
  if (options.output && (options.scenes.size() > 1 || options.recursive)) {
    return "--output takes a single scene";
  }
  if (options.output && options.outputDir) return "--output and --output-dir exclude each other";
  if (options.linkNames && !options.lineAnchors && !options.site) {
    return "--link-names needs --line-anchors, whose lines the names link to";
  }
  if (options.index && !options.outputDir && !options.site) return "--index needs --output-dir";
  // Reached with another style only when --style was given, as the default is velmora.css itself.
  // An explicit --style=velmora.css passes, even with --site.
  if (options.copyStyleSheet && options.style != modCSS::kStyleSheetFileName) {
    return "--copy-stylesheet copies velmora.css, which --style=" +
           platform::PrintableText(options.style) + " does not link";
  }
  return {};
}

// Sets the options that --site stands for; --style, when given, keeps the pages' link.
void ApplySite(ConvertOptions& options, bool styleGiven) {
  if (!options.site) return;
  options.outputDir = options.site;
  options.recursive = true;
  options.lineAnchors = true;
  options.pathTitles = true;
  // A style of the user's own takes the place of the site's stylesheet.
  options.siteStyleSheet = !styleGiven;
  options.linkIncludes = true;
  options.linkNames = true;
  options.index = true;
}

}  // namespace

ParsedConvertOptions ParseConvertOptions(const std::vector<std::string>& args) {
  ParsedConvertOptions result;
  ConvertOptions& options = result.options;
  // Maps each option without a value to its field in `result`, so the loop sets it through the
  // pointer. The whole argument has to match, which leaves "--help=x" an unknown option.
  const std::map<std::string_view, bool*> flags = {{"--help", &options.help},
                                                   {"-h", &options.help},
                                                   {"--version", &options.version},
                                                   {"--recursive", &options.recursive},
                                                   {"--copy-stylesheet", &options.copyStyleSheet},
                                                   {"--line-anchors", &options.lineAnchors},
                                                   {"--path-titles", &options.pathTitles},
                                                   {"--site-stylesheet", &options.siteStyleSheet},
                                                   {"--link-includes", &options.linkIncludes},
                                                   {"--link-names", &options.linkNames},
                                                   {"--index", &options.index}};
  // Kept apart from the value, because --style=velmora.css equals the default and yet counts as
  // given.
  bool styleGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Tested before the scenes, as an option without a leading "-" would otherwise be taken for
    // one.
    if (!optionsEnded && arg == platform::kSystemHelpOption) {
      options.help = true;
    } else if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      // An empty argument and a lone "-" are scenes too, and after "--" so is everything, a second
      // "--" included.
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
      // Takes the next argument whatever it looks like, so "--output --help" names a page
      // "--help". The check above keeps ++i within the arguments.
      std::string value = option->value ? *option->value : args[++i];
      styleGiven = styleGiven || option->name == "--style";
      // Library paths add up, while the options below hold one value and the last one given wins;
      // emplace() makes the optional hold a string that the value is then moved into.
      if (option->name == "--library-path") {
        options.libraryPaths.push_back(std::move(value));
        continue;
      }
      (option->name == "--style"        ? options.style
       : option->name == "--output"     ? options.output.emplace()
       : option->name == "--output-dir" ? options.outputDir.emplace()
                                        : options.site.emplace()) = std::move(value);
    } else {
      result.problem = "unknown option " + platform::PrintableText(arg);
      return result;
    }
  }
  // Help and version skip the checks of the combination, but an unknown option or a missing value
  // has already returned its problem.
  if (options.help || options.version) return result;
  result.problem = ConflictOf(options, styleGiven);
  // Has to follow ConflictOf: it sets outputDir, which would make every --site look as if
  // --output-dir had been given with it.
  ApplySite(options, styleGiven);
  return result;
}

std::string_view ConvertUsage() {
  // Static because the returned view points into it; it is built once, on the first call.
  static const std::string usage =
      std::string(kUsageHead) + std::string(kFullPathScenes) + std::string(kUsageTail);
  return usage;
}

bool IsUnmatchedPattern(std::string_view scene) {
  return platform::kProgramExpandsWildcards && platform::HasWildcards(scene);
}

}  // namespace shell
