/*
 * Backs the shell's interface with the real dialogs, pickers, pages and desktop calls. Most
 * methods build or receive a dialog, run it modally and turn its end code into the interface's
 * result; the rest forward to free functions, to the list controller or to ShellExecuteW.
 * ShellSystem keeps no state of its own, so what a call needs comes in as arguments or from the
 * process-wide singletons. RealShellSystem hands out the one shared instance.
 */
#include "shell/ShellSystem.h"

#include "conversion/CIBLLAnalyBridge.h"
#include "conversion/ImgParam.h"
#include "foundation/app/AppUtil.h"
#include "services/CheckForUpdate.h"
#include "services/SDlgWke.h"
#include "services/ServicesControls.h"
#include "services/ServicesModule.h"
#include "shell/CImgConvertMsg.h"
#include "shell/OutputFolderCheck.h"
#include "shell/SDlgAnalyProgress.h"
#include "shell/SDlgCmnSet.h"
#include "shell/SDlgErrorFile.h"
#include "shell/SDlgSuccess.h"
#include "shell/SMsgMain.h"
#include "soui/SApplication.h"
#include "uiext/ControlFactories.h"
#include "uiext/MgrModalDlg.h"
#include "uiext/SDlgTipChina.h"
#include "uiext/Translated.h"

using namespace SOUI;

namespace {

// Owns the bridge for one analysis, so the reference from Interface() is valid only while this
// object lives. Collect replaces whatever both vectors held before.
class BridgeAnalysis : public ImageListController::Analysis {
 public:
  explicit BridgeAnalysis(const std::vector<SStringW>& paths) : m_bridge(paths) {}
  IAnalyInterface& Interface() override { return m_bridge; }
  void Collect(std::vector<std::shared_ptr<CIImage>>& items,
               std::vector<std::pair<int32_t, SStringW>>& errors) override {
    items = m_bridge.GetItems();
    errors = m_bridge.GetErrors();
  }

 private:
  CIBLLAnalyBridge m_bridge;
};

}  // namespace

void ShellSystem::RegisterControlFactories(SApplication& app) {
  // The SOUI:: prefix is needed: unqualified, the name would find this member instead of the free
  // function.
  SOUI::RegisterControlFactories(&app);
  RegisterServicesControls(&app);
  RegisterShellFactories(app);  // adds only what the tables did not
}

// Without the leading :: this would call itself without end; CheckForUpdate below needs it for the
// same reason.
int ShellSystem::RunMainWindow(SApplication& app) { return ::RunMainWindow(app); }

std::unique_ptr<IImgPart> ShellSystem::MakeConvertPage(SMsgMain* main, SCtrlPart* part) {
  return std::make_unique<CImgConvertMsg>(main, part);
}

bool ShellSystem::RunPicker(ImageListController& list, bool folders, std::vector<std::wstring>& chosen) {
  return list.ShowPicker(folders, chosen);
}

bool ShellSystem::RunOutputFolderPicker(ImageListController& list, std::wstring& chosen) {
  return list.ShowOutputFolderPicker(chosen);
}

std::unique_ptr<ImageListController::Analysis> ShellSystem::MakeAnalysis(const std::vector<SStringW>& paths) {
  return std::make_unique<BridgeAnalysis>(paths);
}

void ShellSystem::RunAnalysisDialog(SDlgAnalyProgress& dialog) { dialog.DoModal(CMgrModalDlg::Instance().GetTopOwner()); }

void ShellSystem::RunErrorDialog(SDlgErrorFile& dialog, HWND owner) { dialog.DoModal(owner); }

int ShellSystem::RunMessage(SDlgTipChina& dialog, HWND owner) { return static_cast<int>(dialog.DoModal(owner)); }

int ShellSystem::RunSuccessDialog() {
  // The temporary dialog lives until the end of the full expression, which covers the whole modal
  // run.
  return static_cast<int>(SDlgSuccess().DoModal(CMgrModalDlg::Instance().GetTopOwner()));
}

int ShellSystem::AskClose(HWND owner) {
  SDlgTipChina dialog(Translated(L"提示"), Translated(L"确定"), Translated(L"取消"));
  dialog.AddText(Translated(L"是否关闭客户端?"));
  return static_cast<int>(dialog.DoModal(owner));
}

// The dialog works through a pointer to the caller's settings, which must outlive the call. Any
// end code other than IDOK counts as not accepted.
bool ShellSystem::OpenSettings(HWND owner, ImgParam& settings) {
  SDlgCmnSet dialog(&settings);
  return dialog.DoModal(owner) == IDOK;
}

void ShellSystem::RunWebDialog(int kind, HWND owner) {
  SDlgWke dialog;
  dialog.SetKind(kind);
  dialog.DoModal(owner);
}

bool ShellSystem::CheckForUpdate(HWND parent, const std::wstring& base, bool showLatest) {
  return ::CheckForUpdate(parent, base, showLatest);
}

IFolderCheckSystem& ShellSystem::FolderCheck() { return RealFolderCheckSystem(); }

bool ShellSystem::OpenFolder(HWND owner, const std::wstring& folder) {
  // A missing folder, or a path that names a file, is answered false before anything is launched.
  if (::PathIsDirectoryW(folder.c_str()) == FALSE) return false;
  const HINSTANCE result = ShellExecuteW(owner, L"open", L"explorer.exe", folder.c_str(), nullptr, SW_SHOWNORMAL);
  // ShellExecuteW's result is no real handle: a value above 32 means success, and 2 (file not
  // found) gives false.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool ShellSystem::ShowInFolder(HWND owner, const std::wstring& file) { return SelectInExplorer(owner, SStringW(file)); }

bool ShellSystem::OpenAddress(HWND parent, const std::wstring& address) {
  HINSTANCE result = ::ShellExecuteW(parent, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool ShellSystem::OpenServicePage(const std::wstring& from) {
  ServicesModule& services = ServicesModule::Instance();
  IPageService* pages = services.Pages();
  // Without a page service the && stops at the null pointer and the result is false.
  return pages && pages->OpenServicePage(kProductDisplayName, from.c_str(), 0, services.Settings().webServiceUrl.c_str());
}

IShellSystem& RealShellSystem() {
  // Built on the first call and kept until the process exits, so callers may hold the reference.
  static ShellSystem system;
  return system;
}
