// qpx-shot [--mask | --menu | --settings] OUT.png
//
// Starts the program in-process as its entry point does, waits until the main window shows
// the home page, optionally raises the busy mask over it, grabs the window (with its child
// hosts) into OUT.png and closes it. --menu and --settings open the caption menu or the
// settings dialog and grab the whole screen, where those windows of their own show. For screenshots of the real window, under Xvfb or on a
// desktop; the scale follows the screen's DPI (QT_FONT_DPI=144 gives 150 %).

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/EntryPoint.h"
#include "shell/PartManager.h"
#include "shell/SMsgMain.h"
#include "soui/SApplication.h"
#include "shell/ShellBridge.h"
#include "shell/ShellMessages.h"
#include "win/windows.h"

namespace {

// Opens the menu or the settings dialog (both run loops of their own), grabs the screen while
// it shows and ends the process.
int RunForScreenGrab(SOUI::SApplication& app, const std::string& out, bool menu) {
  auto* main = new SMsgMain;
  if (!main->CreateAndShow()) return 1;
  static PartManager pages(main, nullptr);
  pages.SelectPart(0);
  QTimer::singleShot(1500, [main, out, menu] {
    QTimer::singleShot(900, [out] {
      QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
      const bool saved = shot.save(QString::fromLocal8Bit(out.c_str()), "PNG");
      std::printf("%s: %dx%d\n", out.c_str(), shot.width(), shot.height());
      std::fflush(stdout);
      std::_Exit(saved ? 0 : 1);
    });
    if (menu) {
      if (SOUI::SWindow* button = main->FindChildByName(L"btn_menu")) button->FireCommand();
    } else {
      SendMessageW(main->GetHwnd(), WM_COMMAND, MAKEWPARAM(IDC_OPEN_SETTINGS, 0), 0);
    }
  });
  return app.Run(main->GetHwnd());
}

}  // namespace

int main(int argc, char** argv) {
  bool mask = false, menu = false, settings = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--mask")) mask = true;
    else if (!std::strcmp(argv[i], "--menu")) menu = true;
    else if (!std::strcmp(argv[i], "--settings")) settings = true;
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
    if (menu || settings) return RunForScreenGrab(app, out, menu);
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
