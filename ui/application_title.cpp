#include "ui/application_title.h"

#include <QGuiApplication>

namespace {
QString& Title() {
  static QString title;
  return title;
}
}  // namespace

QString GetApplicationTitle() { return Title(); }

void SetApplicationTitle(const QString& title) {
  Title() = title;
  if (!title.contains(QLatin1Char('%'))) QGuiApplication::setApplicationDisplayName(title);
}
