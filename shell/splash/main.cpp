// QorvapixCvtSplash SOCKET-PATH: the start-up animation. Shows the program's icon, the state
// text and the progress the program sends through its pipe; ends on "exit:" or when the
// pipe closes. It never outlives the program by more than its bounded wait: the program
// ends it after that.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "shell/splash/SplashWindow.h"

namespace {

int ConnectTo(const char* path) {
  sockaddr_un address{};
  if (std::strlen(path) >= sizeof(address.sun_path)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: QorvapixCvtSplash SOCKET-PATH\n");
    return 2;
  }
  const int socket = ConnectTo(argv[1]);
  if (socket < 0) return 1;  // nobody to show progress for
  QApplication app(argc, argv);
  SplashWindow window(socket, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("QorvapixCvtSplash.png")));
  window.show();
  return app.exec();
}
