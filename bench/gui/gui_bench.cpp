// qd_gui_bench KEY FOLDER...: one decryption run from the real window, headless. The window is
// created through its start-up sequence with a key pair made from KEY (every question answered
// Yes), the folders arrive through the drop handler, and the run starts with a click on Decrypt.
// Prints the run's wall time (from the click to the unlocked window) and the number of log lines.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/key_derivation.h"
#include "ui/decrypter_form.h"
#include "ui/dialog_notice.h"

namespace {

class TAnsweringDialogs final : public TDialogs {
 public:
  void ShowMessage(QWidget*, const QString& caption, const QString& text, TBoxIcon icon) override {
    if (icon == TBoxIcon::Error) std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  std::optional<QString> PickFolder(QWidget*, const QString&) override { return std::nullopt; }
  std::optional<QString> AskSaveFileName(QWidget*, const TSaveDialogSettings&) override { return std::nullopt; }
  void OpenLink(QWidget*, const QString&) override {}
};

bool WritePair(const QString& folder, const TDecryptionKey& key, std::vector<std::string>& arguments) {
  QByteArray plain(4096, '\0');
  for (qsizetype i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  QByteArray encrypted = plain;
  for (qsizetype i = 0; i < encrypted.size(); ++i) {
    encrypted[i] = static_cast<char>(encrypted[i] ^ static_cast<char>(key[static_cast<std::size_t>(i % 8)]));
  }
  QFile original(folder + QStringLiteral("/pair.bin"));
  QFile zonk(folder + QStringLiteral("/pair.bin.zonk"));
  if (!original.open(QIODevice::WriteOnly) || !zonk.open(QIODevice::WriteOnly)) return false;
  original.write(plain);
  zonk.write(encrypted);
  arguments.push_back(QFile::encodeName(zonk.fileName()).toStdString());
  arguments.push_back(QFile::encodeName(original.fileName()).toStdString());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qd_gui_bench KEY FOLDER...\n");
    return 2;
  }
  const auto key = ParseKeyText(argv[1]);
  if (!key) {
    std::fprintf(stderr, "qd_gui_bench: the key must be 16 hexadecimal digits\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  QTemporaryDir pairFolder;
  std::vector<std::string> arguments{argv[0]};
  if (!pairFolder.isValid() || !WritePair(pairFolder.path(), *key, arguments)) {
    std::fprintf(stderr, "qd_gui_bench: cannot write the key pair\n");
    return 1;
  }

  TAnsweringDialogs dialogs;
  TDialogNotice notice(dialogs);
  TFormEnvironment environment;
  environment.arguments = arguments;
  environment.dialogs = &dialogs;
  environment.notice = &notice;
  environment.versionSource = OwnVersionInfo;
  TDecrypterForm form(std::move(environment));
  form.show();

  QStringList folders;
  for (int i = 2; i < argc; ++i) folders.push_back(QFile::decodeName(argv[i]));
  form.WMDropFiles(folders);

  QElapsedTimer clock;
  QObject::connect(&form, &TDecrypterForm::RunFinished, &application, &QApplication::quit);
  clock.start();
  form.btnStart->click();
  QApplication::exec();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  std::printf("seconds=%.3f log_lines=%zu\n", seconds, form.LogLines().size());
  return 0;
}
