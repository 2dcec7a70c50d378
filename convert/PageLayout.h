// What a page holds besides its scene's highlighted text, chosen once for the page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace convert {

// The title of a page that is given none.
inline constexpr std::string_view kDefaultTitle = "Title";

// A link laid over scene text: bytes [begin, end) of line `line` (counted from 1) of the
// scene, counted over the whole line however it is read, lead to `href`, which is ready for
// its attribute as it is.
struct TextLink {
  std::uint64_t line = 0;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::string href;
};

// The page's title, whether each line begins with an anchor that it can be linked by
// ("page.html#L12", lines counted from 1), and the links laid over its text, in the order of
// the text, none overlapping.
struct PageLayout {
  std::string_view title = kDefaultTitle;
  bool lineAnchors = false;
  std::span<const TextLink> links;
};

}  // namespace convert
