// The run controller: Decrypt locks everything that could change what the worker reads, shows
// the Results page and starts the worker on its own thread; the worker's completion notice
// unlocks the window. The worker's log lines and status texts reach the window in batches, in
// order; the completion notice waits for all of them. The GUI thread never waits for the worker (it serves the worker's
// main-thread blocks from its event loop), so nothing can deadlock; the only join happens once
// the worker has left its last block and only has to return.
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>

#include "run/decryption_run.h"
#include "ui/application_title.h"
#include "ui/check_list_box.h"
#include "ui/decrypter_form.h"
#include "ui/path_text.h"
#include "ui/qt_main_thread.h"
#include "ui/printable_name.h"
#include "ui/status_path.h"
#include "ui/tab_control.h"

void TDecrypterForm::btnStartClick() {
  if (running_) return;

  // Lock the window, in this order.
  btnSave->hide();
  btnCopy->hide();
  lblStatus->show();
  btnClear->setEnabled(false);
  btnStart->setEnabled(false);
  btnAbort->setEnabled(true);
  abortRequest_.Clear();
  btnAdd->setEnabled(false);
  btnRemove->setEnabled(false);
  FolderList->setEnabled(false);
  clbSettings->setEnabled(false);
  AcceptDrops(false);

  // Setting the index from code does not switch the page by itself.
  tcNavigation->SetTabIndex(1);
  tcNavigationChange();

  std::vector<std::string> objects;
  objects.reserve(static_cast<std::size_t>(FolderList->count()));
  for (int row = 0; row < FolderList->count(); ++row) objects.push_back(ui::PathOf(FolderList->item(row)->text()));

  TRunHooks hooks;
  // The status text is shown with the log view's next refresh: laying out every folder's name
  // as it is entered would cost the GUI thread more than all the log lines.
  hooks.FolderEntered = [this](const std::string& folder) {
    statusPending_ = folder;
    hasStatusPending_ = true;
    if (!memoRefresh_->isActive()) memoRefresh_->start();
  };
  // No event pass: the GUI thread runs its own event loop throughout the run, so a handled
  // Abort click is already in effect at the worker's next abort point.
  StartProgress(objects, hooks);
  // The run's counts, as the command line's summary gives them, come before "Finished!" (a run
  // that met nothing logs "Finished!" alone, as it always has); the progress counts each file too.
  runCounts_ = TRunCounts{};
  hooks.FileProcessed = [this, progressed = std::move(hooks.FileProcessed)](const std::string& file,
                                                                           const TFileResult& result) {
    runCounts_.Add(result);
    if (progressed) progressed(file, result);
  };
  hooks.FolderNotWalked = [this](const std::string&, const std::string&) { ++runCounts_.not_walked; };
  hooks.FinishLog = [this](const std::string& line) {
    if (!runCounts_.Nothing()) AppendLogLine(runCounts_.SummaryLine());
    if (const std::string kept = runCounts_.KeptForProofLine(); !kept.empty()) AppendLogLine(kept);
    AppendLogLine(line);
  };

  running_ = true;
  workerFailure_ = nullptr;
  worker_ = std::thread([this, objects = std::move(objects), hooks = std::move(hooks), jobs = environment_.jobs]() mutable {
    std::exception_ptr failure;
    try {
      TDecryptionRun run(*Decrypter, abortRequest_, std::move(hooks));
      run.SetJobs(jobs);
      run.DecryptObjects(objects);
    } catch (...) {
      failure = std::current_exception();
    }
    // The completion notice is itself a main-thread block, so the failure reaches the GUI
    // thread through the hand-over; FinishRun then runs from the event loop, after the worker
    // has left the block and only has to return.
    mainThread_.RunBlock([this, &failure] {
      workerFailure_ = failure;
      QMetaObject::invokeMethod(this, &TDecrypterForm::FinishRun, Qt::QueuedConnection);
    });
  });
}

void TDecrypterForm::btnAbortClick() {
  abortRequest_.Set();
  btnAbort->setEnabled(false);
  // The lines logged up to the click are shown with it, and the status line says at once what
  // the stop waits for.
  handOver_->Flush();
  ShowPendingLogLines();
  ShowStatus();
}

void TDecrypterForm::FinishRun() {
  // The worker has left its last main-thread block and only has to return.
  worker_.join();
  running_ = false;
  if (destroying_) return;
  ShowPendingLogLines();
  EndProgress();

  // Unlock the window, in this order.
  btnSave->show();
  btnCopy->show();
  lblStatus->hide();
  btnAbort->setEnabled(false);
  btnStart->setEnabled(true);
  FolderList->setEnabled(true);
  clbSettings->setEnabled(true);
  btnAdd->setEnabled(true);
  btnClear->setEnabled(true);
  btnRemove->setEnabled(SelectedFolderIndex() >= 0);
  AcceptDrops(true);

  emit RunFinished();
  if (workerFailure_) {
    QString message = QStringLiteral("The decryption run ended with an error.");
    try {
      std::rethrow_exception(workerFailure_);
    } catch (const std::exception& failure) {
      message = ui::TextOf(ui::PrintableName(failure.what()));
    } catch (...) {
    }
    workerFailure_ = nullptr;
    environment_.dialogs->ShowMessage(this, GetApplicationTitle(), message, TBoxIcon::Error);
  }
  if (closeRequested_) close();
}
