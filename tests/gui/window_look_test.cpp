// The window's look as the window definition fixes it: the Tahoma font, 11 pixels, the item
// height 13 of both list boxes, Decrypt drawn as the default button, and names shown as plain
// text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "tests/gui/gui_test_support.h"
#include "ui/check_list_box.h"
#include "ui/qt_dialogs.h"
#include "ui/tab_control.h"
#include "ui/transparent_link_label.h"

namespace {

class WindowLook : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.Create().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.form.get()));
  }
  TDecrypterForm& Form() { return *fixture.form; }
  TFormFixture fixture;
};

TEST_F(WindowLook, EveryControlUsesTahomaElevenPixelsWhenItIsInstalled) {
  // fonts-wine's Tahoma, or one that fontconfig knows.
  const bool installed = QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) ||
                         QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
  if (!installed) {
    GTEST_SKIP() << "no Tahoma installed (Debian: fonts-wine)";
  }
  const std::initializer_list<QWidget*> controls{&Form(),          Form().btnStart,  Form().btnCopy,
                                                 Form().FolderList, Form().memLog,    Form().clbSettings,
                                                 Form().lblStatus,  Form().lblLicense, Form().lblLink,
                                                 Form().tcNavigation->Bar()};
  for (QWidget* control : controls) {
    const QFontInfo font(control->font());
    EXPECT_EQ(font.family(), QStringLiteral("Tahoma")) << control->objectName().toStdString();
    EXPECT_EQ(font.pixelSize(), 11) << control->objectName().toStdString();
  }
  // The bold texts: the subtitle, and the About heading at 13 pixels.
  for (QLabel* label : {Form().lblSubtitle, Form().lblDecrypterName}) {
    const QFontInfo font(label->font());
    EXPECT_EQ(font.family(), QStringLiteral("Tahoma")) << label->objectName().toStdString();
    EXPECT_TRUE(font.bold()) << label->objectName().toStdString();
  }
  EXPECT_EQ(QFontInfo(Form().lblSubtitle->font()).pixelSize(), 11);
  EXPECT_EQ(QFontInfo(Form().lblDecrypterName->font()).pixelSize(), 13);

  // With the metrics the layout was made for, every caption fits its 121-pixel button with room
  // for the frame on both sides.
  for (QPushButton* button : Form().findChildren<QPushButton*>()) {
    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width() - 12)
        << button->text().toStdString();
  }
}

// Multi-line texts (the log, the about text) sit 13 pixels per line, as Windows lays Tahoma out
// at 11 pixels, not at the 10 or 11 of the packaged font's typographic metrics.
TEST_F(WindowLook, LinesOfTextAreThirteenPixelsApart) {
  if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) GTEST_SKIP() << "no Tahoma (Debian: fonts-wine)";
  const QFontMetrics metrics(Form().memLog->font());
  EXPECT_EQ(metrics.height(), 13);
  EXPECT_EQ(metrics.lineSpacing(), 13);

  AddLogLine("Encrypted file: /srv/a.pdf.zonk");
  AddLogLine("Decrypted file: /srv/a.pdf");
  QTextCursor first(Form().memLog->document()->findBlockByNumber(0));
  QTextCursor second(Form().memLog->document()->findBlockByNumber(1));
  EXPECT_EQ(Form().memLog->cursorRect(second).top() - Form().memLog->cursorRect(first).top(), 13);

  // The about text: its lines, wrapped or broken, take 13 pixels each.
  QLabel probe;
  probe.setFont(Form().lblLicense->font());
  probe.setText(QStringLiteral("one<br>two<br>three"));
  EXPECT_EQ(probe.sizeHint().height(), 3 * 13);
}

TEST_F(WindowLook, BothListBoxesHaveItemsThirteenPixelsHigh) {
  ASSERT_GT(Form().FolderList->count(), 0);
  Form().tcNavigation->SetTabIndex(2);
  Form().tcNavigationChange();
  ASSERT_GT(Form().clbSettings->count(), 0);
  for (QListWidget* list : {Form().FolderList, static_cast<QListWidget*>(Form().clbSettings)}) {
    EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 13) << list->objectName().toStdString();
    EXPECT_EQ(list->sizeHintForRow(0), 13) << list->objectName().toStdString();
  }
  // Items follow each other without gaps.
  EXPECT_EQ(Form().FolderList->visualItemRect(Form().FolderList->item(1)).top(), 13);
}

TEST_F(WindowLook, DecryptIsTheDefaultButtonUnlessAnotherButtonHasTheFocus) {
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  const auto defaults = [this] {
    QStringList names;
    for (QPushButton* button : Form().findChildren<QPushButton*>()) {
      if (button->window() == &Form() && button->isDefault()) names.push_back(button->objectName());
    }
    return names;
  };
  EXPECT_EQ(defaults(), QStringList{QStringLiteral("btnStart")});

  // A focused button is drawn as the default one, as Enter then activates it.
  Form().btnAdd->setFocus();
  EXPECT_EQ(defaults(), QStringList{QStringLiteral("btnAdd")});
  // Anywhere else, Decrypt is again.
  Form().FolderList->setFocus();
  EXPECT_EQ(defaults(), QStringList{QStringLiteral("btnStart")});

  // It stays so while another window is active; a box the window owns keeps its own default.
  Form().btnClear->setFocus();
  bool boxChecked = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (box = QApplication::activeModalWidget()) != nullptr && box->isActiveWindow(); }, 5000));
    EXPECT_EQ(defaults(), QStringList{QStringLiteral("btnClear")});
    auto* question = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(question, nullptr);
    auto* yes = qobject_cast<QPushButton*>(question->button(QMessageBox::Yes));
    ASSERT_NE(yes, nullptr);
    EXPECT_TRUE(yes->isDefault());
    boxChecked = true;
    question->reject();
  });
  TQtDialogs().AskYesNo(&Form(), QStringLiteral("Please confirm"), QStringLiteral("Sure?"));
  EXPECT_TRUE(boxChecked);
  EXPECT_EQ(defaults(), QStringList{QStringLiteral("btnClear")});
}

TEST_F(WindowLook, TextLabelsShowTheirTextAsPlainText) {
  // Only the two link labels read markup, for their links; a name never becomes markup.
  for (QLabel* label : {Form().lblSubtitle, Form().lblCopyright, Form().lblDecrypterName, Form().lblStatus}) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  }
}

}  // namespace
