// Page switching, resizing with anchors, and the links of the About page and the footer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "tests/gui/gui_test_support.h"
#include "ui/check_list_box.h"
#include "ui/decrypter_application.h"
#include "ui/tab_control.h"
#include "ui/transparent_link_label.h"

namespace {

// Drives the main window with simulated clicks, keys and queued events, then checks which page is
// visible, where anchored controls end up and which links reach the recording dialogs. Each test
// gets a new form from SetUp, and ClickTab goes through the tab bar as a user would. Pages lists
// the pages in tab order, so a tab index doubles as a page index; a new page has to keep that
// order. Tests that need a control on another page switch to it first, because a hidden control
// takes no real clicks.
std::vector<QWidget*> Pages(TDecrypterForm& form) { return {form.panStart, form.panResults, form.panOptions, form.panAbout}; }

// An index outside 0 to 3 matches no page, so passing -1 checks that all four are hidden.
void ExpectOnlyPageShown(TDecrypterForm& form, int shown) {
  const auto pages = Pages(form);
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(pages[static_cast<std::size_t>(index)]->isVisible(), index == shown) << "page " << index;
  }
}

class Navigation : public ::testing::Test {
 protected:
  // isVisible() is true only when the window around a page is shown too, so the form must be on
  // screen before a test looks at its pages. A failed ASSERT here makes GoogleTest skip the test
  // body.
  void SetUp() override {
    fixture.Create().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.form.get()));
  }
  TDecrypterForm& Form() { return *fixture.form; }
  // tabRect is in the bar's own coordinates, which is also what mouseClick expects for a click on
  // the bar.
  void ClickTab(int index) {
    QTabBar* bar = Form().tcNavigation->Bar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  TFormFixture fixture;
};

TEST_F(Navigation, EachTabShowsExactlyItsOwnPage) {
  // The order covers going back (3 to 0) and returning to a page already seen. It ends on 3, which
  // the keyboard step below builds on.
  for (int index : {1, 2, 3, 0, 3}) {
    ClickTab(index);
    EXPECT_EQ(Form().tcNavigation->TabIndex(), index);
    ExpectOnlyPageShown(Form(), index);
  }
  // The keyboard switches pages as well.
  Form().tcNavigation->Bar()->setFocus();
  // One step left from tab 3 selects tab 2.
  QTest::keyClick(Form().tcNavigation->Bar(), Qt::Key_Left);
  ExpectOnlyPageShown(Form(), 2);
}

TEST_F(Navigation, SettingTheIndexFromCodeNeedsThePageSwitch) {
  // SetTabIndex moves only the tab: page 0 stays visible until tcNavigationChange shows the page
  // of the current index.
  Form().tcNavigation->SetTabIndex(1);
  ExpectOnlyPageShown(Form(), 0);
  Form().tcNavigationChange();
  ExpectOnlyPageShown(Form(), 1);
  // A second call with the same index must leave page 1 visible, so the switch sets the state and
  // does not toggle it.
  Form().tcNavigationChange();
  ExpectOnlyPageShown(Form(), 1);

  // With no tab selected the switch hides all four pages.
  Form().tcNavigation->SetTabIndex(-1);
  Form().tcNavigationChange();
  ExpectOnlyPageShown(Form(), -1);
}

TEST_F(Navigation, ResizingFollowsTheAnchorsAndStopsAtTheSmallestSize) {
  ClickTab(0);
  // These rectangles are the reference for the shifts below, so they have to be read before the
  // resize.
  const QRect list = Form().FolderList->geometry();
  const QRect start = Form().btnStart->geometry();
  const QRect add = Form().btnAdd->geometry();
  const QRect subtitle = Form().lblSubtitle->geometry();
  const QRect logo = Form().imgRightBanner->geometry();

  Form().resize(687, 470);  // 100 wider, 60 higher
  QCoreApplication::processEvents();
  // adjusted moves only the right and bottom edges, so the list grows by 100 by 60. translated
  // keeps the size: the start button follows the bottom right corner, the add button only the
  // bottom edge and the subtitle only the right edge.
  EXPECT_EQ(Form().FolderList->geometry(), list.adjusted(0, 0, 100, 60));
  EXPECT_EQ(Form().btnStart->geometry(), start.translated(100, 60));
  EXPECT_EQ(Form().btnAdd->geometry(), add.translated(0, 60));
  EXPECT_EQ(Form().lblSubtitle->geometry(), subtitle.translated(100, 0));
  EXPECT_EQ(Form().imgRightBanner->geometry(), logo);
  EXPECT_EQ(Form().imgLeftBanner->width(), 687);
  // QRect::right() is left + width - 1, the last column inside the label, so 578 is that column at
  // the starting width.
  EXPECT_EQ(Form().lblLink->geometry().right(), 578 + 100);

  // The other pages' growing controls follow too.
  ClickTab(1);
  // The first numbers are the sizes at the starting 587 by 410; memLog, for example, goes from 546
  // by 229 to 646 by 289.
  EXPECT_EQ(Form().memLog->size(), QSize(546 + 100, 229 + 60));
  EXPECT_EQ(Form().btnAbort->geometry().topLeft(), QPoint(434 + 100, 244 + 60));
  ClickTab(2);
  EXPECT_EQ(Form().clbSettings->size(), QSize(515 + 100, 226 + 60));
  ClickTab(3);
  EXPECT_EQ(Form().lblLicense->size(), QSize(546 + 100, 235 + 60));

  // Both sides are below the minimum, so Qt raises the request to 587 by 410.
  Form().resize(300, 200);
  EXPECT_EQ(Form().size(), QSize(587, 410));
}

TEST_F(Navigation, EscapeOutsideARunDoesNothing) {
  for (int index : {0, 1}) {
    ClickTab(index);
    QTest::keyClick(&Form(), Qt::Key_Escape);
    EXPECT_FALSE(Form().IsRunning());
    EXPECT_TRUE(Form().LogLines().empty());
  }
}

TEST_F(Navigation, EveryLinkGoesToTheDesktopOpener) {
  ClickTab(3);
  // Tab moves through the links of the about text; Enter opens the focused one.
  Form().lblLicense->setFocus();
  for (int link = 0; link < 3; ++link) {
    QTest::keyClick(Form().lblLicense, Qt::Key_Tab);
    QTest::keyClick(Form().lblLicense, Qt::Key_Return);
  }
  Form().lblLink->setFocus();
  QTest::keyClick(Form().lblLink, Qt::Key_Tab);
  QTest::keyClick(Form().lblLink, Qt::Key_Return);

  const auto& opened = fixture.dialogs.openedLinks;
  // The entries are in the order opened: 0 to 2 come from the about text, 3 from the footer. The
  // ASSERT ends the test before an index could run past the end.
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/en/?ref=decrypter_Quorvale")));
  EXPECT_TRUE(opened[1].startsWith(QStringLiteral("https://forum.")));
  EXPECT_TRUE(opened[2].startsWith(QStringLiteral("mailto:")));
  EXPECT_EQ(opened[3], opened[0]);
}

// Clicked with the mouse where the text draws it, each link opens. The label is scanned with the
// pointer; wherever a link the pointer was not on before is hovered, it is clicked there.
QStringList ClickEveryLink(QLabel& label) {
  // Leaving a link is reported as an empty string, so this holds the link under the pointer at the
  // moment, or nothing.
  QString hovered;
  const auto hovering = QObject::connect(&label, &QLabel::linkHovered, [&](const QString& link) { hovered = link; });
  QStringList clicked;
  // A link is found if its drawn area covers a point of this grid, 3 pixels apart across and 2
  // down. Rows run from top to bottom, which gives the links in reading order.
  for (int y = 1; y < label.height(); y += 2) {
    for (int x = 1; x < label.width(); x += 3) {
      const QString before = hovered;
      QMouseEvent move(QEvent::MouseMove, QPointF(x, y), label.mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      // sendEvent delivers the move before it returns, so hovered is up to date for the test
      // below.
      QCoreApplication::sendEvent(&label, &move);
      // A link crossed at y = 21 is entered again at y = 23, with hovered empty in between; the
      // clicked list keeps it from being opened twice. Two links with the same address would
      // therefore count as one.
      if (!hovered.isEmpty() && hovered != before && !clicked.contains(hovered)) {
        clicked.push_back(hovered);
        QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
      }
    }
  }
  // The lambda refers to the local hovered, and the label outlives this function, so the
  // connection must end here.
  QObject::disconnect(hovering);
  return clicked;
}

TEST_F(Navigation, AClickOnEachLinkOpensIt) {
  ClickTab(3);
  const QStringList aboutLinks = ClickEveryLink(*Form().lblLicense);
  ASSERT_EQ(aboutLinks.size(), 3) << aboutLinks.join(QLatin1Char(' ')).toStdString();
  const QStringList footerLinks = ClickEveryLink(*Form().lblLink);
  ASSERT_EQ(footerLinks.size(), 1);

  const auto& opened = fixture.dialogs.openedLinks;
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/en/?ref=decrypter_Quorvale")));
  EXPECT_TRUE(opened[1].startsWith(QStringLiteral("https://forum.")));
  EXPECT_TRUE(opened[2].startsWith(QStringLiteral("mailto:")));
  EXPECT_EQ(opened[3], opened[0]);
  // The opener must receive exactly the address that was reported while hovering.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(opened[static_cast<std::size_t>(i)], aboutLinks[i]);
}

TEST_F(Navigation, AnErrorInAHandlerIsShownAndTheWindowGoesOn) {
  // The cast relies on the test program having created its application object as a
  // TDecrypterApplication.
  auto* application = static_cast<TDecrypterApplication*>(QCoreApplication::instance());
  application->SetDialogs(&fixture.dialogs);
  // Without the start-up boxes, entry 0 below is the box of the error.
  fixture.dialogs.boxes.clear();
  // A handler run from the event loop (input events are not used: the toolkit does not expect
  // an error to pass through its input handling and would leak the event).
  QMetaObject::invokeMethod(&Form(), [] { throw std::runtime_error("the clipboard is busy"); }, Qt::QueuedConnection);
  // The queued handler runs only here, when its event is delivered.
  QCoreApplication::processEvents();
  // The application outlives the fixture, so it must not keep a pointer to the fixture's dialogs.
  application->SetDialogs(nullptr);

  ASSERT_EQ(fixture.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fixture.dialogs.boxes[0].text.toStdString(), "the clipboard is busy");
  EXPECT_EQ(fixture.dialogs.boxes[0].icon, TBoxIcon::Error);
  ClickTab(2);
  EXPECT_TRUE(Form().panOptions->isVisible());
}

}  // namespace
