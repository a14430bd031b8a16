#include "shell/ShellBridge.h"

#include "conversion/ImgParam.h"
#include "shell/CBLLMain.h"
#include "shell/CImgConvertMsg.h"
#include "shell/SDlgCmnSet.h"
#include "shell/SMsgMain.h"
#include "shell/SPartBottom.h"
#include "shell/SPartCaption.h"
#include "soui/SApplication.h"
#include "soui/SGifPlayer.h"
#include "uiext/ControlFactories.h"

namespace {

ShellBridge MakeDefaults() {
  ShellBridge b;
  b.registerControlFactories = [](SOUI::SApplication& app) {
    SOUI::RegisterControlFactories(&app);
    RegisterShellFactories(app);  // adds only what the table did not
  };
  b.createMainWindow = [](SOUI::SApplication& app) { return RunMainWindow(app); };
  b.makeConvertPage = [](SMsgMain* main, SOUI::SCtrlPart* part) -> IImgPart* { return new CImgConvertMsg(main, part); };
  b.openCustomerService = [] {
    SMsgMain* main = CBLLMain::Instance() ? CBLLMain::Instance()->GetMainWindow() : nullptr;
    if (auto* bottom = main ? dynamic_cast<SPartBottom*>(main->GetBottomHandler()) : nullptr) bottom->OnCustomerClick();
  };
  b.confirmClose = [](SMsgMain* main) {
    auto* caption = main ? dynamic_cast<SPartCaption*>(main->GetCaptionHandler()) : nullptr;
    return caption ? caption->ConfirmClose() : 1;
  };
  b.isClosingForUpdate = [](SMsgMain* main) {
    auto* caption = main ? dynamic_cast<SPartCaption*>(main->GetCaptionHandler()) : nullptr;
    return caption && caption->IsClosingForUpdate();
  };
  b.workingSettings = []() -> ImgParam* { return CBLLMain::Instance() ? CBLLMain::Instance()->GetParam() : nullptr; };
  b.openSettings = [](HWND owner) {
    static ImgParam own;
    ImgParam* settings = Bridge().workingSettings();
    SDlgCmnSet dialog(settings ? settings : &own);
    return dialog.DoModal(owner) == IDOK;
  };
  return b;
}

}  // namespace

ShellBridge& Bridge() {
  static ShellBridge bridge = MakeDefaults();
  return bridge;
}
