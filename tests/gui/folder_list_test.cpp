// The object list: Add folder, Remove, the Delete key, Clear, drops, and the count and
// selection rules that the buttons follow.
#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>

#include "tests/gui/gui_test_support.h"

namespace {

class FolderList : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.drives = {"/", "/srv/share"};
    fixture.Create().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.form.get()));
  }
  TDecrypterForm& Form() { return *fixture.form; }
  QStringList Entries() const { return fixture.ListEntries(); }
  void Select(int row) {
    QListWidget* list = Form().FolderList;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  void Drop(const QStringList& paths) { DropPaths(Form(), paths); }
  TFormFixture fixture;
};

TEST_F(FolderList, AddFolderAppendsThePickedFolderEvenTwice) {
  const QString folder = fixture.Path("docs");
  QDir().mkpath(folder);
  fixture.dialogs.folderAnswers = {folder, folder};
  Form().btnAdd->click();
  Form().btnAdd->click();
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("/"), QStringLiteral("/srv/share"), folder, folder}));
  ASSERT_EQ(fixture.dialogs.pickerTitles.size(), 2u);
  EXPECT_EQ(fixture.dialogs.pickerTitles[0].toStdString(), "Please select the folder your want to add:");
}

TEST_F(FolderList, CancelledPickerStillAppliesTheCountRule) {
  // Clear leaves Decrypt enabled on the empty list; the cancelled picker then disables it.
  Form().btnClearClick();
  EXPECT_TRUE(Form().btnStart->isEnabled());
  Form().btnAdd->click();
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_FALSE(Form().btnStart->isEnabled());

  fixture.dialogs.folderAnswers = {fixture.Path("")};
  Form().btnAdd->click();
  EXPECT_EQ(Entries().size(), 1);
  EXPECT_TRUE(Form().btnStart->isEnabled());
  Form().btnAdd->click();  // cancelled on a non-empty list
  EXPECT_TRUE(Form().btnStart->isEnabled());
}

TEST_F(FolderList, SelectionEnablesRemoveWhichDeletesOnlyTheSelectedEntry) {
  EXPECT_FALSE(Form().btnRemove->isEnabled());
  Select(1);
  EXPECT_TRUE(Form().btnRemove->isEnabled());
  Form().btnRemove->click();
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("/")});
  EXPECT_FALSE(Form().btnRemove->isEnabled());
  EXPECT_EQ(Form().FolderList->selectedItems().size(), 0);
  EXPECT_TRUE(Form().btnStart->isEnabled());

  Select(0);
  Form().btnRemove->click();
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_FALSE(Form().btnStart->isEnabled());
}

TEST_F(FolderList, DeleteKeyRemovesWithAnyModifier) {
  const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier};
  for (const Qt::KeyboardModifiers modifier : modifiers) {
    Form().btnClearClick();
    Form().WMDropFiles({fixture.Path(""), QStringLiteral("/")});
    Select(0);
    QTest::keyClick(Form().FolderList, Qt::Key_Delete, modifier);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("/")}) << modifier;
    EXPECT_FALSE(Form().btnRemove->isEnabled());
  }
  // Other keys leave the list alone.
  Select(0);
  QTest::keyClick(Form().FolderList, Qt::Key_Backspace);
  EXPECT_EQ(Entries().size(), 1);
}

TEST_F(FolderList, DeleteWithoutSelectionRemovesNothingAndAppliesTheRules) {
  Form().btnRemove->setEnabled(true);
  Form().FolderList->setFocus();
  QTest::keyClick(Form().FolderList, Qt::Key_Delete);
  EXPECT_EQ(Entries().size(), 2);
  EXPECT_FALSE(Form().btnRemove->isEnabled());
  EXPECT_TRUE(Form().btnStart->isEnabled());
}

TEST_F(FolderList, ClearKeepsTheButtonsAsTheyWere) {
  Select(0);
  Form().btnClear->click();
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_TRUE(Form().btnRemove->isEnabled());
  EXPECT_TRUE(Form().btnStart->isEnabled());
  // Remove on the empty list removes nothing and disables both.
  Form().btnRemove->click();
  EXPECT_FALSE(Form().btnRemove->isEnabled());
  EXPECT_FALSE(Form().btnStart->isEnabled());
}

TEST_F(FolderList, ShowsControlCharactersInNamesAsQuestionMarksButKeepsTheRealPath) {
  const QString folder = fixture.Path(QStringLiteral("tab\there\x7F" "<b>x"));
  QDir().mkpath(folder);
  fixture.dialogs.folderAnswers = {folder};
  Form().btnClearClick();
  Form().btnAdd->click();
  ASSERT_EQ(Entries(), QStringList{folder});  // what a run walks

  const QModelIndex entry = Form().FolderList->model()->index(0, 0);
  auto* delegate = qobject_cast<QStyledItemDelegate*>(Form().FolderList->itemDelegate());
  ASSERT_NE(delegate, nullptr);
  EXPECT_EQ(delegate->displayText(entry.data(), QLocale()), fixture.Path(QStringLiteral("tab?here?<b>x")));
}

TEST_F(FolderList, DropsAcceptEncryptedFilesAndExistingFoldersInOrder) {
  const QString encrypted = fixture.WriteEncrypted(QStringLiteral("photo.jpg"), RandomBytes(1000, 1));
  const QString plain = fixture.Path("notes.txt");
  WriteFile(plain, "text");
  const QString folder = fixture.Path("folder");
  QDir().mkpath(folder);
  const QString missing = fixture.Path("gone.zonk");

  Form().btnClearClick();
  Drop({encrypted, plain, folder, missing, QStringLiteral("/")});
  EXPECT_EQ(Entries(), (QStringList{encrypted, folder, QStringLiteral("/")}));
  EXPECT_TRUE(Form().btnStart->isEnabled());

  // A drop of nothing acceptable still applies the count rule.
  Form().btnClearClick();
  Drop({plain, missing});
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_FALSE(Form().btnStart->isEnabled());
}

}  // namespace
