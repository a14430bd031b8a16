#pragma once
// What the program's screenshot tools share: running the program in-process until its main
// window shows, and grabbing a window (with its child hosts) into a PNG.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <string>

#include "shell/SMsgMain.h"
#include "shell/ShellBridge.h"
#include "win/windows.h"

inline bool Grab(HWND window, const std::string& out) {
  QWidget* widget = WinGetWidget(window);
  if (!widget || !widget->grab().save(QString::fromLocal8Bit(out.c_str()), "PNG")) return false;
  std::printf("%s: %dx%d\n", out.c_str(), widget->width(), widget->height());
  return true;
}

// Once the program's main window has shown, calls then with it; without one the tool ends
// with 1.
inline void RunWhenMainWindowShows(const char* tool, std::function<void(HWND)> then) {
  Bridge().createMainWindow = [tool, then](SOUI::SApplication& app) {
    QTimer::singleShot(1200, [tool, then] {
      HWND main = FindWindowW(kMainWindowClass, kProductDisplayName);
      if (!main) {
        std::fprintf(stderr, "%s: no main window\n", tool);
        QApplication::exit(1);
        return;
      }
      then(main);
    });
    return RunMainWindow(app);
  };
}
