/*
 * Wraps file work behind plain functions that report failure through their return value. Paths
 * come in as wide strings; the POSIX calls get them through Utf8, the Win32-style calls take them
 * unchanged. Recursive deletion starts at DeleteFolderContents, which makes the link and
 * protected-folder checks once and then hands over to DeleteEntries and DeleteEntry, which call
 * each other without repeating the protected-folder check. Copy, move and DeletePath share
 * ShellTransfer, and the two Chs readers share ReadUtf8Text. No state is shared between calls
 * except what a CFileReadWriteBytes object keeps in its own members.
 */
#include "foundation/FileUtil.h"

#include "foundation/Charset.h"
#include "foundation/PathUtil.h"
#include "foundation/SystemFolders.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/sync.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Utf8(const std::wstring& path) { return WideToUtf8Str(path); }

// lstat looks at the link itself, not its target. Callers strip trailing slashes first; a missing
// path gives false.
bool IsSymlink(const std::wstring& path) {
  struct stat st;
  return ::lstat(Utf8(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link to a folder gives false here, and that is what makes DeleteEntry delete the link instead
// of descending into its target.
bool IsRealFolder(const std::wstring& path) {
  struct stat st;
  return ::lstat(Utf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/", the home folder, or nothing: never the target of a recursive delete.
bool IsProtectedFolder(const std::wstring& path) {
  // An empty path counts as protected, so the deleting functions refuse it.
  if (path.empty()) return true;
  std::string p = Utf8(path);
  char real[PATH_MAX];
  // realpath resolves links and "..", so "/usr/.." is recognised as "/". It fails for a path that
  // doesn't exist; the text is then compared as given.
  std::string resolved = ::realpath(p.c_str(), real) ? real : p;
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  if (resolved == "/") return true;
  // The home as the shell operations see it (without $HOME, the account's).
  std::string home = Utf8(CSysSpecialFolder::GetProfileFolder());
  // Without a known home folder only the empty path and "/" are protected.
  if (home.empty()) return false;
  char realHome[PATH_MAX];
  // The home is resolved the same way as the path, so that a home reached through a link still
  // compares equal.
  if (::realpath(home.c_str(), realHome)) home = realHome;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return resolved == home;
}

// Share mode 0 asks for sole use, and OPEN_EXISTING keeps the probe from creating the file. The
// answer describes only the moment of the call, because the handle is closed again before the
// caller acts on it.
bool OpensExclusively(const std::wstring& path, DWORD access) {
  HANDLE h = CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

int ShellTransfer(UINT func, const std::wstring& source, const std::wstring& target, FILEOP_FLAGS flags) {
  // The shell reads a list of names that ends with an empty name. The added null and the one from
  // c_str() together form that double terminator; without it the shell would read on past the
  // name.
  std::wstring from = source + L'\0';
  std::wstring to = target + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = func;
  op.pFrom = from.c_str();
  op.pTo = func == FO_DELETE ? nullptr : to.c_str();
  op.fFlags = flags;
  return SHFileOperationW(&op);
}

bool HasWildcard(const std::wstring& text) { return text.find_first_of(L"*?") != std::wstring::npos; }

// Declared ahead because DeleteEntry and DeleteEntries call each other.
void DeleteEntries(const std::wstring& base, const std::wstring& pattern, bool removeSubfolders);

// Empties (and with the flag removes) a real folder below base; links are deleted as links.
void DeleteEntry(const std::wstring& full, bool removeSubfolders) {
  if (IsRealFolder(full)) {
    // Without the flag the files at every depth still go, and the empty folders stay. The "/" is
    // needed because DeleteEntries appends names directly to its base.
    DeleteEntries(full + L"/", L"*", removeSubfolders);
    // Only an empty folder can be removed, so this has to follow the emptying. If something inside
    // could not be deleted, the folder stays too.
    if (removeSubfolders) RemoveDirectoryW(full.c_str());
  } else {
    DeleteFileW(full.c_str());  // a file or a link; a name with "*" is no pattern here
  }
}

void DeleteEntries(const std::wstring& base, const std::wstring& pattern, bool removeSubfolders) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((base + pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // Following these two entries would recurse into the same folder again or climb into its
    // parent.
    if (!std::wcscmp(data.cFileName, L".") || !std::wcscmp(data.cFileName, L"..")) continue;
    DeleteEntry(base + data.cFileName, removeSubfolders);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

bool PathExists(const std::wstring& path) { return PathFileExistsW(path.c_str()) != FALSE; }

bool IsDirectory(const std::wstring& path) { return PathIsDirectoryW(path.c_str()) != FALSE; }

bool IsPlainFile(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES &&
         !(attrs & (FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM));
}

bool IsReadOnlyFile(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  // The failure value has all bits set, so without the first test a missing file would pass for a
  // read-only one.
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY);
}

bool CanOpenExclusiveReadWrite(const std::wstring& path) {
  return OpensExclusively(path, GENERIC_READ | GENERIC_WRITE);
}

bool CanOpenExclusiveRead(const std::wstring& path) { return OpensExclusively(path, GENERIC_READ); }

int64_t GetFileSize64(const wchar_t* name) {
  if (!name) return -1;
  std::wstring full;
  if (!GetFullPath(name, full) || !PathExists(full)) return -1;
  HANDLE h = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(h, &size) != FALSE;
  CloseHandle(h);
  return ok ? size.QuadPart : -1;
}

int CFileReadWriteBytes::Init() {
  m_size = 0;
  m_written = 0;
  return 0;
}

// The members change only after a complete read, so a failed call can be repeated. The returned
// pointer belongs to this object and is valid only while it lives.
const uint8_t* CFileReadWriteBytes::ReadAll(const std::wstring& path) {
  if (m_data) return m_data.get();
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return nullptr;
  struct stat st;
  // A folder opens for reading on Linux and reports no usable size.
  if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    return nullptr;
  }
  long end = std::ftell(f);
  if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  uint64_t size = static_cast<uint64_t>(end);
  // The trailing () zeroes the array, which supplies the extra zero byte and gives an empty file a
  // valid one-byte buffer. With nothrow a failed allocation becomes a null result instead of an
  // exception.
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size + 1]());
  if (!data) {
    std::fclose(f);
    return nullptr;
  }
  uint64_t done = 0;
  while (done < size) {
    size_t n = std::fread(data.get() + done, 1, size - done, f);
    if (n == 0) break;  // end of file or an error
    done += n;
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // A file that shrank after it was measured ends the loop early. It is refused here, because the
  // rest of the buffer would be zeros that were never in the file.
  if (failed || done != size) return nullptr;
  m_data = std::move(data);
  m_size = size;
  return m_data.get();
}

bool CFileReadWriteBytes::WriteAll(const std::wstring& path, const void* bytes, uint64_t length,
                                   bool append) {
  FILE* f = _wfopen(path.c_str(), append ? L"a+b" : L"w+b");
  if (!f) return false;
  // Opening has already created the file, or truncated it when not appending, so only the close is
  // left. The last path and the total are not touched.
  if (!bytes || length == 0) return std::fclose(f) == 0;
  m_path = path;
  m_written += length;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t done = 0;
  while (done < length) {
    // The last chunk takes what is left: 10000 bytes go out as 4096, 4096 and 1808.
    size_t chunk = static_cast<size_t>(length - done < 4096 ? length - done : 4096);
    if (std::fwrite(p + done, 1, chunk, f) != chunk) {
      std::fclose(f);
      return false;
    }
    done += chunk;
  }
  // Buffered bytes reach the disk at the close; a full disk shows up only there.
  return std::fclose(f) == 0;
}

bool CFileReadWriteBytes::WriteText(const std::wstring& path, const std::string& text, bool append) {
  return WriteAll(path, text.data(), text.size(), append);
}

bool WriteBytesToFile(std::wstring path, const void* bytes, uint32_t length) {
  if (path.empty() || !bytes || length == 0) return false;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t done = 0;
  while (done < length) {
    DWORD written = 0;
    // A write may accept only part of the data, so the loop continues from done. A successful
    // write of zero bytes counts as a failure, otherwise the loop could spin forever.
    if (!WriteFile(h, p + done, length - done, &written, nullptr) || written == 0) {
      CloseHandle(h);
      return false;
    }
    done += written;
  }
  CloseHandle(h);
  return true;
}

bool ReadUtf16File(const std::wstring& path, std::wstring& text) {
  text.clear();
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(h, &high);
  uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
  uint64_t total = 0;
  char16_t pendingHigh = 0;  // a surrogate pair may straddle two chunks
  bool ok = true;
  while (total < size) {
    unsigned char buffer[520];
    std::memset(buffer, 0, sizeof(buffer));  // no stale bytes after a short last chunk
    DWORD read = 0;
    // A full read of 518 bytes is 259 whole units. The last two bytes of the buffer are never
    // filled, so they stay zero and end the decoding.
    if (!ReadFile(h, buffer, 518, &read, nullptr) || read == 0) {
      ok = false;
      break;
    }
    total += read;
    for (size_t i = 0; i + 1 < sizeof(buffer); i += 2) {
      // Low byte first: the bytes 0x41 0x00 give 0x0041.
      char16_t unit = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
      // This leaves only the inner loop; the outer one goes on with the next chunk.
      if (unit == 0) break;
      if (pendingHigh) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          // For example 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The result
          // needs a wchar_t wider than 16 bits.
          text += static_cast<wchar_t>(0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
          pendingHigh = 0;
          continue;
        }
        // The stored high half had no partner. It becomes a replacement character, and the current
        // unit is then judged on its own below.
        text += L'\xFFFD';
        pendingHigh = 0;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        pendingHigh = unit;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // A low half with no high half before it.
        text += L'\xFFFD';
      } else {
        text += static_cast<wchar_t>(unit);
      }
    }
  }
  // The text ended right after a high half.
  if (pendingHigh) text += L'\xFFFD';
  CloseHandle(h);
  if (!ok) text.clear();
  return ok;
}

namespace {

// The text is assigned only after the file was read to its end without an error, so a failure
// leaves the caller's string as it was.
bool ReadUtf8Text(const std::wstring& path, std::wstring& text, uint64_t* fileBytes) {
  if (path.empty()) return false;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return false;
  struct stat st;
  if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return false;
  }
  if (fileBytes) *fileBytes = static_cast<uint64_t>(st.st_size);
  std::string bytes;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.append(chunk, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return false;
  // Also correct for fewer than three bytes: compare shortens its range and reports a difference.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  text = Utf8ToUtf16(bytes);
  return true;
}

}  // namespace

bool ReadTextFileChs(const std::wstring& path, std::wstring& text) {
  std::wstring decoded;
  if (!ReadUtf8Text(path, decoded, nullptr)) return false;
  text = decoded;
  return true;
}

bool ReadTextFileChsToBuffer(const std::wstring& path, void* buffer, size_t bufferBytes) {
  if (!buffer) return false;
  struct stat st;
  // Turns away large files before reading them; the decoded text still has to pass its own test
  // below.
  if (path.empty() || ::stat(Utf8(path).c_str(), &st) != 0 ||
      static_cast<uint64_t>(st.st_size) >= bufferBytes)
    return false;
  std::wstring decoded;
  if (!ReadUtf8Text(path, decoded, nullptr)) return false;
  size_t bytes = decoded.size() * sizeof(wchar_t);
  // Decoding widens the text. With a 4-byte wchar_t a 10-byte ASCII file passes the first test for
  // a 32-byte buffer, but needs 40 bytes and is refused here.
  if (bytes > bufferBytes) return false;
  std::memcpy(buffer, decoded.data(), bytes);
  return true;
}

bool RemoveFile(const std::wstring& path) { return _wremove(path.c_str()) == 0; }

bool MovePath(const std::wstring& source, const std::wstring& target, int renameOnCollision) {
  // Only the value 1 asks for a new name; other non-zero values act like 0.
  FILEOP_FLAGS flags = FOF_NO_UI | (renameOnCollision == 1 ? FOF_RENAMEONCOLLISION : 0);
  return ShellTransfer(FO_MOVE, source, target, flags) == 0;
}

bool CopyPath(const std::wstring& source, const std::wstring& target, int renameOnCollision) {
  FILEOP_FLAGS flags = FOF_NO_UI | (renameOnCollision == 1 ? FOF_RENAMEONCOLLISION : 0);
  return ShellTransfer(FO_COPY, source, target, flags) == 0;
}

bool DeletePath(const std::wstring& path) {
  // This has to come before the shell call, which deletes a folder together with all it holds.
  if (IsProtectedFolder(path)) return false;
  return ShellTransfer(FO_DELETE, path, std::wstring(), FOF_NO_UI) == 0;
}

int CreateDirChain(const wchar_t* path) {
  if (!path) return 22;
  std::wstring copy = path;
  if (IsDirectory(copy)) return 0;
  while (copy.size() > 1 && copy.back() == L'/') copy.pop_back();
  // Makes the parents only: for "/a/b/c" it tries "/a" and "/a/b", and the last level follows
  // after the loop. Doubled slashes yield no extra level.
  for (size_t i = 0; i < copy.size(); ++i) {
    if (copy[i] != L'/') continue;
    // The root before a leading "/" always exists; Windows code failed on it.
    if (i == 0 || copy[i - 1] == L'/') continue;
    std::wstring prefix = copy.substr(0, i);
    if (_waccess(prefix.c_str(), 0) != 0 && _wmkdir(prefix.c_str()) != 0) return -1;
  }
  if (_wmkdir(copy.c_str()) == 0) return 0;
  // The call also fails when somebody else made the folder in the meantime, so the folder's
  // presence decides.
  return IsDirectory(copy) ? 0 : -1;
}

int CreateDirChainA(const char* path) {
  if (!path) return 22;
  std::wstring wide;
  if (!NarrowToWide(path, wide)) return -1;
  return CreateDirChain(wide.c_str());
}

int CreateFolderShell(const std::wstring& path) {
  if (PathExists(path)) return 0;
  int r = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  // The folder may appear between the test above and this call; that counts as success.
  return (r == ERROR_SUCCESS || r == ERROR_FILE_EXISTS || r == ERROR_ALREADY_EXISTS) ? 0 : -1;
}

int CreateParentFolder(const std::wstring& path) {
  if (PathExists(path)) return 0;
  std::wstring drive, folderPart, name, ext, lastFolder, folderPath;
  if (!SplitPathParts(path, drive, folderPart, name, ext, lastFolder, folderPath)) return -1;
  if (PathExists(folderPath)) return 0;
  int r = SHCreateDirectoryExW(nullptr, folderPath.c_str(), nullptr);
  return (r == ERROR_SUCCESS || r == ERROR_FILE_EXISTS || r == ERROR_ALREADY_EXISTS) ? 0 : -1;
}

// Prefixes keep their slash: "/a/b" is handled as "/", "/a/" and "/a/b". Failures of single levels
// are ignored, as the final test alone gives the result.
bool CreateFolderTreeUnlocked(const std::wstring& path) {
  if (path.empty()) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != L'/') continue;
    std::wstring prefix = path.substr(0, i + 1);
    if (!PathExists(prefix)) CreateDirectoryW(prefix.c_str(), nullptr);
  }
  if (!PathExists(path)) CreateDirectoryW(path.c_str(), nullptr);
  return PathExists(path);
}

bool DeleteFolderContents(const std::wstring& path, bool removeSubfolders) {
  std::wstring base, pattern;
  std::wstring trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == L'/') trimmed.pop_back();
  // The slashes are stripped first so that a link written as "link/" is still seen as a link.
  if (trimmed.empty() || IsSymlink(trimmed)) return false;
  if (IsRealFolder(trimmed)) {
    base = trimmed;
    pattern = L"*";
  } else {
    std::wstring folder, name;
    if (!PathSplitDir(trimmed, folder) || !PathSplitName(trimmed, name) || !HasWildcard(name))
      return false;
    // lstat of "link/" would follow the link; test the folder without its slash.
    std::wstring bare = folder;
    while (bare.size() > 1 && bare.back() == L'/') bare.pop_back();
    if (IsSymlink(bare) || !IsRealFolder(bare)) return false;
    base = folder;
    pattern = name;
  }
  if (IsProtectedFolder(base)) return false;
  // back() is valid here because an empty base was refused just above.
  if (base.back() != L'/') base += L'/';
  DeleteEntries(base, pattern, removeSubfolders);
  return true;
}

bool RemoveFolder(const std::wstring& path, bool removeSubfolders) {
  if (!DeleteFolderContents(path, removeSubfolders)) return false;
  // Fails while anything is left inside, so without removeSubfolders a single sub-folder makes the
  // result false.
  return RemoveDirectoryW(path.c_str()) != FALSE;
}
