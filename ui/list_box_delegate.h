// Draws the items of a list box (FolderList, clbSettings) as the window definition has them:
// every item the same fixed height, its text shown as plain text with control characters as
// "?" (ui/printable_name.h). Only the drawing changes: the item's own text stays as it is, so
// the object list still hands the exact paths to a run.
#pragma once

#include <QStyledItemDelegate>

// The item height of both list boxes of the window, in pixels: the window font's text height.
inline constexpr int kListItemHeight = 13;

class TListBoxDelegate final : public QStyledItemDelegate {
 public:
  TListBoxDelegate(int itemHeight, QObject* parent);

  QString displayText(const QVariant& value, const QLocale& locale) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int itemHeight_;
};
