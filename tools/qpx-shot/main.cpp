// qpx-shot [--mask] OUT.png
//
// Starts the program in-process as its entry point does, waits until the main window shows
// the home page, optionally raises the busy mask over it, grabs the window (with its child
// hosts) into OUT.png and closes it. For screenshots of the real window, under Xvfb or on a
// desktop; the scale follows the screen's DPI (QT_FONT_DPI=144 gives 150 %).

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/EntryPoint.h"
#include "shell/SMsgMain.h"
#include "shell/ShellBridge.h"
#include "shell/ShellMessages.h"
#include "win/windows.h"

int main(int argc, char** argv) {
  bool mask = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--mask")) mask = true;
    else out = argv[i];
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: qpx-shot [--mask] OUT.png\n");
    return 2;
  }
  WinInitGuiEnvironment();
  QApplication qapp(argc, argv);
  int result = 1;
  Bridge().createMainWindow = [&](SOUI::SApplication& app) {
    QTimer::singleShot(1200, [&] {
      HWND main = FindWindowW(kMainWindowClass, kProductDisplayName);
      if (!main) {
        std::fprintf(stderr, "qpx-shot: no main window\n");
        QApplication::exit(1);
        return;
      }
      if (mask) SendMessageW(main, UM_SHOW_MASK, 0, 0);
      QTimer::singleShot(800, [&, main] {
        QWidget* widget = WinGetWidget(main);
        if (widget && widget->grab().save(QString::fromLocal8Bit(out.c_str()), "PNG")) result = 0;
        if (widget) std::printf("%s: %dx%d\n", out.c_str(), widget->width(), widget->height());
        PostMessageW(main, WM_CLOSE, 0, 0);
      });
    });
    return RunMainWindow(app);
  };
  const int code = wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  return result != 0 ? result : code;
}
