// A label that shows text with embedded <a href> links on its parent's background. Its
// caption keeps the text as given ("\r\n" line breaks included); long lines wrap at word
// boundaries. Activating a link (click, or Enter while it has the focus) raises LinkClick with
// the link's href.
#pragma once

#include <QLabel>

class TTransparentLinkLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit TTransparentLinkLabel(QWidget* parent = nullptr);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);

 signals:
  void LinkClick(TTransparentLinkLabel* sender, const QString& link);

 private:
  QString caption_;
};
