#pragma once
// Helpers the converter's user interface shares: opening a folder in the file manager (with a
// message when it is missing), edit fields without their context menu, and the application
// utilities around them. Built as the library "foundation-app", which also links the UI
// extension library (for the message dialog).
//
// Linux meanings: administrators are the effective root user and the members of the groups
// "sudo" and "wheel"; there is no elevated restart (RestartElevated starts nothing); there is
// no Windows version to test (IsNotVista8Or10 is true); executables carry no version
// resources (GetFileVersionNumbers is false).

#include <cstdint>
#include <string>

#include "foundation/ProductName.h"
#include "soui/SEvents.h"
#include "soui/SString.h"
#include "soui/SWnd.h"
#include "win/ole.h"
#include "win/windows.h"

struct FileVersionNumbers {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t build = 0;
  int32_t revision = 0;
};


// Opens the folder in the file manager; a folder that is not there (or is a file) gets the
// message dialog "该输出目录不存在！" with the path as its second line, over owner.
void OpenFolderInExplorer(HWND owner, const SOUI::SStringW& folder);
// Creates one folder level (one trailing "/" ignored); parents are not created.
void CreateFolderIfMissing(const SOUI::SStringW& folder);
// Every edit field of the tree (children before their parent) opens no context menu.
void DisableEditContextMenus(SOUI::SWindow* root);
bool CancelContextMenu(SOUI::EventArgs* evt);

// The running instance: keeps the mutex "QorvapixCvt.exe" for the life of the process; when it
// already existed, raises the window of class "MainClsQorvapixCvt" titled "QorvapixCvt.exe"
// and returns true.
bool ActivateRunningInstance();
bool IsUserInAdminGroup();
bool RestartElevated();
bool IsNotVista8Or10();
uint64_t GetDiskAvailBytes(const SOUI::SStringW& path);
bool IsNetworkConnected();

SOUI::SStringW Utf8ToWideSz(const std::string& utf8);
SOUI::SStringA WideToUtf8Sz(const SOUI::SStringW& text);
std::string WideToUtf8StdString(const SOUI::SStringW& text);
SOUI::SStringA WideToNarrowSz(const SOUI::SStringW& text);

// False for names of 261 characters or more, or names the file system would change.
bool IsValidFileName(const SOUI::SStringW& folder, const SOUI::SStringW& name);
// "hh:mm:ss" (hours keep every digit); a negative value is "未知" (translated, context "text").
SOUI::SStringW FormatDuration(int32_t seconds);
// yymmddhhmmss and yyyymmdd of the current UTC time.
int64_t GetUtcStampNumber();
int32_t GetUtcDateNumber();
// The size of the first match of a search pattern; 0 when nothing matches.
uint64_t GetFileSizeByFind(const SOUI::SStringW& pattern);
// Scales (width, height) to fit the preview box of 395 x 295 when either reaches it.
void FitSizeIntoPreviewBox(double& width, double& height);
// Deletes the target when it exists, then copies the source over it; nothing is reported.
void CopyFileReplacing(const SOUI::SStringW& source, const SOUI::SStringW& target);
// folder + "/" (unless there) + "Qorvapix" + "/".
SOUI::SStringW GetProductSubfolder(const SOUI::SStringW& folder);
void RegisterDropTargets(SOUI::SWindow* root, IDropTarget* target);
// True when the new selection is an item of the combo box; otherwise selects item 0.
bool ValidateComboSelection(SOUI::EventArgs* evt);
// The file manager shows the item in its folder (the folder opens when it cannot); false when
// nothing could be started.
bool SelectInExplorer(HWND owner, const SOUI::SStringW& path);
// Writes a resource compiled into the program to a file; false (nothing written) when the
// resource is missing or the write fails.
bool ExtractResourceToFile(const SOUI::SStringW& type, const SOUI::SStringW& name, const SOUI::SStringW& target);
bool GetFileVersionNumbers(const SOUI::SStringW& path, FileVersionNumbers& numbers);
// The program's folder without a trailing "/" (empty when unknown).
std::wstring GetExeFolder();
bool ContainsBlankOrBreak(const std::wstring& text);
