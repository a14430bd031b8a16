#include "shell/ShellBridge.h"

#include "shell/SMsgMain.h"
#include "soui/SApplication.h"
#include "soui/SGifPlayer.h"
#ifdef QPX_HAVE_CONTROL_FACTORIES
#include "uiext/ControlFactories.h"
#endif

namespace {

ShellBridge MakeDefaults() {
  ShellBridge b;
  b.registerControlFactories = [](SOUI::SApplication& app) {
#ifdef QPX_HAVE_CONTROL_FACTORIES
    SOUI::RegisterControlFactories(&app);
#endif
    RegisterShellFactories(app);  // adds only what the table did not
  };
  b.bindWebView = [] { return false; };
  b.shutdownWebView = [] {};
  b.createMainWindow = [](SOUI::SApplication& app) { return RunMainWindow(app); };
  b.makeCaptionHandler = [](SMsgMain*, SOUI::SCtrlPart*) -> SOUI::ISCtrlPartHandler* { return nullptr; };
  b.makeBottomHandler = [](SMsgMain*, SOUI::SCtrlPart*) -> SOUI::ISCtrlPartHandler* { return nullptr; };
  b.makeConvertPage = [](SMsgMain*, SOUI::SCtrlPart*) -> IImgPart* { return nullptr; };
  b.isBusy = [] { return false; };
  b.addFiles = [] {};
  b.addFolder = [] {};
  b.addDroppedPaths = [](const std::vector<std::wstring>& paths) { return !paths.empty(); };
  b.analyseAddedFiles = [] {};
  b.confirmRemoveAll = [] {};
  b.requestClose = [](SMsgMain* main) {
    if (main && main->GetHwnd()) ::DestroyWindow(main->GetHwnd());
  };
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
