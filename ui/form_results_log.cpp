// The Results page: the log memLog, its two ways out (Save log, Copy log to clipboard), the
// Abort button and the status line of a run. Lines are only ever appended.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "run/log_file.h"
#include "ui/about_texts.h"
#include "ui/anchors.h"
#include "ui/application_title.h"
#include "ui/decrypter_form.h"
#include "ui/path_text.h"
#include "ui/printable_name.h"

namespace {
constexpr int kMemoRefreshMs = 100;
// The progress figures change smoothly enough at four redraws a second.
constexpr int kProgressRefreshMs = 250;
}  // namespace

void AddLogLine(const std::string& Output) {
  if (DecrypterForm != nullptr) DecrypterForm->AppendLogLine(Output);
}

void TDecrypterForm::BuildResultsPage() {
  panResults = NewPage();
  panResults->setObjectName(QStringLiteral("panResults"));
  auto* anchors = new TAnchors(panResults, {562, 272});

  memLog = new QPlainTextEdit(panResults);
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setReadOnly(true);
  memLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memLog->setUndoRedoEnabled(false);
  anchors->Place(memLog, {8, 8, 546, 229}, akAll);

  btnSave = NewButton(panResults, QStringLiteral("Save log"), "btnSave");
  anchors->Place(btnSave, {8, 244, 121, 25}, akLeft | akBottom);
  btnCopy = NewButton(panResults, QStringLiteral("Copy log to clipboard"), "btnCopy");
  anchors->Place(btnCopy, {136, 244, 121, 25}, akLeft | akBottom);
  btnAbort = NewButton(panResults, QStringLiteral("Abort"), "btnAbort");
  btnAbort->setEnabled(false);
  anchors->Place(btnAbort, {434, 244, 121, 25}, akRight | akBottom);

  lblStatus = new QLabel(panResults);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  // It shows folder names, which may look like markup ("<b>x"): never read as rich text.
  lblStatus->setTextFormat(Qt::PlainText);
  lblStatus->hide();
  anchors->Place(lblStatus, {8, 249, 416, 13}, akLeft | akRight | akBottom);

  // A thin bar in the strip between the log and the buttons, shown during a run only.
  pbRun = new QProgressBar(panResults);
  pbRun->setObjectName(QStringLiteral("pbRun"));
  pbRun->setRange(0, kProgressSteps);
  pbRun->setTextVisible(false);
  pbRun->hide();
  anchors->Place(pbRun, {8, 239, 546, 4}, akLeft | akRight | akBottom);
  progressRefresh_ = new QTimer(this);
  progressRefresh_->setInterval(kProgressRefreshMs);
  connect(progressRefresh_, &QTimer::timeout, this, &TDecrypterForm::ShowStatus);

  memoRefresh_ = new QTimer(this);
  memoRefresh_->setSingleShot(true);
  memoRefresh_->setInterval(kMemoRefreshMs);
  connect(memoRefresh_, &QTimer::timeout, this, &TDecrypterForm::ShowPendingLogLines);

  open.title = window_texts::kSaveDialogTitle;
  // "Log files|*.txt|All files|*.*": on Windows *.* matches every name; here that is "*", as
  // "*.*" would hide the names without a dot.
  open.filters = {{QStringLiteral("Log files"), QStringLiteral("*.txt")},
                  {QStringLiteral("All files"), QStringLiteral("*")}};
  open.defaultExtension = QStringLiteral("txt");

  connect(btnSave, &QPushButton::clicked, this, &TDecrypterForm::btnSaveClick);
  connect(btnCopy, &QPushButton::clicked, this, &TDecrypterForm::btnCopyClick);
  connect(btnAbort, &QPushButton::clicked, this, &TDecrypterForm::btnAbortClick);
}

void TDecrypterForm::AppendLogLine(const std::string& Output) {
  logLines_.push_back(Output);
  const QString line = ui::TextOf(Output);
  emit LogLineAdded(line);
  if (!running_) {
    memLog->appendPlainText(line);
    return;
  }
  // During a run the memo takes the new lines in batches, ten times a second at most: laying
  // out every line on its own would cost more than decrypting the files.
  memoPending_.push_back(line);
  if (!memoRefresh_->isActive()) memoRefresh_->start();
}

void TDecrypterForm::ShowPendingLogLines() {
  memoRefresh_->stop();
  if (hasStatusPending_) {
    hasStatusPending_ = false;
    SetStatusText(statusPending_);
  }
  if (memoPending_.isEmpty()) return;
  // With the view's updates off, the scroll to the new last line skips measuring every line it
  // passes (each laid out for it); the view lays out only what it shows when it next paints.
  QWidget* view = memLog->viewport();
  view->setUpdatesEnabled(false);
  memLog->appendPlainText(memoPending_.join(QLatin1Char('\n')));
  view->setUpdatesEnabled(true);
  memoPending_.clear();
}

bool PutOnSystemClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  return clipboard->text() == text;
}

void TDecrypterForm::btnCopyClick() {
  QString text;
  for (const std::string& line : logLines_) text += ui::TextOf(line) + QStringLiteral("\r\n");
  const bool copied = environment_.clipboard ? environment_.clipboard(text) : PutOnSystemClipboard(text);
  if (!copied) {
    environment_.dialogs->ShowMessage(this, GetApplicationTitle(), window_texts::kClipboardError, TBoxIcon::Error);
  }
}

void TDecrypterForm::btnSaveClick() {
  const std::optional<QString> path = environment_.dialogs->AskSaveFileName(this, open);
  if (!path) return;
  if (const auto saved = SaveLogFile(ui::PathOf(*path), logLines_); !saved) {
    environment_.dialogs->ShowMessage(this, GetApplicationTitle(), ui::TextOf(ui::PrintableName(saved.Error().text)),
                                      TBoxIcon::Error);
  }
}
