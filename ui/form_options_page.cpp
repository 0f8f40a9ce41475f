// The Options page: the decrypter's settings as a check list, with each setting's confirmation
// rule applied when the user toggles its mark.
#include <QGroupBox>

#include "engine/decrypter_setting.h"
#include "ui/about_texts.h"
#include "ui/anchors.h"
#include "ui/check_list_box.h"
#include "ui/decrypter_form.h"
#include "ui/list_box_delegate.h"

void TDecrypterForm::BuildOptionsPage() {
  panOptions = NewPage();
  panOptions->setObjectName(QStringLiteral("panOptions"));
  auto* anchors = new TAnchors(panOptions, {562, 272});

  gbGeneralSettings = new QGroupBox(QStringLiteral("General settings"), panOptions);
  gbGeneralSettings->setObjectName(QStringLiteral("gbGeneralSettings"));
  anchors->Place(gbGeneralSettings, {8, 4, 546, 261}, akAll);

  clbSettings = new TCheckListBox(gbGeneralSettings);
  clbSettings->setObjectName(QStringLiteral("clbSettings"));
  clbSettings->setUniformItemSizes(true);
  clbSettings->setItemDelegate(new TListBoxDelegate(kListItemHeight, clbSettings));
  auto* boxAnchors = new TAnchors(gbGeneralSettings, {546, 261});
  boxAnchors->Place(clbSettings, {16, 24, 515, 226}, akAll);
  connect(clbSettings, &TCheckListBox::ClickCheck, this, &TDecrypterForm::clbSettingsClickCheck);
}

// The toggled item is the selected one; only it is ever asked about, and afterwards every
// setting's state equals its item's mark.
void TDecrypterForm::clbSettingsClickCheck() {
  const int selected = clbSettings->currentRow();
  for (int index = 0; index < clbSettings->count(); ++index) {
    TDecrypterSetting* setting = clbSettings->ItemObject(index);
    if (setting == nullptr) continue;
    const bool isSelected = index == selected;
    if (isSelected && setting->NeedsConfirmation()) {
      const bool checked = clbSettings->Checked(index);
      const bool askNow = checked != setting->NeedsWarningOnDisable();
      if (askNow) {
        const bool yes = environment_.dialogs->AskYesNo(this, window_texts::kConfirmCaption,
                                                        QString::fromStdString(setting->GetWarningMessage()));
        // Yes confirms the user's toggle; No puts the mark back.
        clbSettings->SetChecked(index, yes ? checked : !checked);
      }
    }
    setting->SetEnabledStatus(clbSettings->Checked(index));
  }
}
