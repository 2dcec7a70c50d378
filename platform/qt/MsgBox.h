// The modal message box: a title, a text and one OK button, no icon. The window reports a
// failed conversion in one and start-up reports its failure in one; tests record instead.
#pragma once

#include <string>

class QWidget;

namespace platform {

class MsgBox {
 public:
  virtual ~MsgBox() = default;
  // Shows `text` under `title` and returns when the person has pressed OK.
  virtual void Show(const std::string& title, const std::string& text) = 0;
};

// The box a person sees, modal over `parent`'s window (over nothing when it is null).
class QtMsgBox : public MsgBox {
 public:
  explicit QtMsgBox(QWidget* parent) : parent_(parent) {}
  void Show(const std::string& title, const std::string& text) override;

 private:
  QWidget* parent_;
};

}  // namespace platform
