/*
 * Lays out two sunken text panels in a row, the left one taking the spare width and the right one
 * fixed. Reading and writing a panel both go through Panel, which checks the position. The bar and
 * its panels take no focus.
 */
#include "platform/qt/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "platform/Error.h"

namespace platform {
namespace {

constexpr int kFixedPanelWidth = 96;
constexpr int kMinimumPanelWidth = 96;
constexpr int kPanelGap = 2;

QLabel* NewPanel(QWidget* parent) {
  auto* panel = new QLabel(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setTextFormat(Qt::PlainText);
  panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panel->setFocusPolicy(Qt::NoFocus);
  return panel;
}

}  // namespace

StatusBar::StatusBar(QWidget* parent, double scale, const std::string& panel2ToolTip)
    : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  // At a scale of 1.25, 96 pixels become 120 and a gap of 2 becomes 2.5, rounded to 3.
  const auto scaled = [scale](int pixels) { return int(std::lround(pixels * scale)); };
  panels_[0] = NewPanel(this);
  panels_[0]->setMinimumWidth(scaled(kMinimumPanelWidth));
  panels_[1] = NewPanel(this);
  panels_[1]->setFixedWidth(scaled(kFixedPanelWidth));
  panels_[1]->setToolTip(QString::fromStdString(panel2ToolTip));

  auto* row = new QHBoxLayout(this);
  // The gap on top sets the panels off from what lies above.
  row->setContentsMargins(0, scaled(kPanelGap), 0, 0);
  row->setSpacing(scaled(kPanelGap));
  row->addWidget(panels_[0], 1);  // springs
  row->addWidget(panels_[1], 0);
}

// Positions count from 1, so 1 gives panels_[0]; 0 or one past kPanelCount raises an error before
// the array is touched.
QLabel* StatusBar::Panel(int position) const {
  if (position < 1 || position > kPanelCount) {
    Raise(ErrorNumber::SubscriptOutOfRange, "StatusBar");
  }
  return panels_[std::size_t(position - 1)];
}

std::string StatusBar::PanelText(int position) const {
  return Panel(position)->text().toStdString();
}

void StatusBar::SetPanelText(int position, const std::string& text) {
  Panel(position)->setText(QString::fromStdString(text));
}

}  // namespace platform
