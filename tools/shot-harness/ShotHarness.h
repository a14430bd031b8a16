#pragma once
// What the program's screenshot tools share: running the program in-process until its main
// window shows, and grabbing a window (with its child hosts) into a PNG.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "shell/SMsgMain.h"
#include "shell/CBLLMain.h"
#include "shell/ShellSystem.h"
#include "win/windows.h"

inline bool Grab(HWND window, const std::string& out) {
  QWidget* widget = WinGetWidget(window);
  if (!widget || !widget->grab().save(QString::fromLocal8Bit(out.c_str()), "PNG")) return false;
  std::printf("%s: %dx%d\n", out.c_str(), widget->width(), widget->height());
  return true;
}

// The program's real pieces, except the main window's run (the tool's work starts once the
// window shows) and, when the tool sets them, the pickers and the error-file dialog.
class ShotSystem : public ShellSystem {
 public:
  int RunMainWindow(SOUI::SApplication& app) override {
    QTimer::singleShot(1200, [this] {
      HWND main = FindWindowW(kMainWindowClass, kProductDisplayName);
      if (!main) {
        std::fprintf(stderr, "%s: no main window\n", tool);
        QApplication::exit(1);
        return;
      }
      whenShown(main);
    });
    return ShellSystem::RunMainWindow(app);
  }
  // The tool closes the window when it has its picture: no question.
  int AskClose(HWND) override { return 1; }
  bool RunPicker(ImageListController& list, bool folders, std::vector<std::wstring>& chosen) override {
    return picker ? picker(folders, chosen) : ShellSystem::RunPicker(list, folders, chosen);
  }
  void RunErrorDialog(SDlgErrorFile& dialog, HWND owner) override {
    if (errorDialog) errorDialog(dialog, owner);
    else ShellSystem::RunErrorDialog(dialog, owner);
  }

  const char* tool = "";
  std::function<void(HWND)> whenShown;
  std::function<void(SDlgErrorFile&, HWND)> errorDialog;
  std::function<bool(bool folders, std::vector<std::wstring>& chosen)> picker;
};

// The tool's pieces, installed for the whole run.
inline ShotSystem& Shots() {
  static ShotSystem system;
  static CBLLMain::SystemGuard guard(system);
  return system;
}

// Once the program's main window has shown, calls then with it; without one the tool ends
// with 1.
inline void RunWhenMainWindowShows(const char* tool, std::function<void(HWND)> then) {
  Shots().tool = tool;
  Shots().whenShown = std::move(then);
}
