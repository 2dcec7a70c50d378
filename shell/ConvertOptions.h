// The command line of velmora-convert: its options as plain values, every check that the
// command line alone allows, and the usage text that a wrong one is answered with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/modCSS.h"

namespace shell {

struct ConvertOptions {
  std::string style{modCSS::kStyleSheetFileName};  // the stylesheet reference the pages link
  std::optional<std::string> output;               // --output: the single scene's page
  std::optional<std::string> outputDir;            // --output-dir: the folder of the pages
  // --site: the folder of the site, which is also the output folder; the options it stands
  // for are set as well.
  std::optional<std::string> site;
  std::vector<std::string> scenes;  // as given, wildcards expanded
  bool recursive = false;
  bool copyStyleSheet = false;
  bool lineAnchors = false;     // --line-anchors: every line can be linked, "#L12"
  bool pathTitles = false;      // --path-titles: each page titled with its scene's path
  bool siteStyleSheet = false;  // --site-stylesheet: velmora-site.css at the output folder
  bool linkIncludes = false;    // --link-includes: an include's file name links to its page
  bool linkNames = false;       // --link-names: a name links to the line that defines it
  bool index = false;           // --index: an index.html in every folder of the output folder
  // --library-path, in the order given: where included files are looked for after the
  // folder of the file that includes them.
  std::vector<std::string> libraryPaths;
  bool help = false;
  bool version = false;
};

// The options of a command line, or the reason it is wrong.
struct ParsedConvertOptions {
  ConvertOptions options;
  std::string problem;  // empty when the command line is right
};

// Parses `args` (without the program name). With --help or --version the options need not
// go together, nor name a scene.
ParsedConvertOptions ParseConvertOptions(const std::vector<std::string>& args);

// The text of --help, also shown after the problem of a wrong command line.
std::string_view ConvertUsage();

// Whether `scene` is a pattern that matched nothing: where the program expands wildcards,
// one that still holds a wildcard, as no file there can have "*" or "?" in its name.
bool IsUnmatchedPattern(std::string_view scene);

}  // namespace shell
