// The message box a person sees on Qt.
#pragma once

#include <string>

#include "platform/MsgBox.h"

class QWidget;

namespace platform {

// The box a person sees, modal over `parent`'s window (over nothing when it is null).
class QtMsgBox : public MsgBox {
 public:
  explicit QtMsgBox(QWidget* parent) : parent_(parent) {}
  void Show(const std::string& title, const std::string& text) override;

 private:
  QWidget* parent_;
};

}  // namespace platform
