#include "ui/minimum_size.h"

#include <algorithm>

namespace {
constexpr QSize kDesignFrame(13, 34);
constexpr QSize kDesignClientSize(587, 410);
}  // namespace

QSize MinimumClientSize(QSize frame) {
  if (frame.width() <= 0 && frame.height() <= 0) frame = kDesignFrame;
  return {std::min(kDesignClientSize.width(), kSmallestOuterSize.width() - std::max(0, frame.width())),
          std::min(kDesignClientSize.height(), kSmallestOuterSize.height() - std::max(0, frame.height()))};
}
