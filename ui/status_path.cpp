#include "ui/status_path.h"

#include <QStringList>

QString ShortenStatusPath(const QString& folder, const TTextWidth& textWidth, int maxWidth) {
  if (textWidth(folder) <= maxWidth) return folder;
  const bool rooted = folder.startsWith(QLatin1Char('/'));
  const QStringList names = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (names.isEmpty()) return folder;

  const QString root = rooted ? QStringLiteral("/") : QString();
  for (qsizetype cut = 1; cut < names.size(); ++cut) {
    const QString candidate = root + QStringLiteral(".../") + names.mid(cut).join(QLatin1Char('/')) + QLatin1Char('/');
    if (textWidth(candidate) <= maxWidth) return candidate;
  }
  const QString last = names.last() + QLatin1Char('/');
  QString candidate = QStringLiteral(".../") + last;
  if (textWidth(candidate) <= maxWidth) return candidate;
  for (qsizetype keep = last.size() - 1; keep > 0; --keep) {
    candidate = QStringLiteral("...") + last.right(keep);
    if (textWidth(candidate) <= maxWidth) return candidate;
  }
  return QStringLiteral("...");
}
