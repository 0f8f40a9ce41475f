// Start-up: the key boxes, the terms question and what the window shows once they are passed.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "tests/gui/gui_test_support.h"
#include "tests/real_files.h"
#include "ui/about_texts.h"
#include "ui/application_title.h"
#include "ui/check_list_box.h"
#include "ui/transparent_link_label.h"

namespace {

// Each command line must make Create throw TProcessEnded with exit code 1 after a single box. The
// three cases share one fixture, so whatever a round records has to be cleared before the next.
TEST(StartUp, WithoutAUsablePairShowsNoKeyAndEndsWithOne) {
  TFormFixture fixture;
  WriteFile(fixture.Path("other.bin"), RandomBytes(2048, 99));
  // The program name is followed by no path, by the encrypted file alone, and by the encrypted
  // file with 2048 random bytes that are not its plain text.
  const std::vector<std::vector<std::string>> commandLines = {
      {"decrypt_Quorvale"},
      {"decrypt_Quorvale", QFile::encodeName(fixture.Path("pair.bin.zonk")).toStdString()},
      {"decrypt_Quorvale", QFile::encodeName(fixture.Path("pair.bin.zonk")).toStdString(),
       QFile::encodeName(fixture.Path("other.bin")).toStdString()},
  };
  for (const auto& arguments : commandLines) {
    // The recorded boxes would otherwise pile up over the rounds, and both the count of one and
    // boxes[0] below would refer to an earlier command line.
    fixture.dialogs.boxes.clear();
    try {
      fixture.Create(arguments);
      // ADD_FAILURE does not leave the test, so the other command lines still get their turn.
      ADD_FAILURE() << "the window was created with " << arguments.size() << " arguments";
    } catch (const TProcessEnded& ended) {
      EXPECT_EQ(ended.exitCode, 1);
    }
    // This one must leave the test on failure, because boxes[0] is read next.
    ASSERT_EQ(fixture.dialogs.boxes.size(), 1u);
    const auto& box = fixture.dialogs.boxes[0];
    EXPECT_EQ(box.caption.toStdString(), "No key found");
    EXPECT_FALSE(box.question);
    EXPECT_FALSE(box.ownedByWindow);
    EXPECT_EQ(DecrypterForm, nullptr);
  }
}

// One encrypted text file dropped alone: its key is offered as unproven, with what that means and
// the file's first line decrypted, never as found; declining it is the no-key path.
TEST(StartUp, ADroppedTextFileAloneOffersItsKeyAsUnproven) {
  std::string plain;
  for (const auto& path : testing_support::RealFiles("txt", 40)) {
    // rfind with position 0 can only match at the start, so this is a prefix test that does not
    // search the rest of the path.
    if (path.string().rfind("/usr/share/doc/", 0) != 0) continue;
    const std::vector<std::uint8_t> bytes = testing_support::ReadRealFile(path, "txt");
    if (bytes.size() >= 2048) {
      plain.assign(bytes.begin(), bytes.end());
      break;
    }
  }
  if (plain.empty()) GTEST_SKIP() << "none of Debian's text files are on this system";
  // Without a line end find_first_of gives npos and the minimum is 80; "Hello\r\nWorld" gives 5
  // and so "Hello". The limit counts bytes, not characters.
  std::string firstLine = plain.substr(0, std::min<std::size_t>(plain.find_first_of("\r\n"), 80));
  for (char& c : firstLine) {
    // Only 0x20 to 0x7E stay as they are. A UTF-8 letter of two bytes, such as C3 A9, becomes two
    // dots, and what is left is plain ASCII that converts to QString unchanged.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '.';
  }
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "accepted" : "declined");
    // A new fixture for each round keeps the boxes and the window of the accepted round out of the
    // declined one.
    TFormFixture fixture;
    const QString encrypted = fixture.WriteEncrypted(QStringLiteral("notes.txt"), plain);
    // Only the offer, which is the first question, has its answer listed here. The accepted round
    // goes on to the terms question and expects Create to return without a second entry.
    fixture.dialogs.yesNoAnswers = {accepted};
    const std::vector<std::string> arguments = {"decrypt_Quorvale", QFile::encodeName(encrypted).toStdString()};
    if (accepted) {
      TDecrypterForm& form = fixture.Create(arguments);
      EXPECT_TRUE(form.GetDecrypter()->KeyIsFromText());
      // The key worked out from the text alone must equal the one the file was encrypted with,
      // even though it is presented as unproven.
      EXPECT_EQ(form.GetDecrypter()->GetDecryptionKey(), kTestKey);
      ASSERT_EQ(fixture.dialogs.boxes.size(), 2u);  // the offer, then the terms
    } else {
      try {
        fixture.Create(arguments);
        ADD_FAILURE() << "the window was created although the key was declined";
      } catch (const TProcessEnded& ended) {
        EXPECT_EQ(ended.exitCode, 1);
      }
      ASSERT_EQ(fixture.dialogs.boxes.size(), 2u);  // the offer, then the no-key box
      EXPECT_EQ(fixture.dialogs.boxes[1].caption.toStdString(), "No key found");
    }
    // The offer is the first box in both rounds, so its checks are shared.
    const auto& offer = fixture.dialogs.boxes[0];
    EXPECT_TRUE(offer.question);
    EXPECT_FALSE(offer.ownedByWindow);
    EXPECT_EQ(offer.caption.toStdString(), "Unproven decryption key");
    for (const QString& part : {QStringLiteral("Encryption key (unproven): 3A9107C45E12F068"),
                                QStringLiteral("no check can prove a key from text"),
                                QStringLiteral("    ") + QString::fromStdString(firstLine),
                                QStringLiteral("no encrypted file is deleted, whatever \"Keep encrypted files\" says")}) {
      EXPECT_TRUE(offer.text.contains(part)) << part.toStdString() << "\n" << offer.text.toStdString();
    }
    // That caption belongs to a key found from a pair, as in the next test; a key from text must
    // not appear under it, whatever the answer.
    for (const auto& box : fixture.dialogs.boxes) EXPECT_NE(box.caption.toStdString(), "Decryption key found");
  }
}

// Here the key comes first and the single "no" goes to the terms. Declining them is a normal end
// with code 0, unlike the missing key, which ends with 1.
TEST(StartUp, DecliningTheTermsEndsWithZeroAfterTheKeyBox) {
  TFormFixture fixture;
  fixture.dialogs.yesNoAnswers = {false};
  try {
    fixture.Create();
    FAIL() << "the window was created although the terms were declined";
  } catch (const TProcessEnded& ended) {
    EXPECT_EQ(ended.exitCode, 0);
  }
  ASSERT_EQ(fixture.dialogs.boxes.size(), 2u);
  const auto& key = fixture.dialogs.boxes[0];
  EXPECT_EQ(key.caption.toStdString(), "Decryption key found");
  EXPECT_TRUE(key.text.contains(QStringLiteral("Encryption key: 3A9107C45E12F068")));
  EXPECT_FALSE(key.ownedByWindow);
  const auto& terms = fixture.dialogs.boxes[1];
  EXPECT_TRUE(terms.question);
  EXPECT_FALSE(terms.ownedByWindow);
  EXPECT_EQ(terms.caption.toStdString(), "Terms of use");
  EXPECT_EQ(terms.text, window_texts::kDisclaimer + QStringLiteral("\r\n\r\nDo you accept these terms?"));
  EXPECT_EQ(DecrypterForm, nullptr);
}

TEST(StartUp, AcceptedTermsFillTheWindow) {
  TFormFixture fixture;
  // The title starts as the unfilled template, so the checks below show that Create puts the
  // finished text in its place, for the application as well as the window.
  SetApplicationTitle(window_texts::kCaptionTemplate);
  TDecrypterForm& form = fixture.Create();

  EXPECT_EQ(DecrypterForm, &form);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.windowTitle().toStdString(), "Tervane Decrypter for Quorvale");
  EXPECT_EQ(GetApplicationTitle().toStdString(), "Tervane Decrypter for Quorvale");
  // Not handed to the toolkit as the display name, which Qt would append to the title of every
  // box and dialog ("Terms of use — Tervane Decrypter for Quorvale"); unset, it reads as the
  // application name.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  EXPECT_EQ(form.lblSubtitle->text().toStdString(), std::string("For Quorvale - Version ").append(QD_EXPECTED_VERSION));
  EXPECT_EQ(form.lblDecrypterName->text().toStdString(),
            std::string("Tervane Decrypter for Quorvale ").append(QD_EXPECTED_VERSION));

  ASSERT_EQ(form.clbSettings->count(), 1);
  EXPECT_EQ(form.clbSettings->item(0)->text().toStdString(), "Keep encrypted files");
  EXPECT_TRUE(form.clbSettings->Checked(0));
  // The row carries the decrypter's own first option, which ties the check box to the setting the
  // run reads.
  EXPECT_EQ(form.clbSettings->ItemObject(0), form.GetDecrypter()->GetPossibleOptions()[0]);

  EXPECT_EQ(fixture.ListEntries(), (QStringList{QStringLiteral("/"), QStringLiteral("/srv/share")}));
  EXPECT_TRUE(form.acceptDrops());
  EXPECT_TRUE(form.btnStart->isEnabled());
  // Remove starts disabled although the list already has two entries; Abort is for use during a
  // run only.
  EXPECT_FALSE(form.btnRemove->isEnabled());
  EXPECT_FALSE(form.btnAbort->isEnabled());
  EXPECT_TRUE(form.lblStatus->isHidden());
  EXPECT_TRUE(form.LogLines().empty());
}

TEST(StartUp, AboutTextHasItsPiecesOnTheirOwnLinesWithTheFamilyInTheMakerLinks) {
  TFormFixture fixture;
  TDecrypterForm& form = fixture.Create();
  const QString about = form.lblLicense->Caption();
  EXPECT_FALSE(about.contains(QStringLiteral("<BR>")));
  EXPECT_FALSE(about.contains(QLatin1Char('%')));

  const QStringList lines = about.split(QStringLiteral("\r\n"));
  // The later checks index up to lines[5], so a wrong count has to end the test here.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Written by ")));
  // The closing quote is part of the match, so the family name must be the very end of the link's
  // address.
  EXPECT_TRUE(lines[0].contains(QStringLiteral("/en/?ref=decrypter_Quorvale\"")));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Thanks to ")));  // the credit line
  EXPECT_TRUE(lines[2].isEmpty());
  EXPECT_EQ(lines[3], window_texts::kDisclaimer);
  EXPECT_TRUE(lines[4].isEmpty());
  EXPECT_TRUE(lines[5].startsWith(QStringLiteral("If you want to thank the author")));
  EXPECT_TRUE(lines[5].contains(QStringLiteral("href=\"mailto:")));
  EXPECT_EQ(about.count(QStringLiteral("<a href=")), 3);

  EXPECT_TRUE(form.lblLink->Caption().contains(QStringLiteral("/en/?ref=decrypter_Quorvale\"")));
}

TEST(StartUp, VersionTextFollowsTheVersionSource) {
  struct TCase {
    std::optional<TFileVersionInfo> info;
    const char* subtitle;
    const char* heading;
  };
  const TCase cases[] = {
      {std::nullopt, "For Quorvale - Version Error when reading version info!",
       "Tervane Decrypter for Quorvale Error when reading version info!"},
      {TFileVersionInfo{2, 1, 0, 7, true}, "For Quorvale - Version 2.1.0.7 [Beta]",
       "Tervane Decrypter for Quorvale 2.1.0.7 [Beta]"},
  };
  for (const TCase& c : cases) {
    TFormFixture fixture;
    // The source has to be set before Create, which fills the labels. Capturing c by reference is
    // fine because it refers to an element of cases, which outlives the fixture.
    fixture.version = [&] { return c.info; };
    TDecrypterForm& form = fixture.Create();
    EXPECT_EQ(form.lblSubtitle->text().toStdString(), c.subtitle);
    EXPECT_EQ(form.lblDecrypterName->text().toStdString(), c.heading);
  }
}

TEST(StartUp, NoDriveGivesAnEmptyList) {
  TFormFixture fixture;
  // The list is filled from the drives during Create, so they must be cleared before it.
  fixture.drives.clear();
  TDecrypterForm& form = fixture.Create();
  EXPECT_EQ(form.FolderList->count(), 0);
}

TEST(StartUp, FirstShowIsCentredWithDecryptFocusedOnTheDecrypterPage) {
  TFormFixture fixture;
  TDecrypterForm& form = fixture.Create();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.size(), QSize(587, 410));
  const QPoint screenCentre = form.screen()->availableGeometry().center();
  // The frame is measured with its title bar. The horizontal and vertical offsets are added, so
  // (1, 1) passes and (2, 1) fails, which leaves room for whole-pixel rounding.
  EXPECT_LE((form.frameGeometry().center() - screenCentre).manhattanLength(), 2);
  // focusWidget gives the focus child within this window, so the check does not depend on the
  // window being the active one.
  EXPECT_EQ(form.focusWidget(), form.btnStart);
  EXPECT_TRUE(form.panStart->isVisible());
  // isVisible is false for every child of a hidden window, so these page checks mean something
  // only after show.
  for (QWidget* page : {form.panResults, form.panOptions, form.panAbout}) EXPECT_FALSE(page->isVisible());
}

}  // namespace
