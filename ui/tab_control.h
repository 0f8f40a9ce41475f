// A tab strip over one display area, in the manner of a tab control whose pages the owner
// shows and hides itself: a user's tab selection (mouse or keyboard) raises Change; setting the
// index from code does not, and may also select no tab at all (-1).
#pragma once

#include <QTabBar>
#include <QWidget>

class TTabControl final : public QWidget {
  Q_OBJECT

 public:
  explicit TTabControl(QWidget* parent = nullptr);

  void AddTab(const QString& caption);
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int index);
  // The area below the tabs; pages are its children.
  QWidget* DisplayArea() const { return display_; }
  QTabBar* Bar() const { return bar_; }

 signals:
  void Change();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTabBar* bar_;
  QWidget* display_;
  int tabIndex_ = -1;
  bool settingFromCode_ = false;
};
