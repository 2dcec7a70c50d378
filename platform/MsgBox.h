// The modal message box: a title, a text and one OK button, no icon. The window reports a
// failed conversion in one and start-up reports its failure in one; tests record instead.
#pragma once

#include <string>

namespace platform {

class MsgBox {
 public:
  virtual ~MsgBox() = default;
  // Shows `text` under `title` and returns when the person has pressed OK.
  virtual void Show(const std::string& title, const std::string& text) = 0;
};

}  // namespace platform
