/*
 * Fills a process-wide table of replaceable calls with defaults. They are built once, on the first
 * Bridge() call; the reference it returns lets other code overwrite single members, which affects
 * the calls made after that.
 */
#include "shell/ShellBridge.h"

#include "shell/CImgConvertMsg.h"
#include "shell/SMsgMain.h"
#include "soui/SApplication.h"
#include "soui/SGifPlayer.h"
#include "uiext/ControlFactories.h"

namespace {

// Every member gets a function, because calling an empty std::function throws. A new member needs
// a default here too.
ShellBridge MakeDefaults() {
  ShellBridge b;
  b.initCrashCatching = [] {};
  b.registerControlFactories = [](SOUI::SApplication& app) {
    SOUI::RegisterControlFactories(&app);
    RegisterShellFactories(app);  // adds only what the table did not
  };
  b.createMainWindow = [](SOUI::SApplication& app) { return RunMainWindow(app); };
  b.makeCaptionHandler = [](SMsgMain*, SOUI::SCtrlPart*) -> SOUI::ISCtrlPartHandler* { return nullptr; };
  b.makeBottomHandler = [](SMsgMain*, SOUI::SCtrlPart*) -> SOUI::ISCtrlPartHandler* { return nullptr; };
  b.makeConvertPage = [](SMsgMain* main, SOUI::SCtrlPart* part) -> IImgPart* { return new CImgConvertMsg(main, part); };
  b.openCustomerService = [] {};
  b.confirmClose = [](SMsgMain*) { return 1; };
  b.isClosingForUpdate = [](SMsgMain*) { return false; };
  b.openSettings = [](HWND) { return false; };
  return b;
}

}  // namespace

ShellBridge& Bridge() {
  static ShellBridge bridge = MakeDefaults();
  return bridge;
}
