#pragma once
// The business controller: one process-wide object that ties the windows to the conversion
// core. Owns the image-list controller, the settings file and the working settings, the
// tally, the page manager and the image tooltip; builds the main window and runs the loop;
// carries the run state; holds the shell's replaceable pieces (System()). UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "conversion/CIConfigFile.h"
#include "conversion/CStateUtil.h"
#include "conversion/ImgParam.h"
#include "shell/ConvertTally.h"
#include "shell/ImageListController.h"

namespace SOUI {
class SApplication;
class SDlgTipChina;
class STooltip;
class SWindow;
}  // namespace SOUI
class PartManager;
class SMsgMain;
class CImgTaskResult;
class IShellSystem;

class CBLLMain : public CStateUtil {
 public:
  // Run-state bits.
  static constexpr uint32_t kCloseRequested = 1;
  static constexpr uint32_t kSingleRun = 2;
  static constexpr uint32_t kBatchRun = 4;

  // The process-wide controller on the settings file ConfigImgIniPath(), built on first use.
  static CBLLMain* Instance();
  // Puts another controller in the process-wide place (tests); the previous one, not deleted.
  static CBLLMain* SetInstance(CBLLMain* controller);
  // The shell's replaceable pieces in force (shell/ShellSystem.h): the real ones unless a
  // guard installed others.
  static IShellSystem& System();
  // Installs other pieces while it lives (tests and tools); the ones before come back after.
  class SystemGuard {
   public:
    explicit SystemGuard(IShellSystem& system);
    ~SystemGuard();
    SystemGuard(const SystemGuard&) = delete;
    SystemGuard& operator=(const SystemGuard&) = delete;

   private:
    IShellSystem* m_previous;
  };

  // A controller on the given settings file (tests and tools; the program uses Instance()).
  explicit CBLLMain(const std::wstring& settingsPath);
  ~CBLLMain();
  CBLLMain(const CBLLMain&) = delete;
  CBLLMain& operator=(const CBLLMain&) = delete;

  int CreateMainWindow(SOUI::SApplication& app);
  // Builds the main window and its pages without running the loop (CreateMainWindow does
  // both); false when the window could not be created.
  bool BuildMainWindow();

  bool IsBusy();
  bool AddFiles();
  bool AddFolder();
  bool OnFilesDropped(HDROP drop);
  bool AddDroppedPaths(const std::vector<std::wstring>& paths);
  void RunAnalysis();
  bool RequestClose();
  bool ConfirmRemoveAll();
  bool ConfirmRemoveItem(const std::wstring& path);
  bool ChooseOutputFolder();
  bool SelectPart(int32_t index);
  void ShowPageForList();
  bool RefreshPage();
  bool SaveSettings();
  // The settings dialog on the working settings; its choices are saved at once on OK.
  bool OpenSettings(HWND owner);
  bool NotifyListObservers();
  int OverallPercent() const;
  std::wstring ProgressText() const;
  void AttachTooltip(SOUI::SWindow* window);
  void CleanEngineTemp();
  ImgParam* GetParam() { return &m_param; }

  // Converting (CBLLMainConvert.cpp): the start/stop button, a row's button, a task's result,
  // the pools' idle message and the output folder.
  bool ToggleConversion();
  void ItemAction(const std::wstring& path, int32_t state);
  bool OnItemResult(const CImgTaskResult* result);
  bool OnBatchFinished();
  void OpenOutputFolder(HWND owner);
  // The folder of the last finished result while writing beside the sources.
  const std::wstring& LastOutputFolder() const { return m_lastOutputFolder; }

  ImageListController& List() { return m_list; }
  ConvertTally& Tally() { return m_tally; }
  CIConfigFile& SettingsFile() { return m_settings; }
  SMsgMain* GetMainWindow() const { return m_main; }
  void SetMainWindow(SMsgMain* main) { m_main = main; }
  PartManager* GetPages() const { return m_pages.get(); }
  HWND MainHwnd() const;
  int32_t RunTotal() const { return m_runTotal; }
  int32_t RunDone() const { return m_runDone; }
  void SetRunCounts(int32_t total, int32_t done) {
    m_runTotal = total;
    m_runDone = done;
  }

 private:
  void ShowPage(int32_t index);
  // The image tooltip comes with the main window: it needs the toolkit's application.
  void CreateImageTip();
  void PostToMain(UINT msg);

  ImageListController m_list;
  CIConfigFile m_settings;
  std::unique_ptr<PartManager> m_pages;
  SMsgMain* m_main { nullptr };
  ConvertTally m_tally;
  SOUI::STooltip* m_imageTip { nullptr };  // deletes itself with its window
  int32_t m_runTotal { 0 };
  int32_t m_runDone { 0 };
  ImgParam m_param;
  // Converting: the page's button text, the check before a start, how a batch ends.
  void SetPageConverting(bool converting);
  bool CheckBeforeStart(bool warnLowSpace);
  std::wstring m_lastOutputFolder;
};
