// What the scenes of a velmora-convert command line become: one job for each scene named
// there or found under a folder named there, in the order they are converted, and every
// check that needs the whole list. Paths are the program's UTF-8 text throughout.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "shell/ConvertOptions.h"

namespace shell {

// One scene to convert, the page it becomes, and what the page's folder needs.
struct ConvertJob {
  std::string scene;
  std::string page;
  std::string style;   // the stylesheet reference the page links
  std::string title;   // the page's title; the default one when empty
  std::string folder;  // the page's folder, "." for the current one
  // The stylesheet the page's run may copy: velmora.css in that folder, or velmora-site.css
  // at the output folder's root for a page that links that one.
  std::string styleSheet;
  std::string_view styleSheetFile;  // the program folder's file copied to `styleSheet`
  bool makeFolder = false;          // the folder is made before the page is written
  bool copyStyleSheet = false;      // the stylesheet is copied there once a page is written
  bool lineAnchors = false;         // each line of the page begins with its anchor
  bool pageByDefault = false;       // the page beside its scene: neither --output nor --output-dir
  std::optional<platform::Error> refusal;  // why the page may not be written: the job's failure
};

// The jobs of a command line, or why it cannot be run.
struct ConvertPlan {
  std::vector<ConvertJob> jobs;
  std::vector<platform::Error> failures;  // folders that could not be searched
  std::string problem;                    // "PATH: reason", nothing converted then
};

// The jobs of `options`: each scene's page beside it, at --output, or under --output-dir
// with the folders that the scene is given with, when they stay below the current folder;
// with --recursive each folder's .pov and .inc files, in code-point order, but for those
// under the folder of --site. Two scenes for
// one page under --output-dir are the plan's problem. A page that is another scene of the
// run, or one that links lead outside --output-dir, is the job's refusal (75). A scene given
// again, by any name, for the same page has no second job: it is converted once. Files are told
// apart by what they are where they exist, by where links lead where they do not (letter case
// ignored where the system ignores it). Raises 52 for a name that the system cannot take.
ConvertPlan PlanConversions(const ConvertOptions& options);

// Whether a job of `jobs` (a plan's, whose every path the system can name) may read what
// another writes: its scene may be a page or a stylesheet (by its name, or through a link),
// or a page is a link, written through to whatever it names. Such jobs run one after
// another, so that each reads what the jobs before it left.
bool JobsMayMeet(const std::vector<ConvertJob>& jobs);

}  // namespace shell
