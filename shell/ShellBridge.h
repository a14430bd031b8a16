#pragma once
// The calls the shell makes into pieces that are built elsewhere (the business controller,
// the bar handlers, the conversion page, the factory table of the custom controls, the web
// view, crash catching). Each has a default that keeps the program running without it;
// the pieces replace them when they are linked in. A missing companion never ends the
// process.

#include <functional>
#include <string>
#include <vector>

#include "win/windows.h"

namespace SOUI {
class SApplication;
class SCtrlPart;
class ISCtrlPartHandler;
}  // namespace SOUI
class SMsgMain;
class IImgPart;

struct ShellBridge {
  // Start-up: crash catching (no-op until it exists) and the custom controls' factories.
  std::function<void()> initCrashCatching;
  std::function<void(SOUI::SApplication&)> registerControlFactories;

  // Builds and shows the main window and runs the message loop; its result is the exit
  // code. Default: RunMainWindow (shell/SMsgMain.h).
  std::function<int(SOUI::SApplication&)> createMainWindow;

  // The bar handlers and the conversion page; null results leave a part without handler.
  std::function<SOUI::ISCtrlPartHandler*(SMsgMain*, SOUI::SCtrlPart*)> makeCaptionHandler;
  std::function<SOUI::ISCtrlPartHandler*(SMsgMain*, SOUI::SCtrlPart*)> makeBottomHandler;
  std::function<IImgPart*(SMsgMain*, SOUI::SCtrlPart*)> makeConvertPage;

  // The main window's one close question (answered 1, close, by default) and the bottom bar's
  // customer-service link (the error-file dialog's service button).
  std::function<int(SMsgMain*)> confirmClose;
  std::function<void()> openCustomerService;
  std::function<bool(SMsgMain*)> isClosingForUpdate;
  // The settings dialog (owner); true when it ended with OK.
  std::function<bool(HWND)> openSettings;
};

// The process-wide bridge, with the defaults filled in.
ShellBridge& Bridge();
