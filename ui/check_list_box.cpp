#include "ui/check_list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
    if (inUserInput_) toggled_ = true;
  });
}

void TCheckListBox::AddItem(const QString& text, TDecrypterSetting* object) {
  auto* item = new QListWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  addItem(item);
  objects_.push_back(object);
}

TDecrypterSetting* TCheckListBox::ItemObject(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < objects_.size() ? objects_[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

bool TCheckListBox::Checked(int index) const {
  const QListWidgetItem* entry = item(index);
  return entry != nullptr && entry->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool checked) {
  if (QListWidgetItem* entry = item(index)) entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Qt toggles the mark inside the base class's input handling; only a change made there counts
// as the user's toggle, and the event is raised once that handling is over, so marks set by
// the handler itself are plain code changes.
template <typename Handle>
void TCheckListBox::AsUserInput(Handle&& handle) {
  inUserInput_ = true;
  toggled_ = false;
  handle();
  inUserInput_ = false;
  if (toggled_) {
    toggled_ = false;
    emit ClickCheck();
  }
}

void TCheckListBox::mousePressEvent(QMouseEvent* event) {
  // A press in an item's check box selects the item first, as a press on its text does, so the
  // toggled item is always the selected one.
  if (event->button() == Qt::LeftButton) {
    const QModelIndex pressed = indexAt(event->position().toPoint());
    if (pressed.isValid()) setCurrentIndex(pressed);
  }
  AsUserInput([&] { QListWidget::mousePressEvent(event); });
}
void TCheckListBox::mouseReleaseEvent(QMouseEvent* event) {
  AsUserInput([&] { QListWidget::mouseReleaseEvent(event); });
}
void TCheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  AsUserInput([&] { QListWidget::mouseDoubleClickEvent(event); });
}
void TCheckListBox::keyPressEvent(QKeyEvent* event) {
  AsUserInput([&] { QListWidget::keyPressEvent(event); });
}
