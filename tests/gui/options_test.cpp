// The Options page: a user toggle asks the setting's question in its direction only; the
// answer decides the mark, and every setting takes its item's mark.
#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "engine/decrypter_setting.h"
#include "engine/decrypter_texts.h"
#include "tests/gui/gui_test_support.h"
#include "ui/check_list_box.h"
#include "ui/tab_control.h"

namespace {

// Toggles rows of the settings list by mouse and keyboard and follows each toggle through the
// warning question to the item's mark and the setting's enabled status. Answers are scripted in
// fixture.dialogs.yesNoAnswers, and the questions asked are read back from fixture.dialogs.boxes.
// SetUp drops the start-up boxes, so each test begins with a question count of zero. Row 0 is the
// decrypter's own keep-encrypted-files setting, which starts ticked; one test appends two rows
// with settings of its own.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.Create().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.form.get()));
    fixture.dialogs.boxes.clear();  // the start-up boxes
    // Setting the index does not switch the page by itself, hence the explicit call. The pending
    // events are handled before a test takes item positions from the list.
    Form().tcNavigation->SetTabIndex(2);
    Form().tcNavigationChange();
    QCoreApplication::processEvents();
  }
  TDecrypterForm& Form() { return *fixture.form; }
  TCheckListBox& List() { return *Form().clbSettings; }
  TDecrypterSetting& Keep() { return Form().GetDecrypter()->GetKeepEncryptedFiles(); }

  // A click where the style draws the item's check box.
  void ClickCheckBox(int row) {
    // The option describes the row as the style needs it: rectangle, check box and text. The click
    // position is thus computed for the style in use and not a fixed offset.
    QStyleOptionViewItem option;
    option.initFrom(&List());
    option.rect = List().visualItemRect(List().item(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = List().item(row)->text();
    const QRect box = List().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &List());
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, box.center());
  }
  // Ten pixels from the right edge is well away from the check box, which a left-to-right layout
  // puts at the start of the row.
  void ClickText(int row) {
    const QRect item = List().visualItemRect(List().item(row));
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, QPoint(item.right() - 10, item.center().y()));
  }
  // Space acts on the current item of the focused list, so both have to be set first.
  void PressSpace(int row) {
    List().setCurrentRow(row);
    List().setFocus();
    QTest::keyClick(&List(), Qt::Key_Space);
  }
  std::size_t Questions() const { return fixture.dialogs.boxes.size(); }

  TFormFixture fixture;
};

TEST_F(Options, UntickingKeepEncryptedFilesAsksAndTheAnswerDecides) {
  struct TCase {
    bool answer;
    bool byKeyboard;
    bool ticked;
  };
  // The mark afterwards is the opposite of the answer: No keeps the tick, Yes removes it, by mouse
  // and by keyboard alike.
  const TCase cases[] = {{false, false, true}, {true, false, false}, {false, true, true}, {true, true, false}};
  for (const TCase& c : cases) {
    // Mark and setting are reset separately, because a mark set by code does not reach the
    // setting.
    List().SetChecked(0, true);
    Keep().SetEnabledStatus(true);
    fixture.dialogs.boxes.clear();
    fixture.dialogs.yesNoAnswers = {c.answer};
    if (c.byKeyboard) PressSpace(0); else ClickCheckBox(0);

    ASSERT_EQ(Questions(), 1u) << "answer " << c.answer << " keyboard " << c.byKeyboard;
    const auto& box = fixture.dialogs.boxes[0];
    EXPECT_EQ(box.caption.toStdString(), "Please confirm");
    EXPECT_EQ(box.text.toStdString(), std::string(texts::kKeepEncryptedFilesWarning));
    EXPECT_TRUE(box.ownedByWindow);
    EXPECT_EQ(List().Checked(0), c.ticked);
    EXPECT_EQ(Keep().IsEnabled(), c.ticked);
  }
}

TEST_F(Options, TickingAgainAsksNothing) {
  // One answer is enough for two clicks: unticking uses it, and ticking again asks nothing.
  fixture.dialogs.yesNoAnswers = {true};
  ClickCheckBox(0);
  ASSERT_FALSE(Keep().IsEnabled());
  ClickCheckBox(0);
  EXPECT_EQ(Questions(), 1u);
  EXPECT_TRUE(List().Checked(0));
  EXPECT_TRUE(Keep().IsEnabled());
}

TEST_F(Options, ClickOnTheTextOrAMarkSetByCodeChangesNoSetting) {
  ClickText(0);
  EXPECT_EQ(List().currentRow(), 0);
  // The mark is now off while the setting stays enabled: only a user's toggle is carried over.
  List().SetChecked(0, false);
  EXPECT_EQ(Questions(), 0u);
  EXPECT_TRUE(Keep().IsEnabled());
}

TEST_F(Options, OtherWarningDirectionsAndNoWarning) {
  // Both settings start disabled. For this one the last argument, false, puts the question on
  // ticking instead of unticking.
  TDecrypterSetting onEnable("Scan archives", false, "Archives take long. Continue?", false);
  TDecrypterSetting silent("Verbose log", false, "", true);
  // The form has already added row 0, so these become rows 1 and 2.
  List().AddItem(QStringLiteral("Scan archives"), &onEnable);
  List().AddItem(QStringLiteral("Verbose log"), &silent);

  struct TCase {
    int row;
    std::optional<bool> answer;  // no value: no question expected
    bool ticked;
  };
  // The steps build on each other and cannot be reordered: row 1 stays off after No, goes on after
  // Yes, then goes off without a question.
  const TCase steps[] = {
      {1, false, false},      // ticking asks; No removes the tick
      {1, true, true},        // Yes keeps it
      {1, std::nullopt, false},  // unticking asks nothing
      {2, std::nullopt, true},   // no warning: never asks
      {2, std::nullopt, false},
  };
  for (const TCase& step : steps) {
    fixture.dialogs.boxes.clear();
    if (step.answer) fixture.dialogs.yesNoAnswers = {*step.answer};
    ClickCheckBox(step.row);
    // A step without an expected answer must leave the boxes, cleared above, empty.
    EXPECT_EQ(Questions(), step.answer ? 1u : 0u) << "row " << step.row;
    EXPECT_EQ(List().Checked(step.row), step.ticked);
    EXPECT_EQ(List().ItemObject(step.row)->IsEnabled(), step.ticked);
  }
  EXPECT_TRUE(Keep().IsEnabled());  // every setting keeps its item's mark
}

}  // namespace
