/*
 * Joins a tab bar to an empty display area and keeps its own selected index beside the bar's.
 * Selections made in the bar update that index and raise Change; those made from code set a flag
 * first, which silences the bar's signal handler.
 */
#include "ui/tab_control.h"

#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

namespace {
constexpr int kTabsHeight = 24;  // the display area starts below the tab row
constexpr int kFrame = 4;
}  // namespace

TTabControl::TTabControl(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)), display_(new QWidget(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  bar_->setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(bar_);
  connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
    if (settingFromCode_) return;
    tabIndex_ = index;
    emit Change();
  });
}

void TTabControl::AddTab(const QString& caption) {
  // The first tab added becomes current at once and the bar signals it; the flag keeps Change from
  // being raised.
  settingFromCode_ = true;
  bar_->addTab(caption);
  settingFromCode_ = false;
  if (tabIndex_ < 0) tabIndex_ = bar_->currentIndex();
}

void TTabControl::SetTabIndex(int index) {
  // Stored even when no such tab exists; the bar then keeps its current tab.
  tabIndex_ = index;
  if (index >= 0 && index < bar_->count()) {
    settingFromCode_ = true;
    bar_->setCurrentIndex(index);
    settingFromCode_ = false;
  }
}

void TTabControl::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  frame.rect = QRect(0, kTabsHeight - 2, width(), height() - kTabsHeight + 2);
  painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

void TTabControl::resizeEvent(QResizeEvent* /*event*/) {
  bar_->setGeometry(0, 0, width(), kTabsHeight - 2);
  display_->setGeometry(kFrame, kTabsHeight, width() - 2 * kFrame, height() - kTabsHeight - kFrame);
}
