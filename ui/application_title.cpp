#include "ui/application_title.h"

namespace {
QString& Title() {
  static QString title;
  return title;
}
}  // namespace

QString GetApplicationTitle() { return Title(); }

void SetApplicationTitle(const QString& title) { Title() = title; }
