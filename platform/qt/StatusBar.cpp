#include "platform/qt/StatusBar.h"

#include <QLabel>
#include <cmath>

#include "platform/Error.h"

namespace platform {
namespace {

constexpr int kFixedPanelWidth = 96;
constexpr int kMinimumPanelWidth = 96;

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
    : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setFocusPolicy(Qt::NoFocus);
  const int fixedWidth = int(std::lround(kFixedPanelWidth * scale));
  panels_[0] = NewPanel(this);
  panels_[0]->setMinimumWidth(int(std::lround(kMinimumPanelWidth * scale)));
  panels_[1] = NewPanel(this);
  panels_[1]->setFixedWidth(fixedWidth);
  panels_[1]->setToolTip(QString::fromStdString(panel2ToolTip));
  // Permanent widgets are never hidden by temporary messages; stretch makes panel 1 spring.
  addPermanentWidget(panels_[0], 1);
  addPermanentWidget(panels_[1], 0);
}

QLabel* StatusBar::Panel(int position) const {
  if (position < 1 || position > kPanelCount) {
    Raise(ErrorNumber::SubscriptOutOfRange, "StatusBar");
  }
  return panels_[std::size_t(position - 1)];
}

std::string StatusBar::PanelText(int position) const { return Panel(position)->text().toStdString(); }

void StatusBar::SetPanelText(int position, const std::string& text) {
  Panel(position)->setText(QString::fromStdString(text));
}

void StatusBar::RepaintPanel(int position) { Panel(position)->repaint(); }

}  // namespace platform
