#include "ui/decrypter_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <array>

#include "ui/about_texts.h"
#include "ui/anchors.h"
#include "ui/banner_strip.h"
#include "ui/check_list_box.h"
#include "ui/minimum_size.h"
#include "ui/qt_main_thread.h"
#include "ui/shell_drops.h"
#include "ui/tab_control.h"
#include "ui/transparent_link_label.h"
#include "ui/window_font.h"

TDecrypterForm* DecrypterForm = nullptr;

namespace {
constexpr QSize kDesignClientSize(587, 410);
constexpr QSize kDesignDisplayArea(562, 272);
}  // namespace

TDecrypterForm::TGlobalReference::TGlobalReference(TDecrypterForm* owner) : form(owner) { DecrypterForm = owner; }
TDecrypterForm::TGlobalReference::~TGlobalReference() {
  if (DecrypterForm == form) DecrypterForm = nullptr;
}

TDecrypterForm::TDecrypterForm(TFormEnvironment environment, QWidget* parent)
    : QWidget(parent),
      globalReference_(this),
      environment_(std::move(environment)),
      handOver_(std::make_unique<TQtMainThreadHandOver>(
          environment_.queuedBlockLimit == 0 ? TQtMainThreadHandOver::kDefaultLimit : environment_.queuedBlockLimit)),
      mainThread_(handOver_.get()) {
  setObjectName(QStringLiteral("DecrypterForm"));
  setWindowTitle(window_texts::kCaptionTemplate);
  setFont(WindowFont());
  // The design sizes are client sizes; the smallest size is that of the outer frame, which the
  // system adds (FollowFrame).
  resize(kDesignClientSize);
  setMinimumSize(MinimumClientSize(QSize()));

  BuildHeaderAndFooter();
  BuildNavigation();
  BuildStartPage();
  BuildResultsPage();
  BuildOptionsPage();
  BuildAboutPage();

  setTabOrder(tcNavigation, FolderList);
  setTabOrder(FolderList, btnAdd);
  setTabOrder(btnAdd, btnRemove);
  setTabOrder(btnRemove, btnStart);
  setTabOrder(btnStart, btnClear);
  setTabOrder(btnClear, btnSave);
  setTabOrder(btnSave, btnCopy);
  setTabOrder(btnCopy, btnAbort);
  setTabOrder(btnAbort, memLog);
  setTabOrder(memLog, clbSettings);
  setTabOrder(clbSettings, lblLicense);
  setTabOrder(lblLicense, lblLink);

  // btnStart is the window's default button; the default look follows the focus (FollowFocus).
  btnStart->setDefault(true);
  focusFollowing_ = connect(qApp, &QApplication::focusChanged, this, &TDecrypterForm::FollowFocus);

  FormCreate();
}

TDecrypterForm::~TDecrypterForm() {
  // Deleting the controls moves the focus; by then there is no window left to follow it.
  disconnect(focusFollowing_);
  destroying_ = true;
  if (running_) {
    // Normally closing waits for the run; a window destroyed regardless stops the worker at its
    // next abort point and keeps serving its main-thread blocks until it has finished.
    abortRequest_.Set();
    while (running_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void TDecrypterForm::BuildHeaderAndFooter() {
  auto* anchors = new TAnchors(this, kDesignClientSize);

  imgLeftBanner = new TBannerStrip(QPixmap(QStringLiteral(":/images/banner.png")), this);
  imgLeftBanner->setObjectName(QStringLiteral("imgLeftBanner"));
  anchors->Place(imgLeftBanner, {0, 0, 587, 84}, akLeft | akTop | akRight);

  imgRightBanner = new QLabel(this);
  imgRightBanner->setObjectName(QStringLiteral("imgRightBanner"));
  imgRightBanner->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
  anchors->Place(imgRightBanner, {0, 0, 256, 84}, akLeftTop);

  lblSubtitle = new QLabel(window_texts::kSubtitleTemplate, this);
  lblSubtitle->setObjectName(QStringLiteral("lblSubtitle"));
  lblSubtitle->setTextFormat(Qt::PlainText);
  lblSubtitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold = font();
  bold.setBold(true);
  lblSubtitle->setFont(bold);
  QPalette subtitleColours = lblSubtitle->palette();
  subtitleColours.setColor(QPalette::WindowText, QColor(88, 103, 107));
  lblSubtitle->setPalette(subtitleColours);
  anchors->Place(lblSubtitle, {268, 66, 310, 13}, akTop | akRight);

  lblCopyright = new QLabel(window_texts::kCopyright, this);
  lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
  lblCopyright->setTextFormat(Qt::PlainText);
  anchors->Place(lblCopyright, {8, 393, std::max(98, lblCopyright->sizeHint().width()), 13}, akLeft | akBottom);

  lblLink = new TTransparentLinkLabel(this);
  lblLink->setObjectName(QStringLiteral("lblLink"));
  lblLink->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lblLink->SetCaption(window_texts::kMakerLinkTemplate);
  connect(lblLink, &TTransparentLinkLabel::LinkClick, this, &TDecrypterForm::HandleLinkClick);
  anchors->Place(lblLink, {452, 393, 127, 17}, akRight | akBottom);
}

void TDecrypterForm::BuildNavigation() {
  tcNavigation = new TTabControl(this);
  tcNavigation->setObjectName(QStringLiteral("tcNavigation"));
  for (const char* caption : {"Decrypter", "Results", "Options", "About"}) tcNavigation->AddTab(QString::fromLatin1(caption));
  auto* anchors = new TAnchors(this, kDesignClientSize);
  anchors->Place(tcNavigation, {9, 90, 570, 300}, akAll);
  // The pages fill the display area; the area itself follows the tab control.
  tcNavigation->DisplayArea()->resize(kDesignDisplayArea);
  pageAnchors_ = new TAnchors(tcNavigation->DisplayArea(), kDesignDisplayArea);
  connect(tcNavigation, &TTabControl::Change, this, &TDecrypterForm::tcNavigationChange);
}

QWidget* TDecrypterForm::NewPage() {
  auto* page = new QWidget(tcNavigation->DisplayArea());
  page->setAutoFillBackground(true);
  QPalette colours = page->palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Light));
  page->setPalette(colours);
  pageAnchors_->Place(page, {0, 0, kDesignDisplayArea.width(), kDesignDisplayArea.height()}, akAll);
  page->hide();
  return page;
}

QPushButton* TDecrypterForm::NewButton(QWidget* parent, const QString& caption, const char* name) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Enter activates the focused button; otherwise the window's default button (keyPressEvent).
  button->setAutoDefault(true);
  return button;
}

void TDecrypterForm::tcNavigationChange() {
  for (QWidget* page : {panStart, panResults, panOptions, panAbout}) page->hide();
  switch (tcNavigation->TabIndex()) {
    case 0: panStart->show(); break;
    case 1: panResults->show(); break;
    case 2: panOptions->show(); break;
    case 3: panAbout->show(); break;
    default: break;
  }
}

void TDecrypterForm::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && panStart->isVisible() && btnStart->isEnabled()) {
    btnStart->click();
    return;
  }
  if (key == Qt::Key_Escape && panResults->isVisible() && btnAbort->isEnabled()) {
    btnAbort->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TDecrypterForm::FollowFocus() {
  // As on Windows: the window's focused button is drawn as the default one (Enter activates it);
  // with its focus anywhere else, btnStart is. This holds while the window is inactive too, where
  // the toolkit would take the look from the button that lost the focus. Only the window's own
  // buttons are touched: the boxes it owns keep their default buttons (and may be half destroyed
  // when the focus moves).
  const std::array buttons{btnAdd, btnRemove, btnClear, btnStart, btnSave, btnCopy, btnAbort};
  QWidget* focused = focusWidget();
  const bool onButton = std::find(buttons.begin(), buttons.end(), focused) != buttons.end();
  for (QPushButton* button : buttons) button->setDefault(onButton ? button == focused : button == btnStart);
}

void TDecrypterForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  if (const QScreen* display = screen()) {
    QRect placed = frameGeometry();
    placed.moveCenter(display->availableGeometry().center());
    move(placed.topLeft());
  }
  btnStart->setFocus();
}

void TDecrypterForm::FollowFrame() {
  // The frame is known once the system has placed the window, and may change with its style.
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize minimum = MinimumClientSize(frame);
  if (minimum != minimumSize()) setMinimumSize(minimum);
}

void TDecrypterForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FollowFrame();
}

void TDecrypterForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FollowFrame();
}

void TDecrypterForm::closeEvent(QCloseEvent* event) {
  if (running_) {
    // The run goes on; the window closes once it has ended (FinishRun).
    closeRequested_ = true;
    event->ignore();
    return;
  }
  event->accept();
}
