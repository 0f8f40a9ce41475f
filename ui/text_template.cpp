#include "ui/text_template.h"

QString ReplaceAllTokens(const QString& text, const QString& token, const QString& value) {
  if (token.isEmpty()) return text;
  QString result;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(token, from, Qt::CaseSensitive);
    if (at < 0) break;
    result += text.mid(from, at - from);
    result += value;
    from = at + token.size();
  }
  result += text.mid(from);
  return result;
}
