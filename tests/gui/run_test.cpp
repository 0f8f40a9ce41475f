// Decryption runs from the window: the worker thread, the locked and unlocked window, Abort,
// two runs, closing and destroying the window during a run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/gated_disk.h"
#include "tests/gui/gui_test_support.h"
#include "tests/real_files.h"
#include "engine/decrypter_texts.h"
#include "ui/check_list_box.h"
#include "ui/tab_control.h"
#include "ui/transparent_link_label.h"

namespace {

class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.drives = {};
    fixture.queuedBlockLimit = queuedBlockLimit;
    fixture.jobs = jobs;
    fixture.Create().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.form.get()));
    fixture.dialogs.boxes.clear();
    QObject::connect(&Form(), &TDecrypterForm::LogLineAdded, &Form(), [this](const QString& line) {
      if (onLine) onLine(line);
    });
  }
  TDecrypterForm& Form() { return *fixture.form; }
  void List(const QStringList& entries) {
    Form().btnClearClick();
    for (const QString& entry : entries) Form().FolderList->addItem(entry);
  }
  // A folder tree with three encrypted files, a plain file and a folder that bears the extension.
  QString MakeTree() {
    const QString root = fixture.Path("tree");
    QDir().mkpath(root + "/sub");
    QDir().mkpath(root + "/box.zonk");
    for (const char* name : {"tree/a", "tree/sub/c", "tree/z", "tree/box.zonk/d"}) {
      fixture.WriteEncrypted(QString::fromLatin1(name), Plain(name));
    }
    WriteFile(root + "/notes.txt", "plain");
    return root;
  }
  static std::string Plain(const char* name) { return RandomBytes(3000, static_cast<unsigned>(std::hash<std::string>{}(name))); }
  bool Run_() {
    Form().btnStart->click();
    return fixture.WaitForRun();
  }
  // Called on the GUI thread with each line as it reaches the log.
  std::function<void(const QString&)> onLine;
  std::size_t queuedBlockLimit = 0;
  std::size_t jobs = TDecryptionRun::kJobsPerVolume;
  TFormFixture fixture;
};

TEST_F(Run, LocksTheWindowDecryptsTheListAndUnlocks) {
  const QString single = fixture.WriteEncrypted(QStringLiteral("single"), Plain("single"));
  const QString tree = MakeTree();
  List({single, tree});
  Form().FolderList->setCurrentRow(1);  // a selection survives the run

  bool checked = false;
  onLine = [&](const QString&) {
    if (checked) return;
    checked = true;
    EXPECT_TRUE(Form().IsRunning());
    EXPECT_TRUE(Form().btnSave->isHidden());
    EXPECT_TRUE(Form().btnCopy->isHidden());
    EXPECT_TRUE(Form().lblStatus->isVisible());
    EXPECT_TRUE(Form().btnAbort->isEnabled());
    for (QWidget* locked : std::initializer_list<QWidget*>{Form().btnStart, Form().btnAdd, Form().btnRemove, Form().btnClear,
                                                           Form().FolderList, Form().clbSettings}) {
      EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
    }
    EXPECT_FALSE(Form().acceptDrops());
    EXPECT_EQ(Form().tcNavigation->TabIndex(), 1);
    EXPECT_TRUE(Form().panResults->isVisible());
  };
  ASSERT_TRUE(Run_());
  EXPECT_TRUE(checked);

  const auto& lines = Form().LogLines();
  ASSERT_EQ(lines.size(), 5u * 4u + 2u);  // five encrypted files, the run's counts and "Finished!"
  EXPECT_EQ(lines[lines.size() - 2], "Summary: 5 decrypted (0 verified, 5 unchecked), 0 mismatched, 0 failed, 0 skipped");
  EXPECT_EQ(lines[0], "Encrypted file: " + QFile::encodeName(single).toStdString());
  EXPECT_EQ(lines[1], "Decrypted file: " + QFile::encodeName(fixture.Path("single")).toStdString());
  EXPECT_EQ(lines[2], "Status: Successfully processed!");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines.back(), "Finished!");
  for (const char* name : {"single", "tree/a", "tree/sub/c", "tree/z", "tree/box.zonk/d"}) {
    EXPECT_EQ(ReadFile(fixture.Path(name)), Plain(name)) << name;
  }
  EXPECT_TRUE(QFileInfo(fixture.Path("tree/box.zonk")).isDir());
  EXPECT_EQ(ReadFile(fixture.Path("tree/notes.txt")), "plain");
  EXPECT_TRUE(QFile::exists(single));  // "Keep encrypted files" is on

  EXPECT_FALSE(Form().btnSave->isHidden());
  EXPECT_FALSE(Form().btnCopy->isHidden());
  EXPECT_TRUE(Form().lblStatus->isHidden());
  EXPECT_TRUE(Form().lblStatus->text().endsWith(QLatin1Char('/')));
  EXPECT_FALSE(Form().btnAbort->isEnabled());
  for (QWidget* unlocked : std::initializer_list<QWidget*>{Form().btnStart, Form().btnAdd, Form().btnRemove, Form().btnClear,
                                                           Form().FolderList, Form().clbSettings}) {
    EXPECT_TRUE(unlocked->isEnabled()) << unlocked->objectName().toStdString();
  }
  EXPECT_TRUE(Form().acceptDrops());
  EXPECT_TRUE(Form().panResults->isVisible());

  QString shown;
  for (const std::string& line : lines) shown += QString::fromStdString(line) + QLatin1Char('\n');
  shown.chop(1);
  EXPECT_EQ(Form().memLog->toPlainText(), shown);
  // More lines than the memo shows: it ends scrolled to the last one.
  const QScrollBar* bar = Form().memLog->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  const QTextCursor last(Form().memLog->document()->lastBlock());
  EXPECT_TRUE(Form().memLog->viewport()->rect().contains(Form().memLog->cursorRect(last)));
}

// The lines of the block that begins with "Encrypted file: " and `path`, up to its empty line.
std::vector<std::string> BlockOf(const std::vector<std::string>& lines, const QString& path) {
  const auto start = std::find(lines.begin(), lines.end(), "Encrypted file: " + QFile::encodeName(path).toStdString());
  return {start, std::find(start, lines.end(), std::string())};
}

// A run on the key of one dropped text file (Debian's real files): with "Keep encrypted files" off
// no encrypted file goes, each block says its file was restored with an unproven key, and a file
// whose check verifies is told apart.
TEST(RunOnAnUnprovenKey, DeletesNoEncryptedFileAndMarksEveryRestoredFile) {
  std::vector<std::string> texts;
  for (const auto& path : testing_support::RealFiles("txt", 40)) {
    if (texts.size() == 2) break;
    if (path.string().rfind("/usr/share/doc/", 0) != 0) continue;
    const std::vector<std::uint8_t> bytes = testing_support::ReadRealFile(path, "txt");
    if (bytes.size() >= 2048) texts.emplace_back(bytes.begin(), bytes.end());
  }
  const auto pngs = testing_support::RealFiles("png", 1);
  if (texts.size() < 2 || pngs.empty()) GTEST_SKIP() << "Debian's text and PNG files are not on this system";
  const std::vector<std::uint8_t> png_bytes = testing_support::ReadRealFile(pngs.front(), "png");
  TFormFixture fixture;
  fixture.drives = {};
  struct TFile {
    QString name;
    std::string plain;
    std::string_view last_line;
  };
  const TFile files[] = {
      {QStringLiteral("notes.txt"), texts[0], texts::kRestoredUnproven},
      {QStringLiteral("letter.txt"), texts[1], texts::kRestoredUnproven},
      {QStringLiteral("photo.png"), std::string(png_bytes.begin(), png_bytes.end()), texts::kRestoredUnprovenVerified},
  };
  std::vector<QString> encrypted;
  for (const TFile& file : files) encrypted.push_back(fixture.WriteEncrypted(file.name, file.plain));
  TDecrypterForm& form = fixture.Create({"decrypt_Quorvale", QFile::encodeName(encrypted[0]).toStdString()});
  ASSERT_TRUE(form.GetDecrypter()->KeyIsFromText());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.GetDecrypter()->GetKeepEncryptedFiles().SetEnabledStatus(false);
  for (const QString& path : encrypted) form.FolderList->addItem(path);
  form.btnStart->click();
  ASSERT_TRUE(fixture.WaitForRun());

  const std::vector<std::string>& lines = form.LogLines();
  const std::string kept = std::string(texts::kKeptPrefix).append(texts::kKeptTextKey).append(".");
  for (std::size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i].name.toStdString());
    EXPECT_TRUE(QFile::exists(encrypted[i]));
    EXPECT_EQ(ReadFile(fixture.Path(files[i].name)), files[i].plain);
    const std::vector<std::string> block = BlockOf(lines, encrypted[i]);
    ASSERT_GE(block.size(), 4u);
    EXPECT_EQ(block[2], "Status: Successfully processed!");
    EXPECT_EQ(block[block.size() - 2], kept);
    EXPECT_EQ(block.back(), files[i].last_line);
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Summary: 3 decrypted (1 verified, 2 unchecked), 0 mismatched, 0 failed, 0 skipped"),
            lines.end());
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.starts_with("3 encrypted files kept although"); }),
            lines.end());
}

TEST_F(Run, EnterOnAnEmptyListRunsAndLogsOnlyFinished) {
  List({});
  Form().FolderList->setFocus();
  QTest::keyClick(Form().FolderList, Qt::Key_Return);
  ASSERT_TRUE(fixture.WaitForRun());
  EXPECT_EQ(Form().LogLines(), std::vector<std::string>{"Finished!"});
  EXPECT_TRUE(Form().btnStart->isEnabled());
  EXPECT_FALSE(Form().btnRemove->isEnabled());
}

TEST_F(Run, TwoRunsAppendAndTheSecondStartsWithTheOldStatus) {
  const QString tree = MakeTree();
  List({tree});
  ASSERT_TRUE(Run_());
  const std::vector<std::string> first = Form().LogLines();
  const QString status = Form().lblStatus->text();
  ASSERT_FALSE(status.isEmpty());

  Form().btnStart->click();
  EXPECT_TRUE(Form().lblStatus->isVisible());
  EXPECT_EQ(Form().lblStatus->text(), status);
  ASSERT_TRUE(fixture.WaitForRun());

  // Same tree, same order; the outputs of the first run are already in place, and the second
  // run says so for each file.
  const std::vector<std::string> all = Form().LogLines();
  ASSERT_GT(all.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
  const std::vector<std::string> second(all.begin() + static_cast<std::ptrdiff_t>(first.size()), all.end());
  const auto count = [](const std::vector<std::string>& lines, const std::string& start) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(count(second, "Encrypted file: "), count(first, "Encrypted file: "));
  EXPECT_EQ(count(second, "Status: Already restored! "), count(first, "Encrypted file: "));
  EXPECT_EQ(count(second, "Status: Successfully processed!"), 0);
  EXPECT_EQ(second.back(), "Finished!");
}

enum class TAbortWay { Click, Escape };
class AbortRun : public Run, public ::testing::WithParamInterface<TAbortWay> {
 protected:
  // One file at a time, and the worker one line ahead of the window at most: it cannot pass the
  // large file's last line before the window has handled the line before it, so the Abort
  // clicked there reaches the worker while that file is still its current one.
  AbortRun() {
    queuedBlockLimit = 1;
    jobs = 1;
  }
};

TEST_P(AbortRun, DuringALargeFileFinishesItAndStartsNoOther) {
  const QString big = fixture.WriteEncrypted(QStringLiteral("big"), RandomBytes(8u << 20, 5));
  const QString tree = MakeTree();
  List({big, tree});

  onLine = [&](const QString& line) {
    if (!line.startsWith(QStringLiteral("Decrypted file: ")) || !line.endsWith(QStringLiteral("/big"))) return;
    if (GetParam() == TAbortWay::Click) QTest::mouseClick(Form().btnAbort, Qt::LeftButton);
    else QTest::keyClick(&Form(), Qt::Key_Escape);
    EXPECT_FALSE(Form().btnAbort->isEnabled());
    Form().lblLink->setFocus();
    QTest::keyClick(Form().lblLink, Qt::Key_Tab);
    QTest::keyClick(Form().lblLink, Qt::Key_Return);
    EXPECT_EQ(fixture.dialogs.openedLinks.size(), 1u);  // links open at once during a run
  };
  ASSERT_TRUE(Run_());

  const std::vector<std::string> expected = {"Encrypted file: " + QFile::encodeName(big).toStdString(),
                                             "Decrypted file: " + QFile::encodeName(fixture.Path("big")).toStdString(),
                                             "Status: Successfully processed!", "",
                                             "Summary: 1 decrypted (0 verified, 1 unchecked), 0 mismatched, 0 failed, 0 skipped",
                                             "Finished!"};
  EXPECT_EQ(Form().LogLines(), expected);
  EXPECT_EQ(ReadFile(fixture.Path("big")).size(), 8u << 20);
  EXPECT_FALSE(QFile::exists(fixture.Path("tree/a")));
  EXPECT_FALSE(Form().btnAbort->isEnabled());
  EXPECT_TRUE(Form().btnStart->isEnabled());
}

// During a run the status line leads with the files and the share done and the time left, and
// the thin bar fills with the share, also while one large file is still being written; Abort
// says there that the file in work is being finished.
TEST_P(AbortRun, TheStatusLineShowsTheProgressAndWhatAStopWaitsFor) {
  QDir().mkpath(fixture.Path(QStringLiteral("large")));
  fixture.WriteEncrypted(QStringLiteral("large/big"), RandomBytes(3 * (512u << 10) + 100, 7));
  const QString tree = MakeTree();
  List({fixture.Path(QStringLiteral("large")), tree});
  testing_support::GatedDisk disk(/*free=*/1);  // the large file's second chunk waits
  Form().GetDecrypter()->UseDisk(disk);
  const QRect bar_place = Form().pbRun->geometry();

  Form().btnStart->click();
  for (int waited = 0; waited < 30000 && !disk.HasWaitingWrite(); waited += 10) QTest::qWait(10);
  ASSERT_TRUE(disk.HasWaitingWrite());
  // The figures are redrawn a few times a second; the counting walk has long ended by then.
  QString status;
  for (int waited = 0; waited < 10000; waited += 50) {
    QTest::qWait(50);
    status = Form().lblStatus->text();
    if (status.startsWith(QStringLiteral("0 of 5 files, "))) break;
  }
  // 512 KiB written of the 1.5 MiB file and four files of 3000 bytes.
  EXPECT_TRUE(status.startsWith(QStringLiteral("0 of 5 files, 33%, "))) << status.toStdString();
  EXPECT_TRUE(status.endsWith(QStringLiteral("  |  ") + fixture.Path(QStringLiteral("large/")))) << status.toStdString();
  EXPECT_TRUE(Form().pbRun->isVisible());
  EXPECT_EQ(Form().pbRun->value(), Form().pbRun->maximum() * 524288 / (3 * 524288 + 100 + 4 * 3000));
  EXPECT_EQ(Form().pbRun->geometry(), bar_place);
  EXPECT_TRUE(Form().lblStatus->isVisible());
  EXPECT_TRUE(Form().btnAbort->isVisible());

  if (GetParam() == TAbortWay::Click) QTest::mouseClick(Form().btnAbort, Qt::LeftButton);
  else QTest::keyClick(&Form(), Qt::Key_Escape);
  EXPECT_TRUE(Form().lblStatus->text().startsWith(QStringLiteral("Stopping: finishing the 1 file in work  |  ")))
      << Form().lblStatus->text().toStdString();
  disk.Open();
  ASSERT_TRUE(fixture.WaitForRun());
  EXPECT_EQ(ReadFile(fixture.Path("large/big")).size(), 3 * (512u << 10) + 100);
  EXPECT_FALSE(QFile::exists(fixture.Path("tree/a")));  // no file begun after the stop
  EXPECT_TRUE(Form().pbRun->isHidden());
  EXPECT_FALSE(Form().lblStatus->text().startsWith(QStringLiteral("Stopping")));
  Form().GetDecrypter()->UseDisk(platform::Disk::Real());
}

INSTANTIATE_TEST_SUITE_P(ByButtonAndByEscape, AbortRun, ::testing::Values(TAbortWay::Click, TAbortWay::Escape));

// With files restored at once, those begun when Abort is clicked may be past the line shown:
// each is finished and logged whole, in walk order, and none is begun after.
TEST_F(Run, AbortWithSeveralFilesAtOnceFinishesEveryFileBegunAndLogsEachWhole) {
  const QString big = fixture.WriteEncrypted(QStringLiteral("big"), RandomBytes(8u << 20, 5));
  std::vector<QString> names;
  QDir().mkpath(fixture.Path(QStringLiteral("many")));
  for (int i = 0; i < 200; ++i) {
    names.push_back(QStringLiteral("many/f%1").arg(i, 3, 10, QLatin1Char('0')));
    fixture.WriteEncrypted(names.back(), Plain(qPrintable(names.back())));
  }
  List({big, fixture.Path(QStringLiteral("many"))});
  onLine = [&](const QString& line) {
    if (line.startsWith(QStringLiteral("Decrypted file: ")) && line.endsWith(QStringLiteral("/big"))) Form().btnAbortClick();
  };
  ASSERT_TRUE(Run_());

  const auto& lines = Form().LogLines();
  ASSERT_GE(lines.size(), 5u);
  ASSERT_EQ((lines.size() - 2) % 4, 0u);  // blocks of four, the run's counts and "Finished!"
  EXPECT_EQ(lines[lines.size() - 2].rfind("Summary: ", 0), 0u);
  EXPECT_EQ(lines.back(), "Finished!");
  EXPECT_EQ(ReadFile(fixture.Path(QStringLiteral("big"))).size(), 8u << 20);
  std::set<std::string> logged;
  for (std::size_t at = 0; at + 2 < lines.size(); at += 4) {
    EXPECT_EQ(lines[at].rfind("Encrypted file: ", 0), 0u) << lines[at];
    EXPECT_EQ(lines[at + 1].rfind("Decrypted file: ", 0), 0u) << lines[at + 1];
    EXPECT_EQ(lines[at + 2], "Status: Successfully processed!");
    EXPECT_EQ(lines[at + 3], "");
    logged.insert(lines[at + 1].substr(std::string("Decrypted file: ").size()));
  }
  EXPECT_EQ(logged.size(), (lines.size() - 2) / 4);  // each file once
  for (const QString& name : names) {
    const std::string output = QFile::encodeName(fixture.Path(name)).toStdString();
    // Logged files are restored whole; the others were never begun and left no output.
    if (logged.count(output) != 0) {
      EXPECT_EQ(ReadFile(fixture.Path(name)), Plain(qPrintable(name))) << output;
    } else {
      EXPECT_FALSE(QFile::exists(fixture.Path(name))) << output;
    }
  }
  QStringList shown;
  for (const std::string& line : lines) shown.push_back(QString::fromStdString(line));
  EXPECT_EQ(Form().memLog->toPlainText(), shown.join(QLatin1Char('\n')));
  EXPECT_FALSE(Form().btnAbort->isEnabled());
  EXPECT_TRUE(Form().btnStart->isEnabled());
}

TEST_F(Run, DuringARunDropsAddNothingAndTabsStayUsable) {
  const QString big = fixture.WriteEncrypted(QStringLiteral("big"), RandomBytes(4u << 20, 6));
  const QString other = fixture.Path("other");
  QDir().mkpath(other);
  List({big});
  bool done = false;
  onLine = [&](const QString&) {
    if (done) return;
    done = true;
    DropPaths(Form(), {other});
    EXPECT_EQ(Form().FolderList->count(), 1);
    QTabBar* bar = Form().tcNavigation->Bar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_TRUE(Form().panOptions->isVisible());
    EXPECT_FALSE(Form().clbSettings->isEnabled());
  };
  ASSERT_TRUE(Run_());
  EXPECT_EQ(Form().tcNavigation->TabIndex(), 2);
  EXPECT_TRUE(Form().panOptions->isVisible());
  DropPaths(Form(), {other});
  EXPECT_EQ(Form().FolderList->count(), 2);
}

TEST_F(Run, TheStatusShowsAFolderNameLiterallyWithControlCharactersAsQuestionMarks) {
  // A folder whose name looks like markup and holds a control character.
  const QString folder = fixture.Path(QStringLiteral("<b>x\x01" "y"));
  QDir().mkpath(folder);
  WriteFile(folder + QStringLiteral("/f.zonk"), Xor(Plain("f"), kTestKey));
  List({folder});
  ASSERT_TRUE(Run_());
  const QString status = Form().lblStatus->text();  // kept after the run

  EXPECT_EQ(Form().lblStatus->textFormat(), Qt::PlainText);
  EXPECT_TRUE(status.endsWith(QStringLiteral("<b>x?y/"))) << status.toStdString();
  EXPECT_FALSE(HasControlCharacter(status)) << status.toStdString();
  // The file itself was found under its real name.
  EXPECT_EQ(ReadFile(folder + QStringLiteral("/f")), Plain("f"));
}

TEST_F(Run, ANameWithALineOrParagraphSeparatorForgesNoLineOfTheMemo) {
  // A name that would break the log view's line and start a forged status line of its own.
  const QString forged = QString(QChar::ParagraphSeparator) + QStringLiteral("Status: Successfully processed!") +
                         QString(QChar::LineSeparator) + QStringLiteral("x");
  const QString file = fixture.WriteEncrypted(QStringLiteral("a") + forged, Plain("forged"));
  List({file});
  ASSERT_TRUE(Run_());

  const auto& lines = Form().LogLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(Form().memLog->document()->blockCount(), 6);
  EXPECT_EQ(Form().memLog->toPlainText().split(QLatin1Char('\n')).size(), 6);  // separators read as breaks
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Status: Successfully processed!"), 1);
  EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith(QStringLiteral("/a?Status: Successfully processed!?x.zonk")))
      << lines[0];
  EXPECT_EQ(ReadFile(fixture.Path(QStringLiteral("a") + forged)), Plain("forged"));
}

TEST_F(Run, SwitchedOffKeepEncryptedFilesDeletesThemInTheNextRun) {
  const QString tree = MakeTree();
  List({tree});
  fixture.dialogs.yesNoAnswers = {true};
  Form().clbSettings->setCurrentRow(0);
  Form().clbSettings->setFocus();
  QTest::keyClick(Form().clbSettings, Qt::Key_Space);
  ASSERT_FALSE(Form().GetDecrypter()->GetKeepEncryptedFiles().IsEnabled());
  ASSERT_TRUE(Run_());
  for (const char* name : {"tree/a", "tree/sub/c", "tree/z"}) {
    EXPECT_EQ(ReadFile(fixture.Path(name)), Plain(name));
    EXPECT_FALSE(QFile::exists(fixture.Path(name) + ".zonk")) << name;
  }
}

TEST_F(Run, ClosingDuringARunWaitsForItsEnd) {
  const QString big = fixture.WriteEncrypted(QStringLiteral("big"), RandomBytes(4u << 20, 8));
  List({big, MakeTree()});
  bool closedEarly = true;
  onLine = [&](const QString&) {
    if (!closedEarly) return;
    closedEarly = Form().close();
    EXPECT_TRUE(Form().isVisible());
  };
  Form().btnStart->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Form().isVisible(); }, 30000));
  EXPECT_FALSE(closedEarly);
  EXPECT_FALSE(Form().IsRunning());
  EXPECT_EQ(Form().LogLines().back(), "Finished!");
  EXPECT_EQ(ReadFile(fixture.Path("tree/z")), Plain("tree/z"));
}

TEST_F(Run, DestroyingTheWindowDuringARunDoesNotHang) {
  List({fixture.WriteEncrypted(QStringLiteral("big"), RandomBytes(4u << 20, 9)), MakeTree()});
  Form().btnStart->click();
  fixture.form.reset();
  EXPECT_EQ(DecrypterForm, nullptr);
}

}  // namespace
