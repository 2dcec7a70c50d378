// Helpers shared by the tests of the window and its controls: answering a modal dialog
// that the code under test opens, as a person would, once it shows, and counting paints.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

namespace qttestsupport {

// Calls `answer` with the topmost modal widget once one that `wanted` accepts is shown,
// from the event loop that runs it. When none shows within a few seconds, the test fails
// and every modal widget is closed, so that it cannot hang.
void WhenModalShows(std::function<bool(QWidget* modal)> wanted,
                    std::function<void(QWidget* modal)> answer);

// Counts the paint events of the widgets it is installed on as an event filter.
class PaintCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Where a person's keys go in `window`: its focus widget, or the window itself.
QWidget* KeyTarget(QWidget* window);

// The same for the next modal widget of class `Modal` (QFileDialog, QMessageBox, ...).
template <typename Modal>
void WhenShown(std::function<void(Modal* modal)> answer) {
  WhenModalShows(
      [](QWidget* modal) { return qobject_cast<Modal*>(modal) != nullptr; },
      [answer = std::move(answer)](QWidget* modal) { answer(qobject_cast<Modal*>(modal)); });
}

}  // namespace qttestsupport
