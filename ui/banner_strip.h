// The header strip: a picture one pixel wide repeated over the whole width, which is what
// stretching it would show, without scaling an image on every resize.
#pragma once

#include <QLabel>
#include <QPixmap>

class TBannerStrip final : public QLabel {
 public:
  explicit TBannerStrip(const QPixmap& strip, QWidget* parent = nullptr);
  const QPixmap& Strip() const { return strip_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap strip_;
};
