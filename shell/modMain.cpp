/*
 * Start-up fills the file-system object and the word lists that the rest of the program shares,
 * then writes the stylesheets that are missing. Conversions hand those lists to ConvertScene, so
 * Main must have finished before the first run. RunConversion is the policy form with this
 * machine's policy and the default layout.
 */
#include "shell/modMain.h"

#include "convert/ConversionRun.h"
#include "convert/modCSS.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "wordlists/modKeywords.h"
#include "wordlists/modOperators.h"

namespace modMain {

std::unique_ptr<platform::FileSystemObject> objFSO;
wordlists::WordLists objWordLists;

void Main() {
  // Comes before the stylesheet checks, which go through this pointer; a repeated Main replaces
  // the earlier object.
  objFSO = std::make_unique<platform::FileSystemObject>();
  modKeywords::LoadKeywords(objWordLists);
  modOperators::LoadOperators(objWordLists);
  // An existing stylesheet is the user's, whatever it holds: only a missing one is written.
  if (!objFSO->FileExists(platform::ProgramFilePath(modCSS::kStyleSheetFileName))) {
    modCSS::CreateStyleSheet();
  }
  if (!objFSO->FileExists(platform::ProgramFilePath(modCSS::kSiteStyleSheetFileName))) {
    modCSS::CreateSiteStyleSheet();
  }
}

void ExitProgram() {
  objFSO.reset();
  platform::EndProcess(0);
}

void RunConversion(const std::string& strSource, const std::string& strTarget,
                   const std::string& strStyle) {
  RunConversionWithPolicy(strSource, strTarget, strStyle,
                          convert::ConversionPolicy::ForThisMachine());
}

void RunConversionWithPolicy(const std::string& strSource, const std::string& strTarget,
                             const std::string& strStyle, const convert::ConversionPolicy& policy,
                             const convert::PageLayout& layout) {
  convert::ConvertScene(objWordLists, strSource, strTarget, strStyle, policy, layout);
}

const std::string& FailedRunPath(const platform::Error& error, const std::string& strSource,
                                 const std::string& strTarget) {
  // With target "a.html", an error whose source is "a.html" yields the target and any other yields
  // the scene. The result refers to an argument, so both strings must outlive it.
  return error.Source() == strTarget ? strTarget : strSource;
}

}  // namespace modMain
