/*
 * Answers questions about drives by walking the system's list of roots and asking for the free
 * space of each. The table functions work on roots grouped by type, while PickDriveWithMostSpace
 * reads a fresh list on each call. Free-space questions about a path go through QueryFreeSpace,
 * which climbs to an existing folder when needed. The writable tests create and delete a probe
 * file, and the last functions read the drive list under the linked user's token when the process
 * is elevated.
 */
#include "foundation/DriveUtil.h"

#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/TimeRandom.h"
#include "win/error.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/sync.h"
#include "win/sysinfo.h"
#include "win/time.h"
#include "win/volume.h"

#include <cstring>

namespace {

// The current process's pseudo handle, as GetCurrentProcess gives it.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// Trailing slashes are ignored, so "/a/b/" gives "/a". The root "/" is its own parent, which is
// how QueryFreeSpace knows that it has reached the top.
std::wstring ParentFolder(const std::wstring& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == L'/') --end;
  size_t slash = path.rfind(L'/', end - 1);
  if (slash == std::wstring::npos) return std::wstring();
  return slash == 0 ? L"/" : path.substr(0, slash);
}

// Free space of the file system holding the path; a path that does not exist yet is
// answered by its nearest existing folder. `queried` receives the path that answered (or
// the last one tried). Relative paths name no file system: false with ERROR_BAD_PATHNAME.
bool QueryFreeSpace(const std::wstring& path, ULARGE_INTEGER& available, ULARGE_INTEGER& total,
                    ULARGE_INTEGER& free, std::wstring& queried) {
  queried = path;
  if (path.empty() || path[0] != L'/') {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  while (!GetDiskFreeSpaceExW(queried.c_str(), &available, &total, &free)) {
    DWORD error = GetLastError();
    // Only a missing path is worth climbing from; another error ends the search and stays the last
    // error for the caller to report. For example, "/mnt/new/x" may be answered by "/mnt".
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    std::wstring parent = ParentFolder(queried);
    if (parent.empty() || parent == queried) return false;
    queried = parent;
  }
  return true;
}

std::vector<wchar_t> ReadDriveList() {
  DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  if (needed == 0) return {};
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  DWORD written = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
  // The list can grow between the two calls. A count that reaches the buffer size means it did not
  // fit, and the result is then an empty list instead of a cut one.
  if (written == 0 || written >= buffer.size()) return {};
  return buffer;
}

template <typename F>
void ForEachRoot(const std::vector<wchar_t>& list, F f) {
  // The list is a row of terminated strings closed by an empty one, so each step jumps over a
  // string and its terminator.
  for (const wchar_t* root = list.data(); !list.empty() && *root; root += wcslen(root) + 1)
    f(std::wstring(root));
}

// Creates a new file of that name (never opening an existing one) and removes it again.
bool ProbeCreateAndRemove(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileW(path.c_str());
  return true;
}

DWORD ReadDriveStrings(DWORD length, wchar_t* buffer) {
  DWORD written = GetLogicalDriveStringsW(length, buffer);
  // A count above the buffer length is the size the system would need, not a number of characters
  // written.
  if (written > length) return ERROR_INSUFFICIENT_BUFFER;
  if (written == 0 && GetLastError() != ERROR_SUCCESS) return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace

DriveRootTable::DriveRootTable() { GetDriveRootsByType(*this); }

// Roots are appended without a check for duplicates, so filling the same table twice lists each
// root twice.
void GetDriveRootsByType(DriveRootTable& table) {
  // Sized to the list: mount points are longer than drive letters, so a fixed buffer of
  // MAX_PATH characters would lose every drive on a machine with many mounts.
  ForEachRoot(ReadDriveList(), [&](const std::wstring& root) {
    table[static_cast<int>(GetDriveTypeW(root.c_str()))].push_back(root);
    table[-1].push_back(root);
  });
}

std::vector<std::wstring>& GetRootsOfType(DriveRootTable& table, int driveType) {
  return table[driveType];
}

std::wstring GetMostFreeRootOfType(DriveRootTable& table, int driveType) {
  std::wstring best;
  uint64_t bestFree = 0;
  for (const std::wstring& root : GetRootsOfType(table, driveType)) {
    uint64_t free = GetDiskFreeBytes(root);
    // Only a smaller value is passed over, so with 5, 9 and 9 bytes the third root wins, and a
    // root with 0 bytes can still be chosen when nothing better came before it.
    if (free < bestFree) continue;
    best = root;
    bestFree = free;
  }
  return best;
}

// A path whose query fails counts as 0 bytes, so it holds only against roots that also report 0.
// Without roots of the type the answer is true.
bool HasMostFreeSpaceOfType(DriveRootTable& table, const std::wstring& path, int driveType) {
  uint64_t free = GetDiskFreeBytes(path);
  for (const std::wstring& root : GetRootsOfType(table, driveType))
    if (GetDiskFreeBytes(root) > free) return false;
  return true;
}

uint64_t GetDiskFreeBytes(std::wstring path) {
  ULARGE_INTEGER available{}, total{}, free{};
  std::wstring queried;
  if (!QueryFreeSpace(path, available, total, free, queried)) return 0;
  return free.QuadPart;
}

bool GetDiskSpace(const std::wstring& path, uint64_t& available, uint64_t& total,
                  std::wstring& errorText) {
  available = 0;
  total = 0;
  errorText.clear();
  if (path.empty() || path[0] != L'/') {
    errorText = FormatWStr(L"Err:%s,路径非法,%s", L"GetDiskSpace", path.c_str());
    return false;
  }
  ULARGE_INTEGER availableBytes{}, totalBytes{}, freeBytes{};
  std::wstring root;
  if (!QueryFreeSpace(path, availableBytes, totalBytes, freeBytes, root)) {
    // The text names the last folder tried, which can be a parent of the path that was passed in.
    errorText = FormatWStr(L"Err:%s,无法获取磁盘容量,%s,%d", L"GetDiskSpace", root.c_str(),
                           static_cast<int>(GetLastError()));
    return false;
  }
  available = availableBytes.QuadPart;
  total = totalBytes.QuadPart;
  return true;
}

bool GetDiskFreeRatio(const std::wstring& path, float& ratio, std::wstring& errorText) {
  ratio = 0;
  uint64_t available = 0, total = 0;
  if (!GetDiskSpace(path, available, total, errorText)) return false;
  // A volume of no size (some pseudo file systems) has no share to give.
  if (total != 0)
    ratio = static_cast<float>(static_cast<double>(available) / static_cast<double>(total));
  return true;
}

bool HasDiskSpace(const std::wstring& path, uint64_t minimumBytes) {
  uint64_t available = 0, total = 0;
  std::wstring errorText;
  // A failed query gives false even when the minimum is 0.
  return GetDiskSpace(path, available, total, errorText) && available >= minimumBytes;
}

std::wstring PickDriveWithMostSpace(bool testWritable, int excludedType) {
  std::vector<wchar_t> list = ReadDriveList();
  std::wstring result;
  uint64_t bestMiB = 0;
  ForEachRoot(list, [&](const std::wstring& root) {
    if (static_cast<int>(GetDriveTypeW(root.c_str())) == excludedType) return;
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free)) return;
    uint64_t mib = available.QuadPart >> 20;
    // Starting from 0, this also drops roots with less than 1 MiB available. It stands before the
    // probe so that files are created only on roots that would take the lead.
    if (mib <= bestMiB) return;
    // A root that fails the probe leaves the best size unchanged, so a smaller writable root later
    // in the list can still win.
    if (testWritable && !ProbeCreateAndRemove(root + RandomAlnumString(8) + L".tmp")) return;
    result = root;
    bestMiB = mib;
  });
  return result;
}

bool IsFolderWritable(const std::wstring& folder) {
  if (folder.empty()) return false;
  std::wstring dir = folder;
  PathEnsureTrailingSlash(dir);
  if (!PathIsDirectoryW(dir.c_str())) return false;
  // Creation also fails when the name is already taken, so one failure does not prove the folder
  // read-only; each further attempt uses a new name.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The attempt number keeps the names of one call apart within the same millisecond.
    std::wstring name = FormatWStr(L"%.4d%.2d%.2d#%.2d-%.2d-%.2d.%.3d-%d", now.wYear, now.wMonth,
                                   now.wDay, now.wHour, now.wMinute, now.wSecond,
                                   now.wMilliseconds, attempt);
    if (ProbeCreateAndRemove(FormatWStr(L"%s%s.txt", dir.c_str(), name.c_str()))) return true;
  }
  return false;
}

DWORD GetLogicalDrivesAsUser(wchar_t (&buffer)[MAX_PATH]) {
  return GetLogicalDrivesAsUserN(MAX_PATH, buffer);
}

DWORD GetLogicalDrivesAsUserN(DWORD length, wchar_t* buffer) {
  // Clearing the buffer first means that an early error return leaves an empty list in it.
  if (buffer && length) std::memset(buffer, 0, length * sizeof(wchar_t));
  HANDLE token = nullptr;
  if (!OpenProcessToken(kCurrentProcess, TOKEN_QUERY, &token)) return GetLastError();
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD returned = 0;
  if (!GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &returned)) {
    DWORD error = GetLastError();
    CloseHandle(token);
    return error;
  }
  // Without full elevation from a split token, the process already sees the user's own list and
  // reads it directly.
  if (type != TokenElevationTypeFull) {
    CloseHandle(token);
    return ReadDriveStrings(length, buffer);
  }
  // An elevated process of a split token: read the list as the limited user, who owns the
  // mapped network drives.
  TOKEN_LINKED_TOKEN linked{};
  BOOL gotLinked = GetTokenInformation(token, TokenLinkedToken, &linked, sizeof(linked), &returned);
  // The error is saved before CloseHandle, which could overwrite it.
  DWORD error = GetLastError();
  CloseHandle(token);
  if (!gotLinked) return error;
  if (!ImpersonateLoggedOnUser(linked.LinkedToken)) {
    error = GetLastError();
    CloseHandle(linked.LinkedToken);
    return error;
  }
  DWORD result = ReadDriveStrings(length, buffer);
  // The thread must return to its own identity before leaving, or its later calls would still run
  // as the linked user. The result was taken beforehand, so this call cannot disturb it.
  RevertToSelf();
  CloseHandle(linked.LinkedToken);
  return result;
}
