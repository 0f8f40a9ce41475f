// The Decrypter page: the object list FolderList, the buttons that edit it and the files and
// folders dropped onto the window, of the toolkit's drops and the shell's own alike. Two rules
// tie the buttons to the list: btnStart is enabled exactly when the list has an entry (applied
// by Add, Remove and drops, not by Clear), and btnRemove follows the selection.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "platform/file_system.h"
#include "ui/about_texts.h"
#include "ui/anchors.h"
#include "ui/decrypter_form.h"
#include "ui/list_box_delegate.h"
#include "ui/path_text.h"
#include "ui/shell_drops.h"

namespace {

class TKeyDownFilter final : public QObject {
 public:
  TKeyDownFilter(QObject* parent, std::function<bool(QKeyEvent*)> onKey) : QObject(parent), onKey_(std::move(onKey)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && onKey_(static_cast<QKeyEvent*>(event))) return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool(QKeyEvent*)> onKey_;
};

}  // namespace

int TDecrypterForm::SelectedFolderIndex() const {
  const QListWidgetItem* current = FolderList->currentItem();
  return current != nullptr && current->isSelected() ? FolderList->row(current) : -1;
}

void TDecrypterForm::BuildStartPage() {
  panStart = NewPage();
  panStart->setObjectName(QStringLiteral("panStart"));
  auto* anchors = new TAnchors(panStart, {562, 272});

  FolderList = new QListWidget(panStart);
  FolderList->setObjectName(QStringLiteral("FolderList"));
  FolderList->setSelectionMode(QAbstractItemView::SingleSelection);
  FolderList->setSortingEnabled(false);
  FolderList->setUniformItemSizes(true);
  FolderList->setItemDelegate(new TListBoxDelegate(kListItemHeight, FolderList));
  anchors->Place(FolderList, {8, 9, 546, 229}, akAll);
  connect(FolderList, &QListWidget::itemSelectionChanged, this, &TDecrypterForm::FolderListClick);
  FolderList->installEventFilter(new TKeyDownFilter(FolderList, [this](QKeyEvent* event) {
    FolderListKeyDown(event->key(), event->modifiers());
    return event->key() == Qt::Key_Delete;
  }));

  btnAdd = NewButton(panStart, QStringLiteral("Add folder"), "btnAdd");
  anchors->Place(btnAdd, {9, 244, 121, 25}, akLeft | akBottom);
  btnRemove = NewButton(panStart, QStringLiteral("Remove object(s)"), "btnRemove");
  btnRemove->setEnabled(false);
  anchors->Place(btnRemove, {135, 244, 121, 25}, akLeft | akBottom);
  btnClear = NewButton(panStart, QStringLiteral("Clear object(s)"), "btnClear");
  anchors->Place(btnClear, {262, 244, 121, 25}, akLeft | akBottom);
  btnStart = NewButton(panStart, QStringLiteral("Decrypt"), "btnStart");
  anchors->Place(btnStart, {434, 244, 121, 25}, akRight | akBottom);

  connect(btnAdd, &QPushButton::clicked, this, &TDecrypterForm::btnAddClick);
  connect(btnRemove, &QPushButton::clicked, this, &TDecrypterForm::btnRemoveClick);
  connect(btnClear, &QPushButton::clicked, this, &TDecrypterForm::btnClearClick);
  connect(btnStart, &QPushButton::clicked, this, &TDecrypterForm::btnStartClick);
  panStart->show();
}

void TDecrypterForm::ApplyCountRule() { btnStart->setEnabled(FolderList->count() > 0); }

void TDecrypterForm::btnAddClick() {
  const std::optional<QString> folder = environment_.dialogs->PickFolder(this, window_texts::kFolderPickerTitle);
  if (folder) FolderList->addItem(*folder);
  ApplyCountRule();
}

void TDecrypterForm::btnRemoveClick() {
  const int selected = SelectedFolderIndex();
  if (selected >= 0) {
    // The toolkit would move the selection to a neighbour; here nothing is selected afterwards.
    const QSignalBlocker quiet(FolderList);
    delete FolderList->takeItem(selected);
    FolderList->clearSelection();
    FolderList->setCurrentItem(nullptr);
  }
  btnRemove->setEnabled(false);
  ApplyCountRule();
}

void TDecrypterForm::btnClearClick() {
  // Clear leaves both buttons as they were, whatever the list held.
  const QSignalBlocker quiet(FolderList);
  FolderList->clear();
}

void TDecrypterForm::FolderListClick() { btnRemove->setEnabled(SelectedFolderIndex() >= 0); }

void TDecrypterForm::FolderListKeyDown(int Key, Qt::KeyboardModifiers /*Shift*/) {
  // Delete acts as Remove with any modifier, also while btnRemove is disabled.
  if (Key == Qt::Key_Delete) btnRemoveClick();
}

void TDecrypterForm::WMDropFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    const std::string native = ui::PathOf(path);
    const bool encryptedFile = platform::FileExists(native) && TDecrypterClass::FileMatchesCriteria(native);
    if (encryptedFile || platform::DirectoryExists(native)) FolderList->addItem(path);
  }
  ApplyCountRule();
}

void TDecrypterForm::AcceptDrops(bool accepting) {
  setAcceptDrops(accepting);
  if (shellDrops_) shellDrops_->SetAccepting(accepting);
}

void TDecrypterForm::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptDrops() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TDecrypterForm::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptDrops() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TDecrypterForm::dropEvent(QDropEvent* event) {
  if (!acceptDrops() || !event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(QDir::toNativeSeparators(url.toLocalFile()));
  }
  event->acceptProposedAction();
  WMDropFiles(paths);
}
