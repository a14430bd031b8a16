// A second process for the cross-process window tests: finds a window of the test process
// by class and title and raises it as the program's second instance does.
// Usage: win_peer CLASS TITLE [TRIES]. Prints "found iconic=<0|1> title=<title>"; exit 0 when the
// window was found and is no longer minimised afterwards.

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "win/windows.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  QCoreApplication app(argc, argv);
  const std::wstring cls = QString::fromUtf8(argv[1]).toStdWString();
  const std::wstring title = QString::fromUtf8(argv[2]).toStdWString();
  HWND hwnd = nullptr;
  const int tries = argc > 3 ? std::atoi(argv[3]) : 30;
  for (int i = 0; i < tries && !hwnd; ++i) {
    hwnd = FindWindowW(cls.c_str(), title.c_str());
    if (!hwnd) Sleep(100);
  }
  if (!hwnd) {
    std::printf("not found\n");
    return 1;
  }
  const bool iconic = IsIconic(hwnd);
  wchar_t text[260] = {0};
  GetWindowTextW(hwnd, text, 260);
  ShowWindow(hwnd, SW_SHOW);
  if (IsIconic(hwnd)) SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  SetForegroundWindow(hwnd);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  std::printf("found iconic=%d title=%s\n", iconic ? 1 : 0, QString::fromStdWString(text).toUtf8().constData());
  return IsIconic(hwnd) ? 3 : 0;
}
