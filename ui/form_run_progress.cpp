// The progress of a run on the Results page: the status line names the files and the share done
// and the time left before the folder, and pbRun fills with the share done. Once Abort has been
// clicked, the status line says instead how many files in work are being finished.
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui/decrypter_form.h"
#include "ui/path_text.h"
#include "ui/printable_name.h"
#include "ui/status_path.h"

namespace {

// Between the figures and the folder.
const QString kSeparator = QStringLiteral("  |  ");

QString FiguresText(const TProgressFigures& figures, bool stopping) {
  if (stopping) {
    return figures.files_in_work == 0
               ? QStringLiteral("Stopping: no file is in work")
               : QStringLiteral("Stopping: finishing %1").arg(ui::TextOf(FilesInWorkText(figures.files_in_work)));
  }
  return ui::TextOf(FilesText(figures) + ", " + ShareText(figures) + ", " + TimeLeftText(figures));
}

}  // namespace

void TDecrypterForm::StartProgress(const std::vector<std::string>& objects, TRunHooks& hooks) {
  runProgress_ = std::make_unique<TRunProgress>(objects, abortRequest_);
  Decrypter->CountWorkIn(&runProgress_->Work());
  hooks.FileProcessed = [progress = runProgress_.get()](const std::string&, const TFileResult&) {
    progress->FileDone();
  };
  pbRun->setValue(0);
  pbRun->show();
  progressRefresh_->start();
}

void TDecrypterForm::EndProgress() {
  progressRefresh_->stop();
  pbRun->hide();
  Decrypter->CountWorkIn(nullptr);
  runProgress_.reset();
  // The next run begins with the folder alone, as the status line showed it.
  ShowStatus();
}

void TDecrypterForm::SetStatusText(const std::string& folder) {
  statusFolder_ = folder;
  ShowStatus();
}

void TDecrypterForm::ShowStatus() {
  QString figures;
  if (runProgress_) {
    const TProgressFigures progress = runProgress_->Figures();
    pbRun->setValue(static_cast<int>(std::floor(progress.share * kProgressSteps)));
    figures = FiguresText(progress, abortRequest_.IsSet());
  }
  const QFontMetrics metrics(lblStatus->font());
  const auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
  const QString lead = figures.isEmpty() || statusFolder_.empty() ? figures : figures + kSeparator;
  // Shortened as shown: control characters in the names already replaced.
  const QString folder = statusFolder_.empty()
                             ? QString()
                             : ShortenStatusPath(ui::TextOf(ui::PrintableName(statusFolder_)), width,
                                                 std::max(lblStatus->width() - width(lead), 0));
  lblStatus->setText(lead + folder);
}
