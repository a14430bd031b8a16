/*
 * Collects image paths from the dialogs, drops and folder scans through AddFile, which either
 * parks a path in m_pending or turns it into an error row. The drop and dialog methods then post
 * UM_FILES_ADDED to the list window and do not call Analyse themselves. Analyse empties m_pending:
 * images it could read go into the task list, failures join the error list, and that list is
 * shown. Cancelling and removing act on the queue's pools and the task list together. Dialogs run
 * through CBLLMain::System(), which is handed this object for the pickers.
 */
#include "shell/ImageListController.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "conversion/CImgAnalyzeTask.h"
#include "conversion/ImgFormat.h"
#include "conversion/OutputNaming.h"
#include "foundation/Charset.h"
#include "foundation/FolderTree.h"
#include "shell/CBLLMain.h"
#include "shell/CDropTarget.h"
#include "shell/DataFolders.h"
#include "shell/NaturalOrder.h"
#include "shell/SDlgAnalyProgress.h"
#include "shell/SDlgErrorFile.h"
#include "shell/ShellMessages.h"
#include "shell/ShellSystem.h"
#include "uiext/MgrModalDlg.h"
#include "win/dialogs.h"
#include "win/shell.h"

using namespace SOUI;

namespace {

// Empty when the item is null or has no file system path, which lets ShowPicker drop it. The shell
// allocates the name, so it is freed here once copied.
std::wstring DisplayName(IShellItem* item) {
  LPWSTR name = nullptr;
  std::wstring text;
  if (item && SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) && name) {
    text = name;
    CoTaskMemFree(name);
  }
  return text;
}

// One trailing "/" goes; "/" itself stays.
std::wstring DropTrailingSlash(std::wstring path) {
  // The size test also keeps back() from being called on an empty string.
  if (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

// Adds a slash unless the folder ends in one: "/" and "a" give "/a", not "//a".
std::string JoinNative(const std::string& folder, const char* name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Wide twin of JoinNative. ScanLevel builds both forms side by side: the native bytes go to the
// system calls, this text to the lists.
std::wstring JoinWide(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'/') return folder + name;
  return folder + L"/" + name;
}

bool IsFolder(const std::wstring& path) { return ::PathIsDirectoryW(path.c_str()) != FALSE; }

// A new file-open dialog with these options added; null when none can be made.
IFileOpenDialog* NewOpenDialog(DWORD options) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog))) ||
      !dialog)
    return nullptr;
  // SetOptions replaces the whole set, so the dialog's own defaults are read first and kept.
  DWORD current = 0;
  dialog->GetOptions(&current);
  dialog->SetOptions(current | options);
  return dialog;
}

// Best effort: when the folder cannot be turned into a shell item, the dialog opens wherever it
// would by itself.
void StartIn(IFileOpenDialog* dialog, const SStringW& folder) {
  IShellItem* start = nullptr;
  if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&start))) &&
      start) {
    dialog->SetFolder(start);
    start->Release();
  }
}

}  // namespace

// The error list and the task list exist from here until the destructor, so the other methods use
// them without a null test.
ImageListController::ImageListController() {
  const std::wstring work = ModuleImageFolder() + L"/";
  if (!::PathFileExistsW(work.c_str())) CreateFolderTreeSz(work);
  m_extensions = GetInputExtensionMap();
  m_errors.Attach(new CAdtrError);
  m_tasks.Attach(new CIAdapterList);
}

ImageListController::~ImageListController() {
  m_extensions.clear();
  m_progress.clear();
  m_pending.clear();
  // The pools are stopped before the task list and the error list are let go; keep this order.
  m_queue.StopAll();
  m_tasks = nullptr;
  m_errors = nullptr;
}

// The same window receives UM_FILES_ADDED and owns the dialogs. While it is null, no message is
// posted.
void ImageListController::SetListWindow(HWND window) {
  m_listWindow = window;
  m_queue.SetOwnerWindow(window);
}

void ImageListController::SetThreadCount(int32_t count) { m_queue.SetThreadCount(count < 1 ? 1 : count); }

// The settings are neither copied nor owned here, so they must outlive their use by this object.
// Null is allowed: the methods here test m_param before they use it.
void ImageListController::SetParam(ImgParam* param) {
  m_param = param;
  m_queue.SetParam(param);
}

bool ImageListController::HasWorkers(Pool pool) const {
  switch (pool) {
    case Pool::Convert: return m_queue.IsConvertBusy();
    case Pool::Analyse: return m_queue.IsAnalyseBusy();
    case Pool::Either: return m_queue.IsConvertBusy() || m_queue.IsAnalyseBusy();
  }
  return false;
}

// Looks at the task list and the extension without touching the disk; whether the file can be read
// is found out in Analyse. Count sorts by these result codes, so both must change together.
int ImageListController::AddFile(const std::wstring& path) {
  if (m_tasks->Find(SStringW(path))) {
    m_errors->AddError(kErrAlreadyListed, SStringW(path));
    return -2;
  }
  if (!IsSupportedExtension(path)) {
    m_errors->AddError(kErrUnsupported, SStringW(path));
    return -1;
  }
  m_pending.push_back(path);
  return 0;
}

// The extension is lowered before the lookup, so "A.PNG" and "a.png" are treated alike. A path
// without an extension is refused.
bool ImageListController::IsSupportedExtension(const std::wstring& path) const {
  SStringW extension = PathGetExtension(SStringW(path));
  extension.MakeLower();
  return !extension.IsEmpty() && m_extensions.count(extension) != 0;
}

// Keys "jpg" and "png" give "*.jpg;*.png;", with the last semicolon left in place.
std::wstring ImageListController::AllSupportPattern() const {
  std::wstring pattern;
  for (const auto& entry : m_extensions) pattern += L"*." + entry.first.ToStdString() + L";";
  for (wchar_t& c : pattern) c = static_cast<wchar_t>(std::towlower(c));
  return pattern;
}

// Appends to chosen. True means the dialog was confirmed, even if nothing was appended because no
// item had a file system path; false means it was cancelled or could not be made.
bool ImageListController::ShowPicker(bool folders, std::vector<std::wstring>& chosen) {
  IFileOpenDialog* dialog =
      NewOpenDialog(FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | (folders ? FOS_PICKFOLDERS : 0));
  if (!dialog) return false;
  if (m_param && IsFolder(m_param->inputDir.ToStdString())) StartIn(dialog, m_param->inputDir);
  // The filter table below points into this string, so it must stay alive while the dialog reads
  // the table.
  const std::wstring all = AllSupportPattern();
  if (!folders) {
    const COMDLG_FILTERSPEC types[] = {
        {L"All Support", all.c_str()},
        {L"JPG", L"*.jpg;*.jpeg"},
        {L"PNG", L"*.png;*.png8;*.png24;*.png32;*.png48;*.png64"},
        {L"GIF", L"*.gif"},
        {L"BMP", L"*.bmp"},
    };
    // The count must match the rows of the table. The index set next starts at 1, so it selects
    // "All Support".
    dialog->SetFileTypes(5, types);
    dialog->SetFileTypeIndex(1);
  }
  // Cancelling comes back as a failure code, so it takes the same way out as an error.
  const bool confirmed = SUCCEEDED(dialog->Show(m_listWindow));
  if (confirmed) {
    IShellItemArray* items = nullptr;
    if (SUCCEEDED(dialog->GetResults(&items)) && items) {
      DWORD count = 0;
      items->GetCount(&count);
      for (DWORD i = 0; i < count; ++i) {
        IShellItem* item = nullptr;
        if (FAILED(items->GetItemAt(i, &item)) || !item) continue;
        std::wstring path = DisplayName(item);
        item->Release();
        if (!path.empty()) chosen.push_back(path);
      }
      items->Release();
    }
  }
  dialog->Release();
  return confirmed;
}

// Judges success by whether paths grew, not by the picker's answer. The vector may already hold
// entries, so paths[before] is the first new one; its folder becomes the place where the next
// picker starts.
bool ImageListController::OpenFiles(std::vector<std::wstring>& paths) {
  const size_t before = paths.size();
  CBLLMain::System().RunPicker(*this, false, paths);
  if (paths.size() == before) return false;
  if (m_param) m_param->inputDir = PathGetDir(SStringW(paths[before]));
  return true;
}

// Unlike OpenFiles, a confirmed dialog that yields nothing is still a success; AddFoldersByDialog
// then returns 0 and not -1.
bool ImageListController::OpenFolders(std::vector<std::wstring>& folders) {
  const size_t before = folders.size();
  if (!CBLLMain::System().RunPicker(*this, true, folders)) return false;
  if (folders.size() > before && m_param) m_param->inputDir = PathGetDir(SStringW(DropTrailingSlash(folders[before])));
  return true;
}

void ImageListController::Count(int result, ScanCounts& counts) {
  if (result == 0) ++counts.accepted;
  else if (result == -1) ++counts.unsupported;
  else if (result == -2) ++counts.duplicate;
}

// ScanCounts::Files() leaves skipped entries out, so they show up in their own counter and on the
// error list.
void ImageListController::Skip(int32_t code, const std::wstring& path, ScanCounts& counts) {
  ++counts.skipped;
  m_errors->AddError(code, SStringW(path));
}

// stat follows links, so a link given as the start folder is scanned, although links to folders
// met inside it are not. The start folder's device number is passed down to hold the whole scan to
// one file system.
void ImageListController::ScanFolder(const std::wstring& folder, ScanCounts& counts) {
  const std::wstring start = DropTrailingSlash(folder);
  const std::string native = WideToUtf8Str(start);
  struct stat info {};
  // PATH_MAX counts the terminating null, so with a value of 4096 the longest path that passes has
  // 4095 bytes.
  if (native.size() >= PATH_MAX) {
    Skip(kErrPathTooLong, start, counts);
    return;
  }
  if (::stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    ++counts.unreadable;
    Skip(kErrFolderUnreadable, start, counts);
    return;
  }
  ScanLevel(native, start, static_cast<unsigned long>(info.st_dev), 0, counts);
}

// Reads the whole folder and closes it before going into sub-folders, so a deep tree holds one
// directory open at a time.
void ImageListController::ScanLevel(const std::string& folder, const std::wstring& wideFolder, unsigned long device,
                                    int depth, ScanCounts& counts) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    ++counts.unreadable;
    Skip(kErrFolderUnreadable, wideFolder, counts);
    return;
  }
  // This descriptor belongs to dir and ends with closedir; it must not be closed separately. With
  // it, fstatat needs just the entry's name and not a full path.
  const int fd = ::dirfd(dir);
  struct Entry {
    std::string name;
    std::wstring wideName;
    bool folder;
  };
  std::vector<Entry> entries;
  while (dirent* entry = ::readdir(dir)) {
    // Following these two would scan the same folder again or climb out of it.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::wstring wideName = Utf8ToWideStr(entry->d_name);
    struct stat own {};
    // Describes a link itself and not its target, which is what lets the link branch below see it.
    // An entry that fails for another reason, such as having just been deleted, is passed over
    // without an error row.
    if (::fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENAMETOOLONG) Skip(kErrPathTooLong, JoinWide(wideFolder, wideName), counts);
      continue;
    }
    // The start folder has depth 0. A folder at depth 62 still has its sub-folders scanned (62 + 1
    // < 64); one at depth 63 does not.
    if (S_ISDIR(own.st_mode)) {
      // Another file system (a mount point, /proc under "/") and folders too deep stay out.
      if (static_cast<unsigned long>(own.st_dev) != device || depth + 1 >= kMaxScanDepth) continue;
      entries.push_back({entry->d_name, std::move(wideName), true});
      continue;
    }
    if (S_ISLNK(own.st_mode)) {
      // A link to a file is that file; a link to a folder is never followed.
      struct stat target {};
      // Flags of 0 follow the link this time, so target describes what it leads to.
      if (::fstatat(fd, entry->d_name, &target, 0) != 0) {
        // Saved at once, because building the path allocates memory and may change errno.
        const int error = errno;
        const std::wstring path = JoinWide(wideFolder, wideName);
        Skip(error == ENAMETOOLONG ? kErrPathTooLong : kErrBrokenLink, path, counts);  // dangling, or a loop
        continue;
      }
      // Links to folders and devices are left out without an error row.
      if (!S_ISREG(target.st_mode)) continue;
    } else if (!S_ISREG(own.st_mode)) {
      continue;  // sockets, pipes, devices
    }
    // A link to a file is listed under the link's own name, not its target's.
    entries.push_back({entry->d_name, std::move(wideName), false});
  }
  ::closedir(dir);
  // A folder's files first, then its sub-folders, each in natural name order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return !a.folder;
    // Compares the converted names. Two that convert to the same text keep the order in which they
    // were read.
    return NaturalNameLess(a.wideName, b.wideName);
  });
  for (const Entry& entry : entries) {
    const std::wstring path = JoinWide(wideFolder, entry.wideName);
    const std::string native = JoinNative(folder, entry.name.c_str());
    // A file or folder whose path the system does not take could never be opened by it.
    if (native.size() >= PATH_MAX) {
      // Reported here because the joined path can pass the limit even when the folder's path and
      // the entry's name are each acceptable.
      Skip(kErrPathTooLong, path, counts);
      continue;
    }
    if (!entry.folder) {
      Count(AddFile(path), counts);
      continue;
    }
    ScanLevel(native, path, device, depth + 1, counts);
  }
}

// Entries skipped by the scan, such as broken links, do not make the result false; unsupported and
// duplicate files do.
bool ImageListController::AddDroppedPaths(const std::vector<std::wstring>& paths, ScanCounts* out) {
  ScanCounts counts;
  for (const std::wstring& path : paths) {
    // An empty path ends the list, and whatever follows it is not added.
    if (path.empty()) break;
    if (IsFolder(path)) ScanFolder(path, counts);
    else Count(AddFile(path), counts);
  }
  // Posted and not sent, so the drop returns before the window reacts.
  if (m_listWindow) ::PostMessageW(m_listWindow, UM_FILES_ADDED, 0, 0);
  if (out) *out = counts;
  return counts.unsupported == 0 && counts.duplicate == 0;
}

bool ImageListController::OnDropFiles(HDROP drop) { return AddDroppedPaths(DroppedPaths(drop)); }

// True when each chosen file was accepted: of 3 files with 1 already listed, 2 are accepted and
// the answer is false. The accepted ones stay pending and the message is posted all the same.
bool ImageListController::AddFilesByDialog() {
  std::vector<std::wstring> paths;
  if (!OpenFiles(paths)) return false;
  int accepted = 0;
  for (const std::wstring& path : paths) accepted += AddFile(path) == 0 ? 1 : 0;
  if (m_listWindow) ::PostMessageW(m_listWindow, UM_FILES_ADDED, 0, 0);
  return accepted == static_cast<int>(paths.size());
}

// Returns -1 when cancelled, 0 when nothing was chosen, otherwise the files met, refused ones
// included: 5 accepted, 2 unsupported and 1 duplicate give 8.
int32_t ImageListController::AddFoldersByDialog() {
  std::vector<std::wstring> folders;
  if (!OpenFolders(folders)) return -1;
  ScanCounts counts;
  for (const std::wstring& folder : folders) ScanFolder(folder, counts);
  if (folders.empty()) return 0;
  if (m_listWindow) ::PostMessageW(m_listWindow, UM_FILES_ADDED, 0, 0);
  return counts.Files();
}

void ImageListController::Analyse() {
  if (!m_pending.empty()) {
    std::vector<SStringW> paths;
    paths.reserve(m_pending.size());
    for (const std::wstring& path : m_pending) paths.emplace_back(path);
    std::unique_ptr<Analysis> analysis = CBLLMain::System().MakeAnalysis(paths);
    {
      // The dialog works on the analysis through this pointer, so its block ends, and the dialog
      // with it, before the results are collected.
      SDlgAnalyProgress dialog(&analysis->Interface());
      CBLLMain::System().RunAnalysisDialog(dialog);
    }
    std::vector<std::shared_ptr<CIImage>> items;
    std::vector<std::pair<int32_t, SStringW>> failures;
    analysis->Collect(items, failures);
    for (const auto& item : items)
      if (item) m_tasks->Items().Add(item->path, item);
    for (const auto& [code, path] : failures) {
      // Codes 2 and 3 share one heading. A code that matches no branch adds no row.
      if (code == 2 || code == 3) m_errors->AddError(kErrAnalysisFailed, path);
      else if (code == 4) m_errors->AddError(kErrTooLarge, path);
      else if (code == 5) m_errors->AddError(kErrSvgTooBig, path);
      else if (code == kAnalysisNotRegular) m_errors->AddError(kErrNotRegularFile, path);
      else if (code == kAnalysisCannotOpen) m_errors->AddError(kErrCannotOpen, path);
    }
    // Failed paths go as well, so the next round does not analyse them again.
    m_pending.clear();
  }
  // Also reached with nothing pending, so files refused by AddFile are shown even when none was
  // accepted.
  m_errors->SetMode(CAdtrError::kModeImport);
  ShowErrorFiles();
}

void ImageListController::ShowErrorFiles() {
  if (m_errors->getCount() <= 0) return;
  SDlgErrorFile dialog(m_errors);
  CBLLMain::System().RunErrorDialog(dialog, m_listWindow);
}

bool ImageListController::ChooseOutputFolder() {
  std::wstring chosen;
  if (!CBLLMain::System().RunOutputFolderPicker(*this, chosen)) return false;
  const std::wstring path = DropTrailingSlash(chosen);
  // An empty path means the picked item had no file system path; the current output folder then
  // stays as it is.
  if (path.empty() || !m_param) return false;
  m_param->SetOutputDir(SStringW(path));
  return true;
}

// Can return true with chosen empty, which ChooseOutputFolder tests for.
bool ImageListController::ShowOutputFolderPicker(std::wstring& chosen) {
  IFileOpenDialog* dialog = NewOpenDialog(FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  if (!dialog) return false;
  if (m_param) {
    // The folder that holds the current output folder.
    const std::wstring current = m_param->GetOutputDir(false).ToStdString();
    // With "/out/jpg" as the current folder the dialog starts in "/out". If the current folder
    // does not exist, the dialog picks its own start.
    if (IsFolder(current)) StartIn(dialog, PathGetDir(SStringW(DropTrailingSlash(current))));
  }
  bool confirmed = false;
  if (SUCCEEDED(dialog->Show(m_listWindow))) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->GetResult(&item)) && item) {
      chosen = DisplayName(item);
      item->Release();
      confirmed = true;
    }
  }
  dialog->Release();
  return confirmed;
}

bool ImageListController::CancelItem(const std::wstring& path) {
  std::shared_ptr<CIImage> item = m_tasks->Find(SStringW(path));
  if (!item) return false;
  // Marked before the queue is asked, so Queue refuses this item from here on, whatever the queue
  // answers.
  item->state = CIImage::kCancelling;
  return m_queue.RemoveConvertTask(path);
}

bool ImageListController::CancelAll() {
  // Nothing in this method clears the flag again; SetCancelFlag(false) does.
  m_tasks->SetCancelling(true);
  m_queue.AnalysePool().StopAll(false);
  m_queue.ConvertPool().StopAll(false);
  return true;
}

// The pools are told to stop before the list is emptied. Pending paths, error rows and progress
// values are left alone.
bool ImageListController::ClearAll() {
  m_queue.AnalysePool().StopAll(false);
  m_queue.ConvertPool().StopAll(false);
  m_tasks->Items().Clear();
  return true;
}

// Also true when the path was not listed, since the wanted state is reached either way.
bool ImageListController::RemoveItem(const std::wstring& path) {
  m_queue.RemoveConvertTask(path);
  m_tasks->Items().Remove(SStringW(path));
  return true;
}

bool ImageListController::RemoveItemAt(int32_t position) {
  // A position outside the list counts as already removed.
  if (position < 0 || static_cast<uint64_t>(position) >= m_tasks->Items().GetSize()) return true;
  // The shared pointer keeps the item alive while its task and then its row are removed.
  const std::shared_ptr<CIImage> item = m_tasks->Items().At(static_cast<uint64_t>(position));
  if (item) m_queue.RemoveConvertTask(item->path.ToStdString());
  m_tasks->Items().RemoveAt(static_cast<uint64_t>(position));
  return true;
}

int32_t ImageListController::OverallPercent() const {
  // Also keeps the division below from dividing by zero.
  if (m_progress.empty()) return 0;
  int64_t sum = 0;
  for (const auto& value : m_progress)
    if (value && value->load() > 0) sum += value->load();  // -1: the item is gone
  // Multiplied before dividing, or the integer division would cut the fraction to 0. Items that
  // are gone add nothing but still count in the divisor: values 1, 1, 0 and -1 give 200 / 4 = 50.
  return static_cast<int32_t>(sum * 100 / static_cast<int64_t>(m_progress.size()));
}
