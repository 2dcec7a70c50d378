/*
 * Lets a test answer a modal dialog whose exec() blocks the test itself. WhenModalShows starts a
 * polling timer and returns; the timer then fires inside the dialog's event loop and hands the
 * dialog to the answer. It must therefore be called before the code that opens the dialog.
 */
#include "platform/qt/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace qttestsupport {
namespace {

constexpr int kPollMilliseconds = 10;
constexpr int kPatienceMilliseconds = 5000;

}  // namespace

void WhenModalShows(std::function<bool(QWidget* modal)> wanted,
                    std::function<void(QWidget* modal)> answer) {
  auto* timer = new QTimer(qApp);
  QElapsedTimer waited;
  waited.start();
  QObject::connect(timer, &QTimer::timeout, timer,
                   [timer, waited, wanted = std::move(wanted), answer = std::move(answer)] {
                     QWidget* modal = QApplication::activeModalWidget();
                     const bool shown = modal != nullptr && modal->isVisible() && wanted(modal);
                     if (!shown && !waited.hasExpired(kPatienceMilliseconds)) return;
                     // Stopped before the answer runs, or a nested event loop in the answer would
                     // let the timer fire again.
                     timer->stop();
                     timer->deleteLater();
                     if (shown) {
                       // The answer may open a nested event loop that outlives this timer; it runs
                       // from a copy.
                       auto call = answer;
                       call(modal);
                       return;
                     }
                     ADD_FAILURE() << "no modal widget showed";
                     for (QWidget* widget : QApplication::topLevelWidgets()) {
                       // Closing the dialogs ends the exec() that the test waits in.
                       if (widget->isModal()) widget->close();
                     }
                   });
  timer->start(kPollMilliseconds);
}

// Only counts; the event still reaches the widget.
bool PaintCounter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) ++count;
  return QObject::eventFilter(watched, event);
}

// A window in which no widget has taken the focus gets the keys itself.
QWidget* KeyTarget(QWidget* window) {
  QWidget* focus = window->focusWidget();
  return focus != nullptr ? focus : window;
}

}  // namespace qttestsupport
