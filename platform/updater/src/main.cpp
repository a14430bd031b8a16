// TkUp: the program's updater. Started by the update check with five pairs; updates the
// program folder from a signed package or tells the user where to download.
#include "UpdaterCore.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <spawn.h>

#include <curl/curl.h>

extern char** environ;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  tkup::UpdaterArgs args;
  std::string error;
  if (!tkup::ParseArgs(argc, argv, args, error)) {
    QMessageBox::warning(nullptr, QStringLiteral("更新"), QString::fromStdString("无法更新：" + error));
    return 2;
  }
  const std::string folder = args.appFile.substr(0, args.appFile.rfind('/') + 1);
  const tkup::UpdaterSettings settings = tkup::LoadSettings(folder);
  const tkup::Result result = tkup::RunUpdate(args, settings);
  const QString text = QString::fromStdString(tkup::OutcomeText(result, settings, args));
  if (result.outcome == tkup::Outcome::Updated) {
    QMessageBox::information(nullptr, QStringLiteral("更新"), text);
    // Start the updated program again (argument vector, no shell).
    char* programArgv[] = {args.appFile.data(), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, args.appFile.c_str(), nullptr, nullptr, programArgv, environ);
    return 0;
  }
  QMessageBox box(QMessageBox::Information, QStringLiteral("更新"), text, QMessageBox::Ok);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
  return 1;
}
