// A conversion run: the scene streamed through the three stages a batch of lines at a time
// (read, highlight, page text) and written to the page in order, with several batches in
// flight on worker threads as the policy says. Memory follows the batch, not the scene.
#pragma once

#include <string>
#include <string_view>

#include "convert/ConversionPolicy.h"
#include "convert/PageLayout.h"
#include "wordlists/WordLists.h"

namespace convert {

// What a page that would replace its own scene is refused with (error 75).
inline constexpr std::string_view kOwnSceneRefusal = "The page would replace its own scene";

// Converts the scene `strSource` into the page `strTarget`, highlighted with the word lists
// `lists`, linking the stylesheet `strStyle` (no link line when it is empty), laid out as
// `layout` says. The page is
// written whole or not at all: on any failure an earlier page stays as it was. Raises the
// error of the stage that fails; 75 (kOwnSceneRefusal) before anything is written when the
// target is the scene itself, however it is spelt.
void ConvertScene(const wordlists::WordLists& lists, const std::string& strSource,
                  const std::string& strTarget, const std::string& strStyle,
                  const ConversionPolicy& policy, const PageLayout& layout = {});

}  // namespace convert
