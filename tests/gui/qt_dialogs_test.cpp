// The real dialogs of the program (TQtDialogs), opened on the offscreen platform and answered
// from inside their modal loops: every box and dialog carries exactly its caption, and the
// save dialog offers "Log files" and "All files", the latter showing every file.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "tests/gui/gui_test_support.h"
#include "ui/about_texts.h"
#include "ui/application_title.h"
#include "ui/qt_dialogs.h"

namespace {

// Runs `act` on the modal dialog that the next call opens, from inside its modal loop; `act`
// must end the dialog.
void OnNextModal(std::function<void(QWidget&)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* modal = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
          modal = QApplication::activeModalWidget();
          return modal != nullptr && modal->isVisible();
        },
        5000);
    if (!shown) {
      ADD_FAILURE() << "no modal dialog was shown";
      return;
    }
    act(*modal);
  });
}

struct TShownTitles {
  QString widget;    // the dialog's own title
  QString platform;  // the title its window hands to the platform
};

TShownTitles CloseAndRecordTitles(QWidget& modal) {
  const QWindow* window = modal.windowHandle();
  TShownTitles titles{modal.windowTitle(), window != nullptr ? window->title() : QStringLiteral("<no window>")};
  if (auto* dialog = qobject_cast<QDialog*>(&modal)) dialog->reject();
  return titles;
}

// The names that the file dialog's list shows in its current folder.
QStringList ShownNames(QFileDialog& dialog) {
  QStringList names;
  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  if (view == nullptr || view->model() == nullptr) return names;
  const QModelIndex folder = view->rootIndex();
  const QAbstractItemModel& model = *view->model();
  for (int row = 0; row < model.rowCount(folder); ++row) names.push_back(model.index(row, 0, folder).data().toString());
  names.sort();
  return names;
}

TEST(QtDialogs, EachBoxAndDialogShowsExactlyItsCaption) {
  TFormFixture fixture;
  SetApplicationTitle(window_texts::kCaptionTemplate);  // as the program starts
  TDecrypterForm& form = fixture.Create();              // fills in the family name
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TQtDialogs dialogs;

  struct TCase {
    QString caption;
    std::function<void()> open;
  };
  const QString text = QStringLiteral("Some text.\r\n\r\nA question?");
  const QString keyCaption = QStringLiteral("Decryption key found");
  const std::vector<TCase> cases = {
      {keyCaption, [&] { dialogs.ShowMessage(nullptr, keyCaption, text, TBoxIcon::Information); }},
      {window_texts::kTermsCaption, [&] { dialogs.AskYesNo(nullptr, window_texts::kTermsCaption, text); }},
      {window_texts::kConfirmCaption, [&] { dialogs.AskYesNo(&form, window_texts::kConfirmCaption, text); }},
      // The application's error box.
      {QStringLiteral("Tervane Decrypter for Quorvale"),
       [&] { dialogs.ShowMessage(&form, GetApplicationTitle(), text, TBoxIcon::Error); }},
      {window_texts::kFolderPickerTitle, [&] { dialogs.PickFolder(&form, window_texts::kFolderPickerTitle); }},
      {window_texts::kSaveDialogTitle, [&] { dialogs.AskSaveFileName(&form, form.open); }},
  };
  for (const TCase& c : cases) {
    TShownTitles titles;
    OnNextModal([&](QWidget& modal) { titles = CloseAndRecordTitles(modal); });
    c.open();
    EXPECT_EQ(titles.widget, c.caption);
    EXPECT_EQ(titles.platform, c.caption);
  }
  // The platform adds the application display name to every title that does not end with it;
  // with none set it adds nothing, so the title bars read exactly the captions above.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

TEST(QtDialogs, SaveDialogOffersLogFilesAndAllFilesWhichShowsNamesWithoutADot) {
  TFormFixture fixture;
  TDecrypterForm& form = fixture.Create();
  QTemporaryDir folder;
  for (const char* name : {"README", "old.txt", "data.bin"}) WriteFile(folder.filePath(QString::fromLatin1(name)), "x");

  bool checked = false;
  OnNextModal([&](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    if (dialog == nullptr) {
      ADD_FAILURE() << "not a QFileDialog: " << modal.metaObject()->className();
      modal.close();
      return;
    }
    dialog->setDirectory(folder.path());
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (types == nullptr) {
      ADD_FAILURE() << "no filter list";
    } else {
      QStringList shown;
      for (int index = 0; index < types->count(); ++index) shown.push_back(types->itemText(index));
      EXPECT_EQ(shown, (QStringList{QStringLiteral("Log files"), QStringLiteral("All files")}));
      EXPECT_EQ(types->currentIndex(), 0);
    }
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("txt"));
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(dialog->isSizeGripEnabled());

    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownNames(*dialog) == QStringList{QStringLiteral("old.txt")}; }, 5000))
        << ShownNames(*dialog).join(QLatin1Char(' ')).toStdString();
    dialog->selectNameFilter(dialog->nameFilters().value(1));
    const QStringList every{QStringLiteral("README"), QStringLiteral("data.bin"), QStringLiteral("old.txt")};
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownNames(*dialog) == every; }, 5000))
        << ShownNames(*dialog).join(QLatin1Char(' ')).toStdString();
    checked = true;
    dialog->reject();
  });
  EXPECT_EQ(TQtDialogs().AskSaveFileName(&form, form.open), std::nullopt);
  EXPECT_TRUE(checked);
}

// As the system's dialog: a file in a folder that does not exist is refused with a box and the
// dialog stays open; a file in one that exists is taken.
TEST(QtDialogs, SaveDialogRefusesAFileInAFolderThatDoesNotExist) {
  TFormFixture fixture;
  TDecrypterForm& form = fixture.Create();
  QTemporaryDir folder;
  const QString missing = folder.filePath(QStringLiteral("missing/log.txt"));
  const QString taken = folder.filePath(QStringLiteral("log.txt"));

  QString refusal;
  bool stayedOpen = false;
  OnNextModal([&](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    if (dialog == nullptr) {
      ADD_FAILURE() << "not a QFileDialog: " << modal.metaObject()->className();
      modal.close();
      return;
    }
    OnNextModal([&](QWidget& box) {
      if (&box == dialog || qobject_cast<QMessageBox*>(&box) == nullptr) {
        ADD_FAILURE() << "no box over the dialog";
      } else {
        refusal = static_cast<QMessageBox&>(box).text();
      }
      if (auto* shown = qobject_cast<QDialog*>(&box)) shown->done(0);
    });
    dialog->selectFile(missing);
    static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    stayedOpen = dialog->isVisible();
    dialog->selectFile(taken);
    static_cast<QDialog*>(dialog)->accept();  // as the Save button does
  });
  const std::optional<QString> chosen = TQtDialogs().AskSaveFileName(&form, form.open);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(QStringLiteral("/missing/log.txt")))) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(QStringLiteral("Path does not exist."))) << refusal.toStdString();
  EXPECT_EQ(chosen, QDir::toNativeSeparators(taken));
}

// The desktop's opener receives every link the window hands over, web and mail alike.
class TLinkReceiver final : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

TEST(QtDialogs, OpenLinkHandsTheLinkToTheDesktopOpener) {
  TLinkReceiver receiver;
  for (const char* scheme : {"https", "mailto"}) {
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &receiver, "Open");
  }
  const QStringList links{QStringLiteral("https://www.tervane.example/en/?ref=decrypter_Quorvale"),
                          QStringLiteral("mailto:mara.lindqvist@tervane.example")};
  for (const QString& link : links) TQtDialogs().OpenLink(nullptr, link);
  for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  ASSERT_EQ(receiver.opened.size(), 2);
  EXPECT_EQ(receiver.opened[0].toString(), links[0]);
  EXPECT_EQ(receiver.opened[1].toString(), links[1]);
}

}  // namespace

#include "qt_dialogs_test.moc"
