// velmora-defaults FOLDER: writes the default keywords.txt, operators.txt, velmora.css and
// velmora-site.css into FOLDER with the programs' own writers, so that what ships beside the
// programs is byte for byte what a first start would write.
#include <iostream>
#include <string>
#include <vector>

#include "convert/modCSS.h"
#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramMain.h"
#include "wordlists/modKeywords.h"
#include "wordlists/modOperators.h"

int ProgramMain(int argc, char** argv) {
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  platform::WriteStandardStreamsUnchanged();
  if (args.size() != 1) {
    std::cerr << "usage: velmora-defaults FOLDER\n";
    return 2;
  }
  try {
    platform::SetProgramFolder(args[0]);
    modKeywords::CreateKeywordsFile();
    modOperators::CreateOperatorsFile();
    modCSS::CreateStyleSheet();
    modCSS::CreateSiteStyleSheet();
  } catch (const platform::Error& error) {
    std::cerr << "velmora-defaults: " << error.Source() << ": " << error.Description() << " (error "
              << error.Number() << ")\n";
    return 1;
  }
  return 0;
}
