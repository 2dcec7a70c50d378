/*
 * Builds a new box for each call and blocks in its own event loop until it closes.
 */
#include "platform/qt/QtMsgBox.h"

#include <QMessageBox>

namespace platform {

void QtMsgBox::Show(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::Ok, parent_);
  // Markup in `text` shows as typed.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace platform
