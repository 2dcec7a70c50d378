#include "convert/ConversionPolicy.h"

#include <algorithm>

#include "platform/Workers.h"

namespace convert {

ConversionPolicy ConversionPolicy::ForThisMachine() {
  ConversionPolicy policy;
  policy.processors = platform::ProcessorsAvailable();
  return policy;
}

std::size_t ConversionPolicy::HighlightParts(std::size_t sceneBytes) const {
  if (sceneBytes < smallestSplitScene) return 1;
  return std::clamp<std::size_t>(processors, 1, std::max<std::size_t>(mostHighlightParts, 1));
}

unsigned ConversionPolicy::PageTextWorkers() const {
  return std::min(std::max(processors, 1u) - 1, mostPageTextWorkers);
}

}  // namespace convert
