/*
 * Shows a caption as rich text and passes link activations on with the label itself as sender.
 */
#include "ui/transparent_link_label.h"

TTransparentLinkLabel::TTransparentLinkLabel(QWidget* parent) : QLabel(parent) {
  // No background of its own: the page's colour shows behind the text.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_NoSystemBackground);
  setTextFormat(Qt::RichText);
  // If the label opened links itself, linkActivated would not be emitted.
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setFocusPolicy(Qt::StrongFocus);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  connect(this, &QLabel::linkActivated, this, [this](const QString& link) { emit LinkClick(this, link); });
}

void TTransparentLinkLabel::SetCaption(const QString& caption) {
  caption_ = caption;
  QString shown = caption;
  // Rich text treats line breaks as plain spaces, so they become break tags.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  setText(shown);
}
