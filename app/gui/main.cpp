// decrypt_Quorvale: the windowed program. Sets up the application, creates the one main window
// (whose creation runs the start-up sequence and may end the process: no key 1, terms declined
// 0) and runs the event loop until the window is closed, then ends with exit code 0. The
// command line is read by the window's start-up, never here.
#include <QIcon>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/program.h"
#include "ui/about_texts.h"
#include "ui/application_title.h"
#include "ui/decrypter_application.h"
#include "ui/decrypter_form.h"
#include "ui/dialog_notice.h"
#include "ui/drive_list.h"
#include "ui/qt_dialogs.h"

int main(int argc, char** argv) {
  TDecrypterApplication application(argc, argv);
  // Walks over whole disks hold one open folder per level.
  platform::RaiseOpenFileLimit();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
  SetApplicationTitle(window_texts::kCaptionTemplate);

  TQtDialogs dialogs;
  application.SetDialogs(&dialogs);
  TDialogNotice notice(dialogs);
  TFormEnvironment environment;
  environment.arguments = platform::ProgramArguments(argc, argv);
  environment.arguments.insert(environment.arguments.begin(), argc > 0 ? argv[0] : "");
  environment.dialogs = &dialogs;
  environment.notice = &notice;
  environment.driveRoots = ListDriveRoots;
  environment.versionSource = OwnVersionInfo;

  TDecrypterForm form(std::move(environment));
  form.show();
  QApplication::exec();
  return 0;
}
