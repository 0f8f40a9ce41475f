#include "tests/gui/gui_test_support.h"

#include <QFile>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QTest>
#include <algorithm>
#include <random>
#include <stdexcept>

void TScriptedDialogs::ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxIcon icon) {
  boxes.push_back({false, owner != nullptr, caption, text, icon});
}

namespace {

// The next scripted answer, or std::nullopt when none is left.
template <typename T>
std::optional<T> TakeNext(std::deque<T>& answers) {
  if (answers.empty()) return std::nullopt;
  T answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

bool TScriptedDialogs::AskYesNo(QWidget* owner, const QString& caption, const QString& text) {
  boxes.push_back({true, owner != nullptr, caption, text, TBoxIcon::Question});
  return TakeNext(yesNoAnswers).value_or(true);
}

std::optional<QString> TScriptedDialogs::PickFolder(QWidget* /*owner*/, const QString& title) {
  pickerTitles.push_back(title);
  auto answer = TakeNext(folderAnswers);
  if (answer && answer->isEmpty()) return std::nullopt;
  return answer;
}

std::optional<QString> TScriptedDialogs::AskSaveFileName(QWidget* /*owner*/, const TSaveDialogSettings& settings) {
  saveDialogs.push_back(settings);
  auto answer = TakeNext(saveAnswers);
  if (answer && answer->isEmpty()) return std::nullopt;
  return answer;
}

void TScriptedDialogs::OpenLink(QWidget* /*owner*/, const QString& link) { openedLinks.push_back(link); }

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string data(size, '\0');
  for (char& byte : data) byte = static_cast<char>(generator() & 0xFFu);
  return data;
}

std::string Xor(const std::string& data, const TDecryptionKey& key) {
  std::string out = data;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ static_cast<char>(key[i % 8]));
  return out;
}

void WriteFile(const QString& path, const std::string& content) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + path.toStdString());
  file.write(content.data(), static_cast<qint64>(content.size()));
}

std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll().toStdString();
}

bool HasControlCharacter(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

void DropPaths(QWidget& target, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
  data.setUrls(urls);
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Delivered as the window's own drop handling delivers it; sendEvent would ask the drag
  // manager for a drag that a test does not have.
  static_cast<QObject&>(target).event(&drop);
}

TFormFixture::TFormFixture() {
  const std::string plain = RandomBytes(2048, 7);
  WriteFile(Path("pair.bin"), plain);
  WriteFile(Path("pair.bin.zonk"), Xor(plain, kTestKey));
}

TFormFixture::~TFormFixture() = default;

QString TFormFixture::WriteEncrypted(const QString& name, const std::string& plain) const {
  const QString path = Path(name + QStringLiteral(".zonk"));
  WriteFile(path, Xor(plain, kTestKey));
  return path;
}

std::vector<std::string> TFormFixture::PairArguments() const {
  return {"decrypt_Quorvale", QFile::encodeName(Path("pair.bin.zonk")).toStdString(),
          QFile::encodeName(Path("pair.bin")).toStdString()};
}

TDecrypterForm& TFormFixture::Create(std::vector<std::string> arguments) {
  TFormEnvironment environment;
  environment.arguments = std::move(arguments);
  environment.dialogs = &dialogs;
  environment.notice = &notice;
  environment.driveRoots = [this] { return drives; };
  environment.versionSource = version;
  environment.clipboard = clipboard;
  environment.queuedBlockLimit = queuedBlockLimit;
  environment.jobs = jobs;
  form = std::make_unique<TDecrypterForm>(std::move(environment));
  return *form;
}

bool TFormFixture::WaitForRun(int timeoutMs) const {
  return QTest::qWaitFor([this] { return !form->IsRunning(); }, timeoutMs);
}

QStringList TFormFixture::ListEntries() const {
  QStringList entries;
  for (int row = 0; row < form->FolderList->count(); ++row) entries.push_back(form->FolderList->item(row)->text());
  return entries;
}
