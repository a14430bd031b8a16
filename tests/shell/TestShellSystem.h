/*
 * Replaces the shell's contact with dialogs, pickers, the browser and the network by functions
 * that a test supplies. While the guard member lives, shell code that asks for the current system
 * reaches these overrides. Most of them look at their function when called: if it is set it
 * decides, and if it is empty the call goes on to ShellSystem, so a piece left unset behaves as in
 * the program. RunMessage is the exception, as it has no way back to the real dialog.
 */
#pragma once
// The shell's pieces for a test: message dialogs answered from a queue and counted; each other
// piece the test sets is used in place of the real one. Installed while it lives.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/CBLLMain.h"
#include "shell/IImgPart.h"
#include "shell/OutputFolderCheck.h"
#include "shell/ShellSystem.h"
#include "uiext/SDlgTipChina.h"

namespace shelltest {

class TestShellSystem : public ShellSystem {
 public:
  // Has to be spelled out, because declaring the copy constructor below removes the implicit one.
  // Copying is barred since the guard is bound to this one object.
  TestShellSystem() = default;
  TestShellSystem(const TestShellSystem&) = delete;
  TestShellSystem& operator=(const TestShellSystem&) = delete;

  // Records the dialog before answering. With answers holding 2 alone, the first dialog returns 2
  // and the next one 1.
  int RunMessage(SOUI::SDlgTipChina& dialog, HWND) override {
    ++messages;
    shown.push_back({dialog.Lines(), dialog.IsEditableText()});
    if (answers.empty()) return 1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::unique_ptr<IImgPart> MakeConvertPage(SMsgMain* main, SOUI::SCtrlPart* part) override {
    return convertPage ? convertPage(main, part) : ShellSystem::MakeConvertPage(main, part);
  }
  // The function gets no list; it fills chosen itself, and its result is passed back as the
  // picker's.
  bool RunPicker(ImageListController& list, bool folders, std::vector<std::wstring>& chosen) override {
    return picker ? picker(folders, chosen) : ShellSystem::RunPicker(list, folders, chosen);
  }
  bool RunOutputFolderPicker(ImageListController& list, std::wstring& chosen) override {
    return folderPicker ? folderPicker(chosen) : ShellSystem::RunOutputFolderPicker(list, chosen);
  }
  std::unique_ptr<ImageListController::Analysis> MakeAnalysis(const std::vector<SOUI::SStringW>& paths) override {
    return analysis ? analysis(paths) : ShellSystem::MakeAnalysis(paths);
  }
  void RunAnalysisDialog(SDlgAnalyProgress& dialog) override {
    if (analysisDialog) analysisDialog(dialog);
    else ShellSystem::RunAnalysisDialog(dialog);
  }
  void RunErrorDialog(SDlgErrorFile& dialog, HWND owner) override {
    if (errorDialog) errorDialog(dialog);
    else ShellSystem::RunErrorDialog(dialog, owner);
  }
  int RunSuccessDialog() override { return successDialog ? successDialog() : ShellSystem::RunSuccessDialog(); }
  int AskClose(HWND owner) override { return askClose ? askClose() : ShellSystem::AskClose(owner); }
  bool OpenSettings(HWND owner, ImgParam& settings) override {
    return openSettings ? openSettings(settings) : ShellSystem::OpenSettings(owner, settings);
  }
  void RunWebDialog(int kind, HWND owner) override {
    if (webDialog) webDialog(kind);
    else ShellSystem::RunWebDialog(kind, owner);
  }
  // Only showLatest is handed on, so a test cannot see the parent window or the base address
  // through this function.
  bool CheckForUpdate(HWND parent, const std::wstring& base, bool showLatest) override {
    return updateCheck ? updateCheck(showLatest) : ShellSystem::CheckForUpdate(parent, base, showLatest);
  }
  IFolderCheckSystem& FolderCheck() override { return folderCheck ? *folderCheck : ShellSystem::FolderCheck(); }
  // The function only records the folder. The result comes from folderOpens, so a test can make
  // opening fail without replacing its recorder.
  bool OpenFolder(HWND owner, const std::wstring& folder) override {
    if (!openFolder) return ShellSystem::OpenFolder(owner, folder);
    openFolder(folder);
    return folderOpens;
  }
  bool ShowInFolder(HWND owner, const std::wstring& file) override {
    if (!showInFolder) return ShellSystem::ShowInFolder(owner, file);
    showInFolder(file);
    return folderOpens;
  }
  // Addresses refused by OpenUrlOrDefault do not get this far, so a recorder here sees only those
  // it let through.
  bool OpenAddress(HWND parent, const std::wstring& address) override {
    return openAddress ? openAddress(address) : ShellSystem::OpenAddress(parent, address);
  }
  bool OpenServicePage(const std::wstring& from) override {
    return servicePage ? servicePage(from) : ShellSystem::OpenServicePage(from);
  }

  // Keeps counting when a test clears shown, so the two agree only until then.
  int messages = 0;
  struct Shown {
    std::vector<SOUI::SStringW> lines;
    // Whether the text was shown as editable text, which lets the user select and copy it.
    bool selectable;
  };
  std::vector<Shown> shown;  // every message dialog's lines, in order
  std::deque<int> answers;  // end codes of the next message dialogs (1 when empty)
  std::function<std::unique_ptr<IImgPart>(SMsgMain*, SOUI::SCtrlPart*)> convertPage;
  std::function<bool(bool folders, std::vector<std::wstring>& chosen)> picker;
  std::function<bool(std::wstring& chosen)> folderPicker;
  std::function<std::unique_ptr<ImageListController::Analysis>(const std::vector<SOUI::SStringW>&)> analysis;
  std::function<void(SDlgAnalyProgress&)> analysisDialog;
  std::function<void(SDlgErrorFile&)> errorDialog;
  std::function<int()> successDialog;
  std::function<int()> askClose;
  std::function<bool(ImgParam&)> openSettings;
  std::function<void(int kind)> webDialog;
  std::function<bool(bool showLatest)> updateCheck;
  // Not owned; whatever a test puts here must live as long as calls can reach it.
  IFolderCheckSystem* folderCheck = nullptr;
  std::function<void(const std::wstring&)> openFolder;
  std::function<void(const std::wstring&)> showInFolder;
  bool folderOpens = true;  // what openFolder and showInFolder answer
  std::function<bool(const std::wstring&)> openAddress;
  std::function<bool(const std::wstring& from)> servicePage;

 private:
  // Stays the last member: it is built after the functions above and destroyed before them, so the
  // program is never directed to an object whose functions are not there yet or already gone.
  CBLLMain::SystemGuard m_guard { *this };
};

}  // namespace shelltest
