#include "shell/CBLLMain.h"

#include "conversion/CleanEngineTempFiles.h"
#include "shell/DataFolders.h"
#include "shell/PartManager.h"
#include "shell/SMsgMain.h"
#include "shell/ShellMessages.h"
#include "shell/ShellSystem.h"
#include "soui/SApplication.h"
#include "uiext/SDlgTipChina.h"
#include "uiext/SMgrTooltip.h"
#include "uiext/STooltip.h"

using namespace SOUI;

namespace {
CBLLMain* g_controller = nullptr;  // never destroyed: nothing relies on its destructor
IShellSystem* g_system = nullptr;   // null: the real pieces
}  // namespace

IShellSystem& CBLLMain::System() { return g_system ? *g_system : RealShellSystem(); }

CBLLMain::SystemGuard::SystemGuard(IShellSystem& system) : m_previous(g_system) { g_system = &system; }

CBLLMain::SystemGuard::~SystemGuard() { g_system = m_previous; }

CBLLMain* CBLLMain::Instance() {
  if (!g_controller) g_controller = new CBLLMain(ConfigImgIniPath());
  return g_controller;
}

// The caller takes over the returned controller; after a null is set, the next Instance() builds a
// new one.
CBLLMain* CBLLMain::SetInstance(CBLLMain* controller) {
  CBLLMain* previous = g_controller;
  g_controller = controller;
  return previous;
}

CBLLMain::CBLLMain(const std::wstring& settingsPath) {
  m_settings.SetFile(settingsPath.c_str());
  m_settings.LoadParam();
  m_param = m_settings.GetParam();
  m_list.SetParam(&m_param);
}

void CBLLMain::CreateImageTip() {
  if (m_imageTip || !SApplication::getSingletonPtr()) return;
  m_imageTip = new STooltip(L"LAYOUT:XML_TOLLTIP_IMAGE");
  if (m_imageTip->CreateTipWindow()) {
    ::SendMessageW(m_imageTip->GetHwnd(), WM_INITDIALOG, 0, 0);
    ::ShowWindow(m_imageTip->GetHwnd(), SW_HIDE);
  } else {
    // There is no window to take the tip down with it, so it must be deleted here.
    delete m_imageTip;
    m_imageTip = nullptr;
  }
}

CBLLMain::~CBLLMain() {
  m_settings.SaveParam();
  m_pages.reset();
  if (m_imageTip && m_imageTip->GetHwnd()) ::DestroyWindow(m_imageTip->GetHwnd());
  if (g_controller == this) g_controller = nullptr;
}

HWND CBLLMain::MainHwnd() const { return m_main ? m_main->GetHwnd() : nullptr; }

void CBLLMain::PostToMain(UINT msg) {
  if (HWND main = MainHwnd()) ::PostMessageW(main, msg, 0, 0);
}

bool CBLLMain::BuildMainWindow() {
  if (!m_main) m_main = new SMsgMain;  // a toolkit window: it goes with its window
  if (!m_main->GetHwnd() && !m_main->CreateAndShow()) return false;
  CreateImageTip();
  if (!m_pages) m_pages = std::make_unique<PartManager>(m_main, &m_param);
  m_pages->SelectPart(kPageHome);
  m_list.SetListWindow(MainHwnd());
  RefreshPage();
  return true;
}

int CBLLMain::CreateMainWindow(SApplication& app) {
  if (!BuildMainWindow()) return 0;
  return app.Run(MainHwnd());
}

bool CBLLMain::IsBusy() {
  if (!HasAll(kSingleRun) && !HasAll(kBatchRun)) return false;
  SDlgTipChina dialog(L"提示", L"正在执行转换操作中！", L"请在转换完成后再执行此操作。", L"", L"确定", L"");
  System().RunMessage(dialog, MainHwnd());
  return true;
}

// True only when every chosen path was accepted: with 3 chosen and 1 refused it is false, yet
// UM_FILES_ADDED is still posted.
bool CBLLMain::AddFiles() {
  if (IsBusy()) return false;
  std::vector<std::wstring> paths;
  m_list.OpenFiles(paths);
  int accepted = 0;
  for (const std::wstring& path : paths) accepted += m_list.AddFile(path) == 0 ? 1 : 0;
  if (paths.empty()) return false;
  PostToMain(UM_FILES_ADDED);
  return accepted == static_cast<int>(paths.size());
}

bool CBLLMain::AddFolder() {
  if (IsBusy()) return false;
  std::vector<std::wstring> folders;
  if (!m_list.OpenFolders(folders)) return true;
  ScanCounts counts;
  for (const std::wstring& folder : folders) m_list.ScanFolder(folder, counts);
  if (!folders.empty()) PostToMain(UM_FILES_ADDED);
  // Skipped entries are named in the error dialog that follows; only a truly empty folder says so.
  if (counts.Files() != 0 || counts.skipped != 0) return true;
  SDlgTipChina dialog(L"提示", L"无法导入空文件夹，请检查文件夹内容", L"", L"", L"确定", L"");
  System().RunMessage(dialog, MainHwnd());
  return true;
}

bool CBLLMain::OnFilesDropped(HDROP drop) {
  if (IsBusy()) return false;
  return m_list.OnDropFiles(drop);
}

bool CBLLMain::AddDroppedPaths(const std::vector<std::wstring>& paths) {
  if (IsBusy()) return false;
  return m_list.AddDroppedPaths(paths);
}

void CBLLMain::RunAnalysis() {
  m_list.Analyse();
  ShowPageForList();
  NotifyListObservers();
}

bool CBLLMain::RequestClose() {
  if (m_list.HasWorkers(ImageListController::Pool::Either)) {
    Add(kCloseRequested);
    PostToMain(UM_SHOW_MASK);
    m_list.CancelAll();
    return false;
  }
  m_list.TaskQueue().AnalysePool().StopAll(false);
  m_list.TaskQueue().ConvertPool().StopAll(false);
  m_list.GetListAdapter()->Items().Clear();
  SaveSettings();
  if (HWND main = MainHwnd()) ::DestroyWindow(main);
  return true;
}

bool CBLLMain::ConfirmRemoveAll() {
  if (IsBusy()) return false;
  if (m_list.ItemCount() > 0) {
    SDlgTipChina dialog(L"提示", L"是否从列表中移除所有文件？", L"", L"", L"确定", L"取消");
    if (System().RunMessage(dialog, MainHwnd()) == IDOK) {
      m_list.ClearAll();
      ShowPageForList();
    }
  }
  return true;
}

bool CBLLMain::ConfirmRemoveItem(const std::wstring& path) {
  if (IsBusy()) return false;
  SDlgTipChina dialog(L"提示", L"是否从列表中移除该文件？", L"", L"", L"确定", L"取消");
  if (System().RunMessage(dialog, MainHwnd()) != IDOK) return false;
  m_list.RemoveItem(path);
  ShowPageForList();
  return true;
}

bool CBLLMain::ChooseOutputFolder() {
  const bool chosen = m_list.ChooseOutputFolder();
  if (chosen) SaveSettings();  // kept even when the process does not end by a clean close
  RefreshPage();
  return chosen;
}

// Clears the progress and the run counts, so callers check IsBusy before coming here.
void CBLLMain::ShowPage(int32_t index) {
  m_list.ResetProgress();
  m_runTotal = m_runDone = 0;
  if (m_pages) {
    m_pages->SelectPart(index);
    if (IImgPart* page = m_pages->CurrentPage()) page->BindList(m_list.GetListAdapter());
  }
  m_list.SetListWindow(MainHwnd());
  SaveSettings();
  RefreshPage();
}

void CBLLMain::ShowPageForList() {
  if (IsBusy()) return;
  ShowPage(m_list.ItemCount() > 0 ? kPageConvert : kPageHome);
}

bool CBLLMain::SelectPart(int32_t index) {
  if (IsBusy()) return false;
  ShowPage(index);
  return true;
}

bool CBLLMain::RefreshPage() {
  if (m_pages)
    if (IImgPart* page = m_pages->CurrentPage()) page->RefreshView();
  return true;
}

bool CBLLMain::SaveSettings() {
  // Edits go to m_param, so it must be handed to m_settings before the save.
  m_settings.SetParam(m_param);
  m_settings.SaveParam();
  return true;
}

bool CBLLMain::OpenSettings(HWND owner) {
  if (!System().OpenSettings(owner, m_param)) return false;
  SaveSettings();
  RefreshPage();
  return true;
}

bool CBLLMain::NotifyListObservers() {
  m_list.GetListAdapter()->NotifyChanged();
  return true;
}

int CBLLMain::OverallPercent() const { return m_list.OverallPercent(); }

// Reads 3/10 after three results in a run of ten; cancelled items count as done too.
std::wstring CBLLMain::ProgressText() const {
  return std::to_wstring(m_runDone) + L"/" + std::to_wstring(m_runTotal);
}

void CBLLMain::AttachTooltip(SWindow* window) {
  // Does nothing until BuildMainWindow has made the tip, or when its creation failed.
  if (!window || !m_main || !m_imageTip) return;
  if (auto* manager = dynamic_cast<SMgrTooltip*>(m_main->GetToolTip())) manager->SetChildrenTip(window, m_imageTip);
}

void CBLLMain::CleanEngineTemp() { CleanEngineTempFiles(ModuleImageFolder() + L"/"); }
