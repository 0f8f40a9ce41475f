// Pixel layout with anchors: each child keeps its design rectangle and follows the parent's
// edges it is anchored to when the parent is resized. Anchored left and right it widens with the
// parent; right only, it moves with the right edge; likewise top/bottom for the height.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
inline constexpr unsigned akLeftTop = akLeft | akTop;
inline constexpr unsigned akAll = akLeft | akTop | akRight | akBottom;

class TAnchors final : public QObject {
 public:
  // `designSize` is the parent's client size that the design rectangles refer to.
  TAnchors(QWidget* parent, QSize designSize);

  // Places `child` (a child of the parent) and keeps it anchored from now on.
  void Place(QWidget* child, const QRect& designRect, unsigned anchors);
  // Where `designRect` lands with these anchors in a parent of `size`.
  static QRect Follow(const QRect& designRect, unsigned anchors, QSize designSize, QSize size);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TItem {
    QPointer<QWidget> widget;
    QRect design;
    unsigned anchors;
  };
  void Apply();

  QWidget* parent_;
  QSize design_;
  std::vector<TItem> items_;
};
