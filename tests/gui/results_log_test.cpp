// The results log: lines appended through AddLogLine, saved as a file and copied to the
// clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/text_encoding.h"
#include "tests/gui/gui_test_support.h"
#include "ui/application_title.h"

namespace {

// Feeds lines through AddLogLine and checks where they come out: the memo, the saved file and the
// clipboard. AddLogLine names no form, so SetUp has to create the window before a line is added.
// Buttons are pressed with click(), and no test here calls show(). File names are scripted in
// dialogs.saveAnswers and errors are read from dialogs.boxes. The last two tests do without this
// class; one of them has to set its own clipboard function before the form is created.
class ResultsLog : public ::testing::Test {
 protected:
  void SetUp() override { fixture.Create(); }
  TDecrypterForm& Form() { return *fixture.form; }
  // What the log file starts with in the system's narrow character set.
  static std::string Prefix() {
    // The bytes are the UTF-8 byte order mark, expected only where the narrow character set is
    // UTF-8. File comparisons go through this so that they hold on either kind of system.
    return platform::IsUtf8Charset(platform::SystemNarrowCharset()) ? std::string("\xEF\xBB\xBF") : std::string();
  }
  TFormFixture fixture;
};

TEST_F(ResultsLog, AddLogLineAppendsToTheMemoOfTheWindow) {
  AddLogLine("Encrypted file: /a.zonk");
  AddLogLine("");
  AddLogLine("Finished!");
  // The memo puts a break between lines and none after the last, so the empty line shows up as two
  // breaks in a row.
  EXPECT_EQ(Form().memLog->toPlainText().toStdString(), "Encrypted file: /a.zonk\n\nFinished!");
  EXPECT_EQ(Form().LogLines(), (std::vector<std::string>{"Encrypted file: /a.zonk", "", "Finished!"}));
  EXPECT_TRUE(Form().memLog->isReadOnly());
}

TEST_F(ResultsLog, SaveWritesEveryLineWithCrLfAndReplacesAnOlderFile) {
  const QString path = fixture.Path("log.txt");
  // The old content is longer than anything saved below, so a save that failed to cut the file off
  // would leave some of the x characters behind.
  WriteFile(path, std::string(500, 'x'));

  fixture.dialogs.saveAnswers = {path};
  Form().btnSave->click();
  // An empty log still replaces the file, leaving the prefix alone without a line break.
  EXPECT_EQ(ReadFile(path), Prefix());  // empty log

  AddLogLine("Decrypted file: /a");
  AddLogLine("");
  AddLogLine("Finished!");
  fixture.dialogs.saveAnswers = {path};
  Form().btnSave->click();
  // In the file every line ends with CR LF, the last one too, so the empty line becomes a bare CR
  // LF.
  EXPECT_EQ(ReadFile(path), Prefix() + "Decrypted file: /a\r\n\r\nFinished!\r\n");

  ASSERT_EQ(fixture.dialogs.saveDialogs.size(), 2u);
  const TSaveDialogSettings& dialog = fixture.dialogs.saveDialogs[0];
  EXPECT_EQ(dialog.title.toStdString(), "Save log file as");
  // "All files" lets every name through, names without a dot included.
  EXPECT_EQ(dialog.filters, (QList<TFileFilter>{{QStringLiteral("Log files"), QStringLiteral("*.txt")},
                                                {QStringLiteral("All files"), QStringLiteral("*")}}));
  EXPECT_EQ(dialog.defaultExtension.toStdString(), "txt");
  EXPECT_EQ(fixture.dialogs.boxes.size(), 2u);  // the start-up's key box and terms question only
}

TEST_F(ResultsLog, CancelledSaveWritesNothing) {
  AddLogLine("line");
  // No file name is scripted, which the form sees as a cancelled dialog.
  Form().btnSave->click();
  EXPECT_TRUE(QDir(fixture.Path("")).entryList({QStringLiteral("*.txt")}).isEmpty());
}

TEST_F(ResultsLog, FailedSaveShowsTheReasonAndKeepsTheLog) {
  AddLogLine("line");
  // The folder is not created, so opening the file for writing fails.
  const QString path = fixture.Path("missing-folder/log.txt");
  // Drops the start-up boxes, so that the count of 1 below means the error box.
  fixture.dialogs.boxes.clear();
  fixture.dialogs.saveAnswers = {path};
  Form().btnSave->click();
  ASSERT_EQ(fixture.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fixture.dialogs.boxes[0].icon, TBoxIcon::Error);
  EXPECT_TRUE(fixture.dialogs.boxes[0].ownedByWindow);
  EXPECT_TRUE(fixture.dialogs.boxes[0].text.contains(QStringLiteral("log.txt"))) << fixture.dialogs.boxes[0].text.toStdString();
  // The log must survive the failure, so that it can still be saved under another name.
  EXPECT_EQ(Form().LogLines(), std::vector<std::string>{"line"});
}

TEST_F(ResultsLog, AFailedSaveShowsControlCharactersOfThePathAsQuestionMarks) {
  // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
  // and the f of "folder" is one.
  const QString path = fixture.Path(QStringLiteral("missing\x01" "folder\tnew/log\x7F" ".txt"));
  fixture.dialogs.boxes.clear();
  fixture.dialogs.saveAnswers = {path};
  Form().btnSave->click();
  ASSERT_EQ(fixture.dialogs.boxes.size(), 1u);
  const QString text = fixture.dialogs.boxes[0].text;
  // Each of the three control characters, \x01, the tab and \x7F, becomes one question mark; the
  // rest of the path stays as it is.
  EXPECT_TRUE(text.contains(QStringLiteral("missing?folder?new/log?.txt"))) << text.toStdString();
  EXPECT_FALSE(HasControlCharacter(text)) << text.toStdString();
}

TEST_F(ResultsLog, CopyPutsTheWholeLogWithEveryCharacterOnTheClipboard) {
  // The old text shows that copying an empty log really replaces the clipboard's content with
  // nothing.
  QGuiApplication::clipboard()->setText(QStringLiteral("old"));
  Form().btnCopy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());

  // The two characters are written as their UTF-8 bytes and must arrive as the same Unicode text,
  // whatever the narrow character set is.
  AddLogLine("Encrypted file: /Fotos/\xE5\x86\x99\xE7\x9C\x9F.jpg.zonk");  // outside most narrow sets
  AddLogLine("Finished!");
  Form().btnCopy->click();
  // The clipboard text has CR LF after every line like the saved file, but no prefix.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromUtf8("Encrypted file: /Fotos/\xE5\x86\x99\xE7\x9C\x9F.jpg.zonk\r\nFinished!\r\n"));
}

// Another program holding the clipboard open: the error box, owned by the window, and the log as
// it was.
TEST(ResultsLogClipboard, ACopyTheClipboardRefusesShowsTheErrorBoxAndKeepsTheLog) {
  TFormFixture fixture;
  std::vector<QString> offered;
  // Returning false reports a refused clipboard, while the text offered is kept for the check
  // below.
  fixture.clipboard = [&](const QString& text) {
    offered.push_back(text);
    return false;
  };
  TDecrypterForm& form = fixture.Create();
  AddLogLine("Finished!");
  fixture.dialogs.boxes.clear();
  form.btnCopy->click();
  // Exactly one entry: the whole log is offered once, and a refusal is not followed by a second
  // attempt.
  EXPECT_EQ(offered, std::vector<QString>{QStringLiteral("Finished!\r\n")});
  ASSERT_EQ(fixture.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fixture.dialogs.boxes[0].caption, GetApplicationTitle());
  EXPECT_EQ(fixture.dialogs.boxes[0].text, QStringLiteral("Cannot open clipboard."));
  EXPECT_EQ(fixture.dialogs.boxes[0].icon, TBoxIcon::Error);
  EXPECT_TRUE(fixture.dialogs.boxes[0].ownedByWindow);
  EXPECT_EQ(form.LogLines(), std::vector<std::string>{"Finished!"});
  EXPECT_EQ(form.memLog->toPlainText(), QStringLiteral("Finished!"));
}

// The system's clipboard takes the text, so the copy counts as made.
TEST(ResultsLogClipboard, TheSystemClipboardTakesTheText) {
  TFormFixture fixture;
  fixture.Create();
  // Calls the real clipboard function directly. Line breaks and the non-Latin character must come
  // back unchanged.
  EXPECT_TRUE(PutOnSystemClipboard(QStringLiteral("a\r\n\u5199\r\n")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\r\n\u5199\r\n"));
}

}  // namespace
