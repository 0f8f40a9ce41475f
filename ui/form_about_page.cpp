// The About page (heading and about text) and the link handler shared by its text and by the
// footer link.
#include <QLabel>

#include "ui/about_texts.h"
#include "ui/anchors.h"
#include "ui/decrypter_form.h"
#include "ui/transparent_link_label.h"

void TDecrypterForm::BuildAboutPage() {
  panAbout = NewPage();
  panAbout->setObjectName(QStringLiteral("panAbout"));
  auto* anchors = new TAnchors(panAbout, {562, 272});

  lblDecrypterName = new QLabel(window_texts::kDecrypterNameTemplate, panAbout);
  lblDecrypterName->setObjectName(QStringLiteral("lblDecrypterName"));
  lblDecrypterName->setTextFormat(Qt::PlainText);
  QFont heading = font();
  heading.setBold(true);
  heading.setPixelSize(13);
  lblDecrypterName->setFont(heading);
  anchors->Place(lblDecrypterName, {8, 4, 414, 16}, akLeft | akTop | akRight);

  lblLicense = new TTransparentLinkLabel(panAbout);
  lblLicense->setObjectName(QStringLiteral("lblLicense"));
  lblLicense->setWordWrap(true);
  lblLicense->SetCaption(window_texts::kAboutTemplate);
  anchors->Place(lblLicense, {8, 26, 546, 235}, akAll);
  connect(lblLicense, &TTransparentLinkLabel::LinkClick, this, &TDecrypterForm::HandleLinkClick);
}

void TDecrypterForm::HandleLinkClick(QObject* /*Sender*/, const QString& Link) {
  environment_.dialogs->OpenLink(this, Link);
}
