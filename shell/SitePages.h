// The site around the pages of a run: what every scene declares and includes, read in one
// first pass before any page is written, the links of each page, and the index page of each
// folder of the output folder, written after the pages it lists.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "convert/ConversionPolicy.h"
#include "convert/PageLayout.h"
#include "convert/SiteLinks.h"
#include "platform/Error.h"
#include "platform/Workers.h"
#include "shell/ConvertOptions.h"
#include "shell/ConvertPlan.h"

namespace shell {

// The line an index page's head holds, by which a run knows the index.html that it may
// replace: one without it is someone else's, and is kept.
inline constexpr std::string_view kIndexMark =
    R"(<meta name="generator" content="velmora-convert index">)";
inline constexpr std::string_view kIndexFileName = "index.html";

// Whether `options` ask for anything that needs the first pass.
bool NeedsSite(const ConvertOptions& options);

// Raises 76 for the first of `options`' library paths that is no folder.
void CheckLibraryPaths(const ConvertOptions& options);

class SitePages {
 public:
  // Reads every scene of `plan` for what it declares and includes, on the workers that
  // `policy` gives scenes. A scene that cannot be read has no facts: nothing links to it, and
  // its own conversion tells why.
  SitePages(const ConvertPlan& plan, const ConvertOptions& options,
            const convert::ConversionPolicy& policy);

  // The links of the page of job `job`; may be asked from any thread.
  std::vector<convert::TextLink> LinksOf(std::size_t job) const;

  // Writes the index pages of the folders under the output folder that hold the pages of
  // the jobs `written` says were written, several at once as the scenes are, and copies each
  // scene's picture beside its page; `fail` is told of each file that cannot be written, in
  // the order of the folders.
  void WriteIndexes(const std::vector<bool>& written,
                    const std::function<void(const platform::Error&)>& fail) const;

 private:
  const ConvertPlan& plan_;
  const ConvertOptions& options_;
  platform::PipelineSettings pipeline_;  // how the scenes, and the indexes, run at once
  std::vector<convert::SiteScene> scenes_;
};

}  // namespace shell
