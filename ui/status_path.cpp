/*
 * Tries ever shorter texts against the caller's width function and returns the first that fits,
 * with bare dots as the last resort. The folder is first split into a root and its names, and the
 * cuts then work on those. All separator and drive rules come from the style passed in.
 */
#include "ui/status_path.h"

#include <QStringList>
#include <algorithm>

#include "platform/file_system.h"

TPathStyle SystemPathStyle() {
  TPathStyle style;
  style.separator = QLatin1Char(platform::PathSeparator());
  for (const char c : {'/', '\\'}) {
    if (platform::IsPathSeparator(c)) style.separators.push_back(QLatin1Char(c));
  }
  // A system that writes "\" names its volumes by drive letters and shares.
  style.drives = platform::PathSeparator() == '\\';
  return style;
}

namespace {

// The part of `folder` that is never cut, with its separators as written, and the names after it.
QString SplitRoot(const QString& folder, const TPathStyle& style, QStringList& names) {
  names.clear();
  QString name;
  // The count of leading separators decides the root: with drives, exactly two mean a share, so
  // "\\server\share\Docs\Old\" gives the root "\\server\share\" and the names Docs and Old.
  qsizetype leading = 0;
  while (leading < folder.size() && style.separators.contains(folder[leading])) ++leading;
  for (qsizetype i = leading; i < folder.size(); ++i) {
    if (style.separators.contains(folder[i])) {
      if (!name.isEmpty()) names.push_back(name);
      name.clear();
    } else {
      name.push_back(folder[i]);
    }
  }
  if (!name.isEmpty()) names.push_back(name);

  QString root = folder.left(leading);
  qsizetype kept = 0;
  if (style.drives && leading == 0 && !names.isEmpty() && names.first().endsWith(QLatin1Char(':'))) {
    kept = 1;  // "C:\"
  } else if (style.drives && leading == 2) {
    kept = 2;  // "\\server\share\"
  }
  // One name must stay outside the root, since the caller takes names.last(): "C:\" alone gives
  // min(1, 0) = 0, so "C:" remains a name.
  kept = names.isEmpty() ? 0 : std::min(kept, names.size() - 1);
  for (qsizetype i = 0; i < kept; ++i) root += names[i] + style.separator;
  names = names.mid(kept);
  return root;
}

}  // namespace

QString ShortenStatusPath(const QString& folder, const TTextWidth& textWidth, int maxWidth, const TPathStyle& style) {
  if (textWidth(folder) <= maxWidth) return folder;
  QStringList names;
  const QString root = SplitRoot(folder, style, names);
  if (names.isEmpty()) return folder;

  const QString ellipsis = QStringLiteral("...") + style.separator;
  for (qsizetype cut = 1; cut < names.size(); ++cut) {
    const QString candidate = root + ellipsis + names.mid(cut).join(style.separator) + style.separator;
    if (textWidth(candidate) <= maxWidth) return candidate;
  }
  const QString last = names.last() + style.separator;
  QString candidate = ellipsis + last;
  if (textWidth(candidate) <= maxWidth) return candidate;
  // The whole name has just failed, so this starts one character shorter: "Old/" is tried as
  // "...ld/", then "...d/".
  for (qsizetype keep = last.size() - 1; keep > 0; --keep) {
    candidate = QStringLiteral("...") + last.right(keep);
    if (textWidth(candidate) <= maxWidth) return candidate;
  }
  return QStringLiteral("...");
}
