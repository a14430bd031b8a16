/*
 * Free functions that join the program's windows to the platform: single-instance start, folder
 * opening, edit and combo box events, text conversion, disk and file queries, and number or
 * duration texts. They mostly convert SOUI strings to standard strings, call a foundation helper
 * or a Windows-style call, and turn failure into false, zero or an empty text. The only state kept
 * between calls is the instance mutex, so the start-up check has to run in the process that goes
 * on to be the running instance.
 */
#include "foundation/app/AppUtil.h"

#include <grp.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "foundation/Charset.h"
#include "foundation/DriveUtil.h"
#include "foundation/FileUtil.h"
#include "foundation/PathUtil.h"
#include "foundation/WindowHelpers.h"
#include "soui/SApplication.h"
#include "soui/SComboBox.h"
#include "soui/SRichEdit.h"
#include "uiext/SDlgTipChina.h"
#include "uiext/TextFit.h"
#include "uiext/Translated.h"
#include "win/file.h"
#include "win/module.h"
#include "win/mutex.h"
#include "win/shell.h"
#include "win/time.h"

namespace {

using SOUI::SStringA;
using SOUI::SStringW;

BOOL CancelContextMenuSlot(SOUI::EventArgs* evt, void*) { return CancelContextMenu(evt) ? TRUE : FALSE; }

void SubscribeCancel(SOUI::SWindow* edit) {
  edit->SubscribeEvent(SOUI::EVT_CTXMENU, SOUI::Subscriber(&CancelContextMenuSlot, nullptr));
}

// An unknown group name counts as not being a member. The effective group is compared separately
// because getgroups need not include it in the supplementary list.
bool InGroup(const char* name) {
  const group* g = ::getgrnam(name);
  if (!g) return false;
  if (::getegid() == g->gr_gid) return true;
  // A size of 0 only asks for the number of groups; the second call fills the list. If that call
  // fails it gives -1 and the loop does not run.
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == g->gr_gid) return true;
  return false;
}

}  // namespace

// A missing folder is not created: the user gets a modal box with the path instead.
void OpenFolderInExplorer(HWND owner, const SStringW& folder) {
  if (IsDirectory(folder.ToStdString())) {
    ShellExecuteW(owner, L"open", L"explorer.exe", folder.c_str(), nullptr, SW_SHOWNORMAL);
    return;
  }
  SOUI::SDlgTipChina dialog(Translated(L"提示"), Translated(L"确认"), Translated(L"取消"));
  dialog.AddText(Translated(L"该输出目录不存在！")).AddText(folder);
  dialog.DoModal(owner);
}

void CreateFolderIfMissing(const SStringW& folder) {
  std::wstring path = folder.ToStdString();
  // Drops a trailing separator, so "/a/b/" becomes "/a/b", while the root "/" stays whole.
  if (path.size() > 1 && path.back() == L'/') path.pop_back();
  if (IsDirectory(path)) return;
  // Creates the last level only, so the parent must exist. The result is dropped; a caller that
  // depends on the folder has to test for it.
  CreateDirectoryW(path.c_str(), nullptr);
}

// Setting bCancel is what suppresses the menu. Other events pass through untouched and still give
// true.
bool CancelContextMenu(SOUI::EventArgs* evt) {
  if (auto* menu = dynamic_cast<SOUI::EventCtxMenu*>(evt)) menu->bCancel = TRUE;
  return true;
}

// Walks the window tree depth first and hooks the edits present at the time of the call; edits
// added later keep their menu.
void DisableEditContextMenus(SOUI::SWindow* root) {
  if (!root) return;
  for (UINT i = 0; i < root->GetChildrenCount(); ++i) {
    SOUI::SWindow* child = root->GetChild(static_cast<int>(i));
    // A child with children of its own is subscribed by the last line of its recursive call, so
    // only childless edits are handled here. Doing both would subscribe the same edit twice.
    if (child->GetChildrenCount() > 0) DisableEditContextMenus(child);
    else if (child->IsClass(SOUI::SEdit::GetClassName())) SubscribeCancel(child);
  }
  if (root->IsClass(SOUI::SEdit::GetClassName())) SubscribeCancel(root);
}

bool ActivateRunningInstance() {
  // Held until the process ends: it marks this instance as the running one.
  static HANDLE mutex = nullptr;
  if (!mutex) mutex = CreateMutexW(nullptr, FALSE, L"QorvapixCvt.exe");
  // The last error has to be read straight after the creation: the call succeeds for an existing
  // name too, and only this code tells the two cases apart.
  if (!mutex || GetLastError() != ERROR_ALREADY_EXISTS) return false;
  HWND running = FindWindowW(L"MainClsQorvapixCvt", L"QorvapixCvt.exe");
  if (running) {
    SetForegroundWindow(running);
    ShowWindow(running, SW_SHOW);
    SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER);
  }
  // True even when no window was found, since the other instance holds the mutex before its main
  // window exists.
  return true;
}

// Membership alone is tested: a user in one of these groups counts although the process itself
// runs without root rights.
bool IsUserInAdminGroup() { return ::geteuid() == 0 || InGroup("sudo") || InGroup("wheel"); }

bool RestartElevated() { return false; }

bool IsNotVista8Or10() { return true; }

// A failed query gives 0, the same answer as a full disk, and its error text is dropped.
uint64_t GetDiskAvailBytes(const SStringW& path) {
  uint64_t available = 0, total = 0;
  std::wstring error;
  return GetDiskSpace(path.ToStdString(), available, total, error) ? available : 0;
}

bool IsNetworkConnected() { return IsInternetConnected(nullptr); }

// Text that cannot be converted gives an empty string, which callers cannot tell from empty input.
SStringW Utf8ToWideSz(const std::string& utf8) {
  std::wstring wide;
  return Utf8ToWide(utf8, wide) ? SStringW(wide) : SStringW();
}

SStringA WideToUtf8Sz(const SStringW& text) { return SStringA(WideToUtf8StdString(text)); }

std::string WideToUtf8StdString(const SStringW& text) {
  std::string utf8;
  return WideToUtf8(text.ToStdString(), utf8) ? utf8 : std::string();
}

SStringA WideToNarrowSz(const SStringW& text) {
  std::string narrow;
  return WideToNarrow(text.ToStdString(), narrow) ? SStringA(narrow) : SStringA();
}

// A name is valid when the clean-up leaves it unchanged. Names of up to 260 characters fit the
// zero-filled buffer with its terminator; longer ones are refused first, as a cut copy would never
// compare equal.
bool IsValidFileName(const SStringW& folder, const SStringW& name) {
  if (name.GetLength() >= 261) return false;
  wchar_t cleaned[MAX_PATH + 1] = {};
  std::wcsncpy(cleaned, name.c_str(), MAX_PATH);
  PathCleanupSpec(folder.IsEmpty() ? nullptr : folder.c_str(), cleaned);
  return name == cleaned;
}

// Hours are not wrapped at 24 and negative input gives the "unknown" text. For 3725 seconds: 1
// hour, 62 - 60 = 2 minutes and 5 seconds, so "01:02:05".
SStringW FormatDuration(int32_t seconds) {
  if (seconds < 0) return Translated(L"未知");
  const int32_t hours = seconds / 3600;
  const int32_t minutes = seconds / 60 - hours * 60;
  SStringW text;
  text.Format(L"%.2d:%.2d:%.2d", hours, minutes, seconds % 60);
  return text;
}

// Packs UTC time as yymmddhhmmss in decimal digits, so later stamps compare greater within a
// century. 7 March of a year ending in 25, at 14:05:09, gives 250307140509, which is why the large
// factors are 64-bit.
int64_t GetUtcStampNumber() {
  SYSTEMTIME t{};
  GetSystemTime(&t);
  return static_cast<int64_t>(t.wYear % 100) * 10000000000LL + static_cast<int64_t>(t.wMonth) * 100000000LL +
         static_cast<int64_t>(t.wDay) * 1000000LL + t.wHour * 10000LL + t.wMinute * 100LL + t.wSecond;
}

// The year keeps its four digits here, so the result has the form yyyymmdd and still fits 32 bits.
int32_t GetUtcDateNumber() {
  SYSTEMTIME t{};
  GetSystemTime(&t);
  return t.wYear * 10000 + t.wMonth * 100 + t.wDay;
}

// Takes the size from the first directory entry that matches, without opening the file. No match
// gives 0, just as an empty file does.
uint64_t GetFileSizeByFind(const SStringW& pattern) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  // The high half is widened before the shift, which would otherwise lose it: high 1 and low 5
  // give 4294967301.
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Shrinks to the box with the aspect ratio kept and never enlarges. For 1920 x 1080 the factors
// are about 0.273 by height and 0.206 by width; the smaller one wins and gives 395 x 222.
void FitSizeIntoPreviewBox(double& width, double& height) {
  constexpr double kBoxWidth = 395.0, kBoxHeight = 295.0;
  if (height < kBoxHeight && width < kBoxWidth) return;
  const double byHeight = kBoxHeight / height, byWidth = kBoxWidth / width;
  const double factor = byHeight < byWidth ? byHeight : byWidth;
  width *= factor;
  height *= factor;
}

void CopyFileReplacing(const SStringW& source, const SStringW& target) {
  if (PathExists(target.ToStdString())) DeleteFileW(target.c_str());
  CopyFileW(source.c_str(), target.c_str(), FALSE);
}

// Builds the path only and creates nothing. The separator is added just where it is missing, so
// "/a" and "/a/" give the same result.
SStringW GetProductSubfolder(const SStringW& folder) {
  SStringW path = folder;
  if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L"/";
  return path + kProductDisplayName + L"/";
}

void RegisterDropTargets(SOUI::SWindow* root, IDropTarget* target) { SOUI::RegisterDropTargetTree(root, target); }

// False means the event was no combo box selection change, or the index lay outside 0 to count - 1
// and the first entry was selected instead.
bool ValidateComboSelection(SOUI::EventArgs* evt) {
  auto* change = dynamic_cast<SOUI::EventCBSelChange*>(evt);
  auto* combo = change ? dynamic_cast<SOUI::SComboBox*>(change->sender) : nullptr;
  if (!combo) return false;
  if (change->nCurSel >= 0 && change->nCurSel < combo->GetCount()) return true;
  combo->SetCurSel(0);
  return false;
}

bool SelectInExplorer(HWND owner, const SStringW& path) {
  // The quotes keep a path with spaces together as one argument.
  const SStringW parameters = SStringW(L"/select,\"") + path + L"\"";
  const HINSTANCE result = ShellExecuteW(owner, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
  // ShellExecuteW reports success as a value above 32; smaller values are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool ExtractResourceToFile(const SStringW& type, const SStringW& name, const SStringW& target) {
  SOUI::SResProviderPE resources;
  resources.Init(0, 0);
  const size_t size = resources.GetRawBufferSize(type.c_str(), name.c_str());
  // A size of 0 stands for a missing resource. The target file is not touched until the bytes have
  // been read completely.
  if (size == 0) return false;
  std::vector<BYTE> bytes(size);
  if (!resources.GetRawBuffer(type.c_str(), name.c_str(), bytes.data(), size)) return false;
  return WriteBytesToFile(target.ToStdString(), bytes.data(), static_cast<uint32_t>(size));
}

// Always reports failure and leaves the caller's record as it was.
bool GetFileVersionNumbers(const SStringW&, FileVersionNumbers&) { return false; }

std::wstring GetExeFolder() {
  std::wstring folder;
  if (!GetModuleDir(folder)) return std::wstring();
  // The root folder "/" keeps its only character; other folders lose the final separator, so
  // callers add their own.
  if (folder.size() > 1) folder.pop_back();  // the trailing "/"
  return folder;
}

bool ContainsBlankOrBreak(const std::wstring& text) { return text.find_first_of(L"\n\r \t") != std::wstring::npos; }
