// velmora-defaults FOLDER: writes the default keywords.txt, operators.txt and velmora.css
// into FOLDER with the programs' own writers, so that what ships beside the programs is
// byte for byte what a first start would write.
#include <iostream>

#include "convert/modCSS.h"
#include "platform/Error.h"
#include "platform/ProgramFolder.h"
#include "wordlists/modKeywords.h"
#include "wordlists/modOperators.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velmora-defaults FOLDER\n";
    return 2;
  }
  try {
    platform::SetProgramFolder(argv[1]);
    modKeywords::CreateKeywordsFile();
    modOperators::CreateOperatorsFile();
    modCSS::CreateStyleSheet();
  } catch (const platform::Error& error) {
    std::cerr << "velmora-defaults: " << error.Source() << ": " << error.Description() << " (error "
              << error.Number() << ")\n";
    return 1;
  }
  return 0;
}
