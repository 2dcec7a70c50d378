// Start-up, the conversion run and exit. modMain owns the one file-system object that the
// source check, the list loaders and the scene reader share, and the word lists that every
// conversion run highlights with.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "convert/ConversionPolicy.h"
#include "convert/PageLayout.h"
#include "platform/Error.h"
#include "platform/FileSystemObject.h"
#include "wordlists/WordLists.h"

namespace modMain {

// The sample scene that ships beside the programs, proposed as the first source.
inline constexpr std::string_view kSampleSceneFileName = "velmora.pov";

// Created by Main, released by ExitProgram.
extern std::unique_ptr<platform::FileSystemObject> objFSO;

// Loaded by Main, then only read: by every conversion run, on its threads too.
extern wordlists::WordLists objWordLists;

// Start-up before any window: creates objFSO, loads the keyword and operator lists into
// objWordLists and writes each stylesheet (the default and the site's) that the program
// folder lacks. Raises what fails.
void Main();

// Releases objFSO and ends the process at once with status 0.
[[noreturn]] void ExitProgram();

// The conversion run's three stages: reads `strSource`, highlights it with objWordLists and
// writes the page `strTarget` linking `strStyle`. Raises the error of the stage that fails;
// an earlier page at `strTarget` is then left as it was.
void RunConversion(const std::string& strSource, const std::string& strTarget,
                   const std::string& strStyle);
// The same as `policy` says, the page laid out as `layout` says; several may run at once.
void RunConversionWithPolicy(const std::string& strSource, const std::string& strTarget,
                             const std::string& strStyle, const convert::ConversionPolicy& policy,
                             const convert::PageLayout& layout = {});

// The path that a failed run's `error` concerns, for telling a person: the page when the
// page failed, the scene otherwise.
const std::string& FailedRunPath(const platform::Error& error, const std::string& strSource,
                                 const std::string& strTarget);

}  // namespace modMain
