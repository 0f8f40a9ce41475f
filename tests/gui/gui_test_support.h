// Shared pieces of the window tests: dialogs answered from a script, a notice whose EndProcess
// throws instead of ending the test process, files encrypted with a known key, and a fixture
// that builds the real window from a good key pair.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/decrypter_form.h"
#include "ui/dialog_notice.h"
#include "ui/dialogs.h"

// Readable test failures for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

struct TProcessEnded {
  int exitCode;
};

class TTestNotice final : public TDialogNotice {
 public:
  using TDialogNotice::TDialogNotice;
  [[noreturn]] void EndProcess(int exit_code) override { throw TProcessEnded{exit_code}; }
};

class TScriptedDialogs final : public TDialogs {
 public:
  struct TBox {
    bool question;
    bool ownedByWindow;
    QString caption;
    QString text;
    TBoxIcon icon;
  };

  void ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxIcon icon) override;
  bool AskYesNo(QWidget* owner, const QString& caption, const QString& text) override;
  std::optional<QString> PickFolder(QWidget* owner, const QString& title) override;
  std::optional<QString> AskSaveFileName(QWidget* owner, const TSaveDialogSettings& settings) override;
  void OpenLink(QWidget* owner, const QString& link) override;

  // Answers, taken in order; a question without a scripted answer is answered Yes, a picker
  // without one (or with an empty answer) is cancelled.
  std::deque<bool> yesNoAnswers;
  std::deque<QString> folderAnswers;
  std::deque<QString> saveAnswers;

  std::vector<TBox> boxes;
  std::vector<QString> pickerTitles;
  std::vector<TSaveDialogSettings> saveDialogs;
  std::vector<QString> openedLinks;
};

inline const TDecryptionKey kTestKey = {0x3A, 0x91, 0x07, 0xC4, 0x5E, 0x12, 0xF0, 0x68};

std::string RandomBytes(std::size_t size, unsigned seed);
std::string Xor(const std::string& data, const TDecryptionKey& key);
void WriteFile(const QString& path, const std::string& content);
std::string ReadFile(const QString& path);

// Whether `text` holds a character below U+0020 or U+007F.
bool HasControlCharacter(const QString& text);

// Drops local paths onto `target` as one gesture.
void DropPaths(QWidget& target, const QStringList& paths);

class TFormFixture {
 public:
  TFormFixture();
  ~TFormFixture();

  QString Path(const QString& name) const { return dir.filePath(name); }
  // Writes `name` + ".zonk" holding `plain` encrypted with kTestKey; returns the encrypted path.
  QString WriteEncrypted(const QString& name, const std::string& plain) const;
  // The program's command line with the good pair.
  std::vector<std::string> PairArguments() const;
  // Builds the window; the terms question is answered Yes unless scripted otherwise.
  TDecrypterForm& Create(std::vector<std::string> arguments);
  TDecrypterForm& Create() { return Create(PairArguments()); }
  // Runs the event loop until the current run has ended (false on time-out).
  bool WaitForRun(int timeoutMs = 30000) const;
  QStringList ListEntries() const;

  QTemporaryDir dir;
  TScriptedDialogs dialogs;
  TTestNotice notice{dialogs};
  std::vector<std::string> drives{"/", "/srv/share"};
  TVersionSource version = OwnVersionInfo;
  std::function<bool(const QString&)> clipboard;  // unset: the system's
  std::size_t queuedBlockLimit = 0;               // 0: the window's default
  std::size_t jobs = TDecryptionRun::kJobsPerVolume;
  std::unique_ptr<TDecrypterForm> form;
};
