#include "ui/banner_strip.h"

#include <QPainter>

TBannerStrip::TBannerStrip(const QPixmap& strip, QWidget* parent) : QLabel(parent), strip_(strip) {}

void TBannerStrip::paintEvent(QPaintEvent* /*event*/) {
  if (strip_.isNull()) return;
  QPainter painter(this);
  painter.drawTiledPixmap(QRect(0, 0, width(), strip_.height()), strip_);
}
