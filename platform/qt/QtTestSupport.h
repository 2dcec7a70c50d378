// Helpers shared by the tests of the window and its controls: answering a modal dialog
// that the code under test opens, as a person would, once it shows.
#pragma once

#include <QWidget>
#include <functional>

namespace qttestsupport {

// Calls `answer` with the topmost modal widget once one that `wanted` accepts is shown,
// from the event loop that runs it. When none shows within a few seconds, the test fails
// and every modal widget is closed, so that it cannot hang.
void WhenModalShows(std::function<bool(QWidget* modal)> wanted,
                    std::function<void(QWidget* modal)> answer);

// The same for the next modal widget of class `Modal` (QFileDialog, QMessageBox, ...).
template <typename Modal>
void WhenShown(std::function<void(Modal* modal)> answer) {
  WhenModalShows([](QWidget* modal) { return qobject_cast<Modal*>(modal) != nullptr; },
                 [answer = std::move(answer)](QWidget* modal) {
                   answer(qobject_cast<Modal*>(modal));
                 });
}

}  // namespace qttestsupport
