// The process entry: the Qt application the window layer runs on, then the program's own
// entry point.

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>

#include "shell/EntryPoint.h"
#include "win/gdiplus.h"
#include "win/windows.h"

int main(int argc, char** argv) {
  // A desktop program needs a display; say so in one line instead of Qt's abort.
  const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
  if (!offscreen && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "QorvapixCvt: no display (DISPLAY and WAYLAND_DISPLAY are not set); start it on a desktop.\n");
    return 1;
  }
  // Drop-downs and tooltips are placed absolutely: run on X11 (XWayland under Wayland).
  if (!offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  WinInitGuiEnvironment();
  QApplication qapp(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("qorvapixcvt"));
  // The program speaks Chinese; so do the file choosers and message boxes Qt draws for it.
  SetThreadUILanguage(0x0804);

  ULONG_PTR gdiplusToken = 0;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
  const int code = wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  Gdiplus::GdiplusShutdown(gdiplusToken);
  return code;
}
