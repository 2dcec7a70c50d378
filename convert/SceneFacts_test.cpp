#include "convert/SceneFacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/modFileIO.h"
#include "convert/modVELMORA.h"
#include "testsupport/TestSupport.h"

namespace convert {
namespace {

std::vector<std::string> FactsOf(const SceneFacts& facts) {
  std::vector<std::string> shown;
  for (const SceneFact& fact : facts.facts) {
    shown.push_back(std::to_string(static_cast<int>(fact.kind)) + " " + fact.name + " " +
                    std::to_string(fact.spot.line) + ":" + std::to_string(fact.spot.begin) + "-" +
                    std::to_string(fact.spot.end));
  }
  return shown;
}

// A word longer than a batch goes out in several: what the scene declares and uses must be
// read as from the whole line, wherever the cuts fall.
TEST(SceneFactsTest, WordsLongerThanABatchAreReadAsFromTheWholeLine) {
  const modVELMORA::HighlighterDefinition definition(testsupport::DefaultLists());
  const std::size_t least = modFileIO::LeastBatchThatCutsWords(definition);
  const std::string run(3 * least, 'H');
  const std::string scenes[] = {
      "sphere { 0" + run + ", Near }\n",            // a number running into name bytes
      "#declare Far = Near" + run + " + Near;\n",   // a name
      "#declare Far = " + run + "// Near\nNear\n",  // a name, a comment after it
      "#macro M(" + run + ") " + run + " #end\n",   // a parameter, and its use
  };
  testsupport::TempFolder folder;
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene.substr(0, 24));
    const std::string path = folder.File("scene.pov");
    testsupport::WriteBytes(path, scene);
    const std::vector<std::string> whole = FactsOf(ReadSceneFacts(definition, path, 1 << 20));
    for (std::size_t extra : {0, 1, 5, 13}) {
      EXPECT_EQ(FactsOf(ReadSceneFacts(definition, path, least + extra)), whole)
          << "batches of " << least + extra;
    }
  }
}

}  // namespace
}  // namespace convert
