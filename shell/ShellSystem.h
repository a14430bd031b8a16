#pragma once
// The shell's replaceable pieces: everything that opens a window of its own, asks the user,
// leaves the process or reaches the desktop. One interface; ShellSystem is the real one and
// the default. The business controller holds the pieces in force (CBLLMain::System()); a
// test derives from ShellSystem, overrides what it records and installs it with
// CBLLMain::SystemGuard. A new replaceable piece is one more virtual with its real default.

#include <memory>
#include <string>
#include <vector>

#include "shell/ImageListController.h"
#include "win/windows.h"

namespace SOUI {
class SApplication;
class SCtrlPart;
class SDlgTipChina;
}  // namespace SOUI
class IFolderCheckSystem;
class IImgPart;
class SDlgAnalyProgress;
class SDlgErrorFile;
class SMsgMain;
struct ImgParam;

class IShellSystem {
 public:
  virtual ~IShellSystem() = default;

  // Start-up: the custom controls' factories; the main window and its loop (the exit code).
  virtual void RegisterControlFactories(SOUI::SApplication& app) = 0;
  virtual int RunMainWindow(SOUI::SApplication& app) = 0;
  // The conversion page; null leaves the page without handler.
  virtual std::unique_ptr<IImgPart> MakeConvertPage(SMsgMain* main, SOUI::SCtrlPart* part) = 0;

  // The file and folder pickers of the list; chosen paths are appended. False when cancelled.
  virtual bool RunPicker(ImageListController& list, bool folders, std::vector<std::wstring>& chosen) = 0;
  // The picker of the output folder; false when cancelled.
  virtual bool RunOutputFolderPicker(ImageListController& list, std::wstring& chosen) = 0;
  // The analysis of a list of paths and its progress dialog.
  virtual std::unique_ptr<ImageListController::Analysis> MakeAnalysis(const std::vector<SOUI::SStringW>& paths) = 0;
  virtual void RunAnalysisDialog(SDlgAnalyProgress& dialog) = 0;
  virtual void RunErrorDialog(SDlgErrorFile& dialog, HWND owner) = 0;
  // A message dialog; its end code.
  virtual int RunMessage(SOUI::SDlgTipChina& dialog, HWND owner) = 0;
  // The dialog after a batch without failures; its end code.
  virtual int RunSuccessDialog() = 0;
  // The question before the main window closes; 1 closes.
  virtual int AskClose(HWND owner) = 0;
  // The settings dialog on the working settings; true when it ended with OK.
  virtual bool OpenSettings(HWND owner, ImgParam& settings) = 0;
  // The web dialogs of the caption's menu (about, feedback).
  virtual void RunWebDialog(int kind, HWND owner) = 0;
  // The update check; true when the updater starts and the program must close.
  virtual bool CheckForUpdate(HWND parent, const std::wstring& base, bool showLatest) = 0;

  // What the output-folder check asks of the system.
  virtual IFolderCheckSystem& FolderCheck() = 0;
  // A folder in the file manager; a file shown selected in its folder.
  // False when nothing could open it.
  virtual bool OpenFolder(HWND owner, const std::wstring& folder) = 0;
  virtual bool ShowInFolder(HWND owner, const std::wstring& file) = 0;
  // A checked web address in the desktop's browser; true when something opened.
  virtual bool OpenAddress(HWND parent, const std::wstring& address) = 0;
  // The service page of the page service, opened from the given place ("pc_menu", ...).
  virtual bool OpenServicePage(const std::wstring& from) = 0;
};

// The real pieces.
class ShellSystem : public IShellSystem {
 public:
  void RegisterControlFactories(SOUI::SApplication& app) override;
  int RunMainWindow(SOUI::SApplication& app) override;
  std::unique_ptr<IImgPart> MakeConvertPage(SMsgMain* main, SOUI::SCtrlPart* part) override;
  bool RunPicker(ImageListController& list, bool folders, std::vector<std::wstring>& chosen) override;
  bool RunOutputFolderPicker(ImageListController& list, std::wstring& chosen) override;
  std::unique_ptr<ImageListController::Analysis> MakeAnalysis(const std::vector<SOUI::SStringW>& paths) override;
  void RunAnalysisDialog(SDlgAnalyProgress& dialog) override;
  void RunErrorDialog(SDlgErrorFile& dialog, HWND owner) override;
  int RunMessage(SOUI::SDlgTipChina& dialog, HWND owner) override;
  int RunSuccessDialog() override;
  int AskClose(HWND owner) override;
  bool OpenSettings(HWND owner, ImgParam& settings) override;
  void RunWebDialog(int kind, HWND owner) override;
  bool CheckForUpdate(HWND parent, const std::wstring& base, bool showLatest) override;
  IFolderCheckSystem& FolderCheck() override;
  bool OpenFolder(HWND owner, const std::wstring& folder) override;
  bool ShowInFolder(HWND owner, const std::wstring& file) override;
  bool OpenAddress(HWND parent, const std::wstring& address) override;
  bool OpenServicePage(const std::wstring& from) override;
};

IShellSystem& RealShellSystem();
