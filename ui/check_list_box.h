// A list of check boxes, one per decrypter setting. ClickCheck is raised after the user has
// toggled a check mark (a click inside an item's check box, which selects the item first, or
// the space bar on the selected item); setting a mark from code never raises it, also not from
// within the ClickCheck handler.
#pragma once

#include <QListWidget>
#include <vector>

class TDecrypterSetting;

class TCheckListBox final : public QListWidget {
  Q_OBJECT

 public:
  explicit TCheckListBox(QWidget* parent = nullptr);

  // Appends an item showing `text` with `object` attached; the mark starts cleared.
  void AddItem(const QString& text, TDecrypterSetting* object);
  TDecrypterSetting* ItemObject(int index) const;
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);

 signals:
  void ClickCheck();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  template <typename Handle>
  void AsUserInput(Handle&& handle);

  std::vector<TDecrypterSetting*> objects_;
  bool inUserInput_ = false;
  bool toggled_ = false;
};
