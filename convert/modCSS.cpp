#include "convert/modCSS.h"

#include "platform/ProgramFolder.h"

namespace modCSS {

void CreateStyleSheet() {
  platform::WriteProgramFile(
      kStyleSheetFileName,
      {
          R"(body {  font-family: "Arial, Helvetica, sans-serif"; color: #003300; background-color: #FFFFFF; font-size: normal})",
          "",
          R"(pre {  font-family: "Lucida Console, Arial, Helvetica, sans-serif"; font-size: normal})",
          "",
          "strong.POVkeyword {color: #AA00AA; font-size: normal; font-weight: normal}",
          "strong.POVcomment {color: #00AA00; font-size: normal; font-weight: bold}",
          "strong.POVstring  {color: #AA0000; font-size: normal; font-weight: normal}",
          "strong.POVbrace   {color: #0000AA; font-size: normal; font-weight: bold}",
          "strong.POVoperator{color: #AA0000; font-size: normal; font-weight: bold}",
      });
}

}  // namespace modCSS
