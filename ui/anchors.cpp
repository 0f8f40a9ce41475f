#include "ui/anchors.h"

#include <QEvent>

namespace {

// One axis: start and length of the control given the anchors at both ends.
void FollowAxis(int& start, int& length, bool nearEdge, bool farEdge, int delta) {
  if (nearEdge && farEdge) {
    length += delta;
  } else if (farEdge) {
    start += delta;
  } else if (!nearEdge) {
    start += delta / 2;  // anchored to neither edge: keeps its place relative to the centre
  }
}

}  // namespace

TAnchors::TAnchors(QWidget* parent, QSize designSize) : QObject(parent), parent_(parent), design_(designSize) {
  parent_->installEventFilter(this);
}

void TAnchors::Place(QWidget* child, const QRect& designRect, unsigned anchors) {
  items_.push_back({child, designRect, anchors});
  child->setGeometry(Follow(designRect, anchors, design_, parent_->size()));
}

QRect TAnchors::Follow(const QRect& designRect, unsigned anchors, QSize designSize, QSize size) {
  int x = designRect.x(), width = designRect.width();
  int y = designRect.y(), height = designRect.height();
  FollowAxis(x, width, (anchors & akLeft) != 0, (anchors & akRight) != 0, size.width() - designSize.width());
  FollowAxis(y, height, (anchors & akTop) != 0, (anchors & akBottom) != 0, size.height() - designSize.height());
  return {x, y, std::max(0, width), std::max(0, height)};
}

bool TAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_ && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}

void TAnchors::Apply() {
  for (const TItem& item : items_) {
    if (item.widget) item.widget->setGeometry(Follow(item.design, item.anchors, design_, parent_->size()));
  }
}
