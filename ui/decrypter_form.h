// TDecrypterForm: the one main window. Header with banner and subtitle, the tab strip
// tcNavigation over four pages (Decrypter, Results, Options, About), the footer, and the
// handlers of every control. The constructor builds the controls at their design places
// (client area 587 x 410) and then runs FormCreate, the start-up sequence, which may end the
// process through the environment's notice (no key: 1; terms declined: 0).
//
// A run (btnStartClick) walks a copy of the object list on a worker thread; the worker reaches
// the window only through main-thread blocks, which the GUI thread serves from its event loop
// (log lines and status texts in batches, in order), so the window never blocks and stays usable. Closing the window during a run is deferred
// until the run has ended. The window owns its main thread's hand-over and hands it to its
// decrypter, with a log sink bound to this window: a run reaches neither the global reference
// DecrypterForm nor AddLogLine.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/decrypter_class.h"
#include "engine/main_thread.h"
#include "run/abort_request.h"
#include "run/decryption_run.h"
#include "run/run_progress.h"
#include "run/run_counts.h"
#include "ui/dialogs.h"
#include "ui/version_string.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TAnchors;
class TCheckListBox;
class TQtMainThreadHandOver;
class TShellDrops;
class TTabControl;
class TTransparentLinkLabel;
class TUserNotice;

// What the window needs from its surroundings; the program passes the real ones, tests their
// own answers.
struct TFormEnvironment {
  std::vector<std::string> arguments;  // the command line, program path first
  TDialogs* dialogs = nullptr;
  TUserNotice* notice = nullptr;       // key boxes and the early exits
  std::function<std::vector<std::string>()> driveRoots;  // the object list's first content
  TVersionSource versionSource;
  // Puts a text on the clipboard; false when the clipboard could not be written. Unset: the
  // system's clipboard (PutOnSystemClipboard).
  std::function<bool(const QString&)> clipboard;
  // How many log lines and status texts of a run may wait for the GUI thread before the worker
  // waits too (0: the hand-over's default). 1 keeps the worker at most one step ahead.
  std::size_t queuedBlockLimit = 0;
  // How many files a run restores at once (TDecryptionRun::SetJobs).
  std::size_t jobs = TDecryptionRun::kJobsPerVolume;
};

// The system's clipboard, through the toolkit, which reports no failure of its own: the copy
// counts as made when the clipboard then holds the text.
bool PutOnSystemClipboard(const QString& text);

class TDecrypterForm final : public QWidget {
  Q_OBJECT

 public:
  explicit TDecrypterForm(TFormEnvironment environment, QWidget* parent = nullptr);
  ~TDecrypterForm() override;

  // Components, in declaration order of the window definition.
  TTabControl* tcNavigation = nullptr;
  QLabel* lblCopyright = nullptr;
  QWidget* panStart = nullptr;
  QListWidget* FolderList = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnStart = nullptr;
  QWidget* panResults = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCopy = nullptr;
  QPushButton* btnAbort = nullptr;
  QPlainTextEdit* memLog = nullptr;
  QWidget* panOptions = nullptr;
  QGroupBox* gbGeneralSettings = nullptr;
  TCheckListBox* clbSettings = nullptr;
  QWidget* panAbout = nullptr;
  QLabel* lblDecrypterName = nullptr;
  TTransparentLinkLabel* lblLicense = nullptr;
  TSaveDialogSettings open;
  QLabel* imgLeftBanner = nullptr;
  QLabel* lblSubtitle = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* imgRightBanner = nullptr;
  TTransparentLinkLabel* lblLink = nullptr;
  QPushButton* btnClear = nullptr;
  // The share of the run done, a thin bar under memLog shown during a run.
  QProgressBar* pbRun = nullptr;
  // Its steps from empty to full.
  static constexpr int kProgressSteps = 1000;

  // Handlers.
  void btnAddClick();
  void btnRemoveClick();
  void FolderListKeyDown(int Key, Qt::KeyboardModifiers Shift);
  void FormCreate();
  void btnCopyClick();
  void tcNavigationChange();
  void btnSaveClick();
  void HandleLinkClick(QObject* Sender, const QString& Link);
  void clbSettingsClickCheck();
  void btnStartClick();
  void btnAbortClick();
  void FolderListClick();
  void btnClearClick();
  // The drop handler: adds the accepted paths in the order given.
  void WMDropFiles(const QStringList& paths);

  // The log sink's work: appends one line (the engine's bytes, kept as they are) to memLog.
  void AppendLogLine(const std::string& line);
  // The log as lines, in the order added.
  const std::vector<std::string>& LogLines() const { return logLines_; }
  bool IsRunning() const { return running_; }
  // The index of the selected entry of FolderList, or -1 when none is selected.
  int SelectedFolderIndex() const;
  TDecrypterClass* GetDecrypter() const { return Decrypter.get(); }

 signals:
  // After a run has ended and the window is unlocked.
  void RunFinished();
  // A line has reached the log (during a run: on the GUI thread, in the order the worker logged
  // the lines, each one before any later status text or line of the run).
  void LogLineAdded(const QString& line);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Keeps the global DecrypterForm pointing at this window for exactly its lifetime, also when
  // the constructor ends early.
  struct TGlobalReference {
    explicit TGlobalReference(TDecrypterForm* form);
    ~TGlobalReference();
    TDecrypterForm* form;
  };

  void BuildHeaderAndFooter();
  void BuildNavigation();
  void BuildStartPage();
  void BuildResultsPage();
  void BuildOptionsPage();
  void BuildAboutPage();
  QWidget* NewPage();
  QPushButton* NewButton(QWidget* parent, const QString& caption, const char* name);

  void ApplyCountRule();
  // Shows the lines that reached the log since the memo's last refresh, and the status text of
  // the folder entered last.
  void ShowPendingLogLines();
  void SetStatusText(const std::string& folder);
  // Shows the status line: during a run the progress figures (or, once Abort was clicked, what
  // the stop waits for) before the folder; and the share done in pbRun.
  void ShowStatus();
  // The run's progress, from its start to its end: the counting walk starts beside the worker.
  void StartProgress(const std::vector<std::string>& objects, TRunHooks& hooks);
  void EndProgress();
  // Draws the button that Enter activates as the default one.
  void FollowFocus();
  void FinishRun();
  // The smallest client size from the frame the system draws (ui/minimum_size.h).
  void FollowFrame();
  // Drop acceptance, of the toolkit's drops and of the shell's own (TShellDrops) alike.
  void AcceptDrops(bool accepting);

  TGlobalReference globalReference_;
  TFormEnvironment environment_;
  // The main-thread blocks of the window's decrypter and of its runs, served by the GUI thread.
  std::unique_ptr<TQtMainThreadHandOver> handOver_;
  TMainThread mainThread_;
  std::unique_ptr<TDecrypterClass> Decrypter;
  std::vector<std::string> logLines_;
  QStringList memoPending_;
  std::string statusPending_;
  bool hasStatusPending_ = false;
  std::string statusFolder_;  // the folder the status line names
  std::unique_ptr<TRunProgress> runProgress_;  // during a run
  QTimer* progressRefresh_ = nullptr;
  // The run's counts, kept by the walking thread and shown by the GUI thread at the run's end,
  // in the block that logs "Finished!" (the worker waits meanwhile).
  TRunCounts runCounts_;
  QTimer* memoRefresh_ = nullptr;
  TAnchors* pageAnchors_ = nullptr;
  QMetaObject::Connection focusFollowing_;
  std::unique_ptr<TShellDrops> shellDrops_;

  TAbortRequest abortRequest_;
  std::thread worker_;
  std::exception_ptr workerFailure_;
  bool running_ = false;
  bool closeRequested_ = false;
  bool destroying_ = false;
  bool shownOnce_ = false;
};

// The one main window; set as soon as its construction begins. The start-up sequence reaches
// the window through it; nothing of a run does.
extern TDecrypterForm* DecrypterForm;

// The log sink of the one window, a plain function: appends the line to memLog of DecrypterForm.
// On the GUI thread only. The window's decrypter is handed a sink bound to its own window
// instead (the same work), so that a run depends on no global.
void AddLogLine(const std::string& Output);
