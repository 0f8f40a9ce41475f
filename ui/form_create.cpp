// FormCreate: the start-up sequence, run once while the window is still hidden. Its order is
// what the user sees: the key box (or the no-key box and exit 1), then the terms question (No:
// exit 0), then the window with its texts filled in, the options and the drive list.
#include <QLabel>
#include <QListWidget>

#include "engine/decrypter_setting.h"
#include "engine/decrypter_texts.h"
#include "engine/user_notice.h"
#include "ui/about_texts.h"
#include "ui/application_title.h"
#include "ui/check_list_box.h"
#include "ui/decrypter_form.h"
#include "ui/path_text.h"
#include "ui/shell_drops.h"
#include "ui/text_template.h"
#include "ui/transparent_link_label.h"

namespace {
const QString kMalwareNameToken = QStringLiteral("%malware_name%");
const QString kVersionToken = QStringLiteral("%version_number%");
const QString kContributionsToken = QStringLiteral("%contributions%");
const QString kLineBreakMarker = QStringLiteral("<BR>");
const QString kLineBreak = QStringLiteral("\r\n");
}  // namespace

void TDecrypterForm::FormCreate() {
  // 1. The decrypter derives the key from the command line and shows it; without a key the
  // window shows the no-key box and the program ends with exit code 1. Its log sink is
  // AddLogLine's work for this window, run in this window's main-thread blocks.
  Decrypter = std::make_unique<TDecrypterClass>([this](const std::string& Output) { AppendLogLine(Output); },
                                                environment_.arguments, *environment_.notice, &mainThread_);
  if (!Decrypter->HasKey()) {
    environment_.notice->ShowNoKeyFound(std::string(texts::kNoKeyMessage));
    environment_.notice->EndProcess(1);
  }

  const QString name = QString::fromStdString(TDecrypterClass::GetMalwareName());
  const QString contributions = QString::fromStdString(TDecrypterClass::GetContributions());

  // 2.-9. The text templates; each step reads the current text, so later steps see earlier ones.
  DecrypterForm->setWindowTitle(ReplaceAllTokens(DecrypterForm->windowTitle(), kMalwareNameToken, name));
  SetApplicationTitle(ReplaceAllTokens(GetApplicationTitle(), kMalwareNameToken, name));
  lblLink->SetCaption(ReplaceAllTokens(lblLink->Caption(), kMalwareNameToken, name));
  lblLicense->SetCaption(ReplaceAllTokens(lblLicense->Caption(), kContributionsToken, contributions));
  lblLicense->SetCaption(ReplaceAllTokens(lblLicense->Caption(), kLineBreakMarker, kLineBreak));
  lblLicense->SetCaption(ReplaceAllTokens(lblLicense->Caption(), kMalwareNameToken, name));
  lblSubtitle->setText(ReplaceAllTokens(lblSubtitle->text(), kMalwareNameToken, name));
  lblSubtitle->setText(ReplaceAllTokens(lblSubtitle->text(), kVersionToken, GetVersionString(environment_.versionSource)));
  lblDecrypterName->setText(ReplaceAllTokens(lblDecrypterName->text(), kMalwareNameToken, name));
  lblDecrypterName->setText(
      ReplaceAllTokens(lblDecrypterName->text(), kVersionToken, GetVersionString(environment_.versionSource)));

  // 10. The terms of use, in a box owned by no window.
  const QString terms = ReplaceAllTokens(window_texts::kDisclaimer + window_texts::kTermsQuestionTail, kLineBreakMarker, kLineBreak);
  if (!environment_.dialogs->AskYesNo(nullptr, window_texts::kTermsCaption, terms)) environment_.notice->EndProcess(0);

  // 11. The options; setting the marks from code raises no check event.
  for (TDecrypterSetting* setting : Decrypter->GetPossibleOptions()) {
    clbSettings->AddItem(QString::fromStdString(setting->GetOptionDescription()), setting);
    clbSettings->SetChecked(clbSettings->count() - 1, setting->IsEnabled());
  }

  // 12. The object list starts with the local disk and network mount points.
  if (environment_.driveRoots) {
    for (const std::string& root : environment_.driveRoots()) FolderList->addItem(ui::TextOf(root));
  }

  // 13. From now on dropped files and folders arrive at the drop handler.
  if (!shellDrops_) {
    shellDrops_ = std::make_unique<TShellDrops>(this, [this](const QStringList& paths) { WMDropFiles(paths); });
  }
  AcceptDrops(true);
}
