// What a page holds besides its scene's highlighted text, chosen once for the page.
#pragma once

#include <string_view>

namespace convert {

// The title of a page that is given none.
inline constexpr std::string_view kDefaultTitle = "Title";

// The page's title, and whether each line begins with an anchor that it can be linked by
// ("page.html#L12", lines counted from 1).
struct PageLayout {
  std::string_view title = kDefaultTitle;
  bool lineAnchors = false;
};

}  // namespace convert
