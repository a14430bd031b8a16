// The conversion half of the business controller: starting and stopping a batch, a row's
// own conversion, the results, and the end of a batch.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "conversion/CImgTaskResult.h"
#include "conversion/EngineSetup.h"
#include "foundation/Charset.h"
#include "foundation/app/AppUtil.h"
#include "foundation/FolderTree.h"
#include "services/UsageEvent.h"
#include "shell/CBLLMain.h"
#include "shell/ErrorRow.h"
#include "shell/OpenUrl.h"
#include "shell/OutputFolderCheck.h"
#include "shell/PartManager.h"
#include "shell/ShellMessages.h"
#include "shell/ShellSystem.h"
#include "uiext/MgrModalDlg.h"

using namespace SOUI;

namespace {

// The folder of a path without its last "/" (the whole path when it has none).
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  if (slash == std::wstring::npos) return path;
  return slash == 0 ? L"/" : path.substr(0, slash);
}

// The source no longer exists at its path (a link counts as there while it resolves).
bool SourceIsGone(const std::wstring& path) {
  struct stat info {};
  return ::stat(WideToUtf8Str(path).c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

void CBLLMain::SetPageConverting(bool converting) {
  if (m_pages)
    if (IImgPart* page = m_pages->Page(kPageConvert)) page->SetConverting(converting);
}

bool CBLLMain::CheckBeforeStart(bool warnLowSpace) {
  IFolderCheckSystem& system = System().FolderCheck();
  bool ok = true;
  if (m_param.WritesToFolder()) {
    ok = CheckOutputFolder(m_param.outputDir, warnLowSpace, m_param.productSubfolder, system);
  } else {
    // Beside each source: the folders the queued items will really be written to.
    std::vector<SStringW> folders;
    std::set<std::wstring> seen;
    const auto& items = m_list.GetListAdapter()->Items();
    for (uint64_t i = 0; i < items.GetSize(); ++i) {
      const std::wstring folder = FolderOf(items.At(i)->path.c_str());
      if (seen.insert(folder).second) folders.emplace_back(folder.c_str());
    }
    SourceRedirect redirect;
    ok = CheckSourceFolders(folders, warnLowSpace, m_param.productSubfolder, &redirect, system);
    if (ok && !redirect.sources.empty()) {
      // Only this batch, and only the files of the folders that cannot be written, go to the
      // accepted folder; the setting stays "beside the source".
      ImgParam redirected = m_param;
      redirected.outputMode = kOutputToFolder;
      redirected.outputDir = redirect.folder;
      std::vector<std::wstring> sources;
      for (const SStringW& source : redirect.sources) sources.push_back(source.ToStdString());
      m_list.SetRedirect(std::move(sources), redirected);
    }
  }
  RefreshPage();
  return ok;
}

bool CBLLMain::ToggleConversion() {
  CIAdapterList* tasks = m_list.GetListAdapter();
  if (tasks->GetCount() == 0) return true;
  if (HasAll(kBatchRun)) {
    PostToMain(UM_SHOW_MASK);
    tasks->SetCancelling(true);
    m_list.TaskQueue().AnalysePool().StopAll(false);
    m_list.TaskQueue().ConvertPool().StopAll(false);
    return true;
  }
  m_list.ClearRedirect();
  if (!CheckBeforeStart(true)) return true;
  if (!HasAll(kSingleRun)) {
    m_list.ResetProgress();
    m_runTotal = m_runDone = 0;
  }
  Add(kBatchRun);
  m_tally.Reset();
  m_list.SetThreadCount(m_param.EffectiveThreadCount());
  m_runTotal = std::min(m_runTotal + m_list.QueueItems(-1), tasks->GetCount());
  if (m_list.TaskQueue().IsConvertBusy()) {
    SetPageConverting(true);
  } else if (!HasAll(kSingleRun)) {
    // Nothing was queued and nothing runs: the batch ends here, with no busy state left.
    Remove(kBatchRun);
    SetPageConverting(false);
  }
  NotifyListObservers();
  return true;
}

void CBLLMain::ItemAction(const std::wstring& path, int32_t state) {
  CIAdapterList* tasks = m_list.GetListAdapter();
  std::shared_ptr<CIImage> item = tasks->Find(SStringW(path));
  if (!item) return;
  if (state == CIImage::kQueued) {
    m_list.CancelItem(path);
    return;
  }
  if (!HasAll(kBatchRun) && !HasAll(kSingleRun)) m_list.ClearRedirect();
  if (!CheckBeforeStart(true)) return;
  if (!HasAll(kSingleRun)) {
    m_list.ResetProgress();
    m_runTotal = m_runDone = 0;
  }
  m_list.SetThreadCount(m_param.EffectiveThreadCount());
  if (m_list.QueueItem(path)) {
    m_runTotal += 1;
    Add(kSingleRun);
  }
}

bool CBLLMain::OnItemResult(const CImgTaskResult* result) {
  if (!result) return false;
  CIAdapterList* tasks = m_list.GetListAdapter();
  const SStringW path(result->path.c_str());
  if (result->cancelled) {
    // A stopped file is not done: neither the count nor the overall progress takes it.
    if (std::shared_ptr<CIImage> item = tasks->Find(path))
      if (item->progress && item->progress->load() >= 0) item->progress->store(0);
    tasks->SetState(path, CIImage::kIdle);
    return true;
  }
  if (m_runDone < tasks->GetCount()) m_runDone += 1;
  m_tally.CountExtension(result->path);
  if (result->status == kImgConverted) {
    m_tally.AddSuccess();
    tasks->SetState(path, CIImage::kConverted);
    SendConversionEvent(*result, m_param);
  } else {
    m_tally.AddFailure(result->path);
    tasks->SetState(path, CIImage::kFailed);
    if (SourceIsGone(result->path)) {
      // Deleted or moved since it was listed: say that, not the engine's failure to read it.
      const SStringW gone = m_list.GetErrorList()->CodeText(kErrSourceGone);
      tasks->SetErrorText(path, gone);
      m_list.GetErrorList()->AddError(kErrSourceGone, path, gone);
    } else {
      tasks->SetErrorText(path, SStringW(result->errorText.c_str()));
      // The row names the file; the engine's reason goes on the row's fail icon.
      m_list.GetErrorList()->AddError(kErrConvertFailed, path, SStringW(result->errorText.c_str()));
    }
  }
  // The folder the result went to is what "open the output folder" shows while writing beside
  // the sources; the chosen folder of the settings stays as the user set it.
  if (!m_param.WritesToFolder()) {
    m_lastOutputFolder = FolderOf(result->outputPath.empty() ? result->path : result->outputPath);
  }
  return true;
}

bool CBLLMain::OnBatchFinished() {
  if (HasAll(kCloseRequested)) {
    Remove(kCloseRequested);
    SaveSettings();
    PostToMain(UM_HIDE_MASK);
    PostToMain(WM_CLOSE);
    return true;
  }
  if (m_list.HasWorkers(ImageListController::Pool::Either)) return true;
  // Several workers post the idle message: only the first after the last result ends the run.
  if (!HasAll(kBatchRun) && !HasAll(kSingleRun)) return true;
  if (HasAll(kBatchRun)) {
    PostToMain(UM_HIDE_MASK);
    m_list.GetListAdapter()->SetCancelling(false);
  }
  Remove(kBatchRun);
  Remove(kSingleRun);
  SetPageConverting(false);
  // The rows and the overall progress show their last values before the end dialog opens.
  if (HWND main = MainHwnd()) ::SendMessageW(main, UM_REFRESH_TASKS, 0, 0);
  NotifyListObservers();
  if (m_tally.FailureCount() > 0) {
    CAdtrError* errors = m_list.GetErrorList();
    errors->SetMode(CAdtrError::kModeExport);
    errors->SetSuccessCount(m_tally.SuccessCount());
    m_list.ShowErrorFiles();
  } else if (m_tally.SuccessCount() > 0) {
    if (System().RunSuccessDialog() == IDOK) OpenOutputFolder(MainHwnd());
  }
  m_tally.Reset();
  m_list.ClearRedirect();
  EndEngineBatch();
  CleanEngineTemp();
  return true;
}

void CBLLMain::OpenOutputFolder(HWND owner) {
  std::wstring folder;
  if (m_param.WritesToFolder()) {
    IFolderCheckSystem& system = System().FolderCheck();
    CheckOutputFolder(m_param.outputDir, false, m_param.productSubfolder, system);
    RefreshPage();
    folder = m_param.GetOutputDir(false).c_str();
    CreateFolderTreeSz(folder);
  } else {
    folder = m_lastOutputFolder;
    if (folder.empty() && m_list.GetListAdapter()->GetCount() > 0)
      folder = FolderOf(m_list.GetListAdapter()->GetAt(0)->path.c_str());
    if (folder.empty()) return;
  }
  if (!System().OpenFolder(owner, folder)) TellCannotOpen(owner, OpenTarget::Folder, folder);
}
