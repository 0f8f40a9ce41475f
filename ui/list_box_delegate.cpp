#include "ui/list_box_delegate.h"

#include "ui/printable_name.h"

TListBoxDelegate::TListBoxDelegate(int itemHeight, QObject* parent)
    : QStyledItemDelegate(parent), itemHeight_(itemHeight) {}

QString TListBoxDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  return ui::PrintableText(QStyledItemDelegate::displayText(value, locale));
}

QSize TListBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), itemHeight_};
}
