/*
 * Reads and edits INI files behind the Windows private-profile calls, holding a file as a plain
 * list of lines so that comments and unknown lines survive an edit. Nothing is cached between
 * calls: the file is loaded, decoded by its byte-order mark and scanned for the section and then
 * the key. Readers take only the process mutex, because a writer replaces the file by rename and
 * they see either the old or the new one whole. A writer takes the mutex, then the lock file, and
 * loads only after that, so its edit starts from the latest contents.
 */
#include "win/profile.h"

#include "utf8.h"
#include "win/codepage.h"
#include "win/error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// One lock for every profile call of this process; writers also lock the file's lock file
// (LockFile), so that two processes never lose each other's update between read and rename.
std::mutex g_profileLock;

// Remembered from loading so that saving writes the same form back. A file that does not exist yet
// is created as UTF-8 without a mark.
enum class Encoding { Utf8, Utf8Bom, Utf16Le };

// Lines are stored without their line ends and otherwise untouched.
struct IniDocument {
  Encoding encoding = Encoding::Utf8;
  std::vector<std::wstring> lines;
};

std::string ToUtf8(const std::wstring& text) { return winlayer::Utf8FromWide(text); }
std::wstring FromUtf8(const char* bytes, size_t length) { return winlayer::WideFromUtf8(bytes, length); }

// wchar_t holds a whole code point here, so surrogate pairs are joined: bytes 3D D8 00 DE give
// units D83D and DE00, hence 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate becomes
// U+FFFD and an odd last byte is dropped.
std::wstring FromUtf16Le(const unsigned char* bytes, size_t length) {
  std::wstring out;
  out.reserve(length / 2);
  for (size_t i = 0; i + 1 < length; i += 2) {
    unsigned unit = bytes[i] | (bytes[i + 1] << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < length) {
      unsigned low = bytes[i + 2] | (bytes[i + 3] << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        // Steps over the low half; the loop's own increment steps over the high one.
        i += 2;
        continue;
      }
    }
    out += (unit >= 0xD800 && unit <= 0xDFFF) ? L'\xFFFD' : static_cast<wchar_t>(unit);
  }
  return out;
}

void AppendUtf16Le(std::string& out, const std::wstring& text) {
  auto put = [&out](unsigned unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  };
  for (wchar_t ch : text) {
    auto cp = static_cast<uint32_t>(ch);
    // Surrogate values and anything above 0x10FFFF have no UTF-16 form of their own. Replacing
    // them keeps the subtraction and shifts below within the range of valid pairs.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x10000) {
      put(cp);
    } else {
      // Reverses FromUtf16Le: 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose low
      // ten bits 0x200 give DE00.
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    }
  }
}

// Accepts CR LF, a lone CR or a lone LF, even mixed in one file. "a\r\n\r\nb\n" gives "a", "" and
// "b": empty lines count, but a final line end starts no further line, so repeated saves do not
// make the file grow.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') continue;
    lines.emplace_back(text, start, i - start);
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text, start, std::wstring::npos);
  return lines;
}

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

std::wstring Trim(const std::wstring& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool SameName(const std::wstring& a, const wchar_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

// "[name]" (blanks allowed around and inside the brackets).
std::optional<std::wstring> SectionName(const std::wstring& line) {
  size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) ++first;
  if (first >= line.size() || line[first] != L'[') return std::nullopt;
  // A missing "]" is tolerated and the rest of the line is the name; text after a "]" is ignored.
  // Both "[ a ] x" and "[a" name the section "a".
  size_t close = line.find(L']', first + 1);
  size_t end = close == std::wstring::npos ? line.size() : close;
  return Trim(line.substr(first + 1, end - first - 1));
}

// A key line is any line outside a section header that holds "=".
std::optional<std::wstring> KeyName(const std::wstring& line) {
  // Keeps a header such as "[a=b]" from passing as a key. Comment lines get no such test: ";x=1"
  // is the key ";x", which does not match "x".
  if (SectionName(line)) return std::nullopt;
  size_t eq = line.find(L'=');
  if (eq == std::wstring::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

// Expects a line that KeyName accepted. The value starts after the first "=", so "a=b=c" gives
// "b=c". One matching pair of outer quotes is removed after trimming, which lets a quoted value
// keep blanks at its ends.
std::wstring ValueOf(const std::wstring& line) {
  std::wstring value = Trim(line.substr(line.find(L'=') + 1));
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

// The first header with a matching name wins; a later section of the same name is never searched
// for keys.
std::optional<size_t> FindSection(const IniDocument& doc, const wchar_t* section) {
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    auto name = SectionName(doc.lines[i]);
    if (name && SameName(*name, section)) return i;
  }
  return std::nullopt;
}

// One past the last line of the section whose header is at headerLine.
size_t SectionEnd(const IniDocument& doc, size_t headerLine) {
  // The last section has no header after it and runs to the end of the file.
  size_t i = headerLine + 1;
  while (i < doc.lines.size() && !SectionName(doc.lines[i])) ++i;
  return i;
}

// Looks only between this header and the next. Of duplicate keys the first is found, so reading
// and writing agree on the same line.
std::optional<size_t> FindKey(const IniDocument& doc, size_t headerLine, const wchar_t* key) {
  size_t end = SectionEnd(doc, headerLine);
  for (size_t i = headerLine + 1; i < end; ++i) {
    auto name = KeyName(doc.lines[i]);
    if (name && SameName(*name, key)) return i;
  }
  return std::nullopt;
}

// fileName must not be null, since a std::wstring is built from it; callers test it first.
std::string NarrowPath(LPCWSTR fileName) { return ToUtf8(fileName); }

// false with the last error set when the file exists but cannot be read; a missing file is
// an empty document (found = false).
bool LoadDocument(const std::string& path, IniDocument& doc, bool& found) {
  found = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means that a folder in the path is really a file, so nothing can exist at that path
    // and it counts as missing too.
    if (errno == ENOENT || errno == ENOTDIR) return true;
    SetLastErrorFromErrno();
    return false;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastErrorFromErrno();
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  found = true;

  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  std::wstring text;
  // The mark chooses the encoding and is then skipped; left in the text it would stand before the
  // first "[" and hide that header from SectionName.
  if (bytes.size() >= 2 && raw[0] == 0xFF && raw[1] == 0xFE) {
    doc.encoding = Encoding::Utf16Le;
    text = FromUtf16Le(raw + 2, bytes.size() - 2);
  } else if (bytes.size() >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF) {
    doc.encoding = Encoding::Utf8Bom;
    text = FromUtf8(bytes.data() + 3, bytes.size() - 3);
  } else {
    doc.encoding = Encoding::Utf8;
    text = FromUtf8(bytes.data(), bytes.size());
  }
  doc.lines = SplitLines(text);
  return true;
}

// Ends each line with CR LF whatever the file used before, including a last line that had no line
// end.
std::string Serialise(const IniDocument& doc) {
  std::string out;
  if (doc.encoding == Encoding::Utf16Le) {
    out = "\xFF\xFE";
    for (const auto& line : doc.lines) AppendUtf16Le(out, line + L"\r\n");
    return out;
  }
  if (doc.encoding == Encoding::Utf8Bom) out = "\xEF\xBB\xBF";
  for (const auto& line : doc.lines) out += ToUtf8(line) + "\r\n";
  return out;
}

// INI files hold the user's settings, paths among them: only the user reads them.
constexpr mode_t kProfileMode = 0600;

// write may take only part of the bytes, so the loop goes on from what was accepted. A return of 0
// counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The file a write replaces: a symbolic link is followed, so the link keeps pointing at the
// settings (and two links to one file share its lock).
std::string WriteTarget(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself, where stat would report on the file behind it. If the link
  // cannot be resolved, the given path is used as it is.
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      std::string target = resolved;
      free(resolved);
      return target;
    }
  }
  return path;
}

// The folder keeps its slash, so folder + name gives the path again: "/a/b.ini" splits into "/a/"
// and "b.ini", and a bare "b.ini" has an empty folder.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// An exclusive flock on ".<name>.lock" beside the file, held from the read to the rename. The
// lock file stays: removing it would let a third writer lock a new one while the second holds
// the old.
class LockFile {
 public:
  explicit LockFile(const std::string& target) {
    std::string folder, name;
    SplitPath(target, folder, name);
    m_fd = open((folder + "." + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);  // less the umask
    if (m_fd < 0) return;
    // Waits until the other holder is done, and starts again when a signal interrupts the wait.
    // The constructor reports failure only through Held, which must be checked before the file is
    // touched.
    while (flock(m_fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      close(m_fd);
      m_fd = -1;
      return;
    }
  }
  ~LockFile() {
    if (m_fd >= 0) close(m_fd);  // closing drops the lock
  }
  // A copy would close the same descriptor too, dropping the lock while the other object still
  // counts on it.
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// A writer killed between writing and renaming leaves ".<name>.XXXXXX" behind. Called with the
// lock held, so no live writer owns such a file.
void RemoveStaleTemporaries(const std::string& target) {
  std::string folder, name;
  SplitPath(target, folder, name);
  const std::string prefix = "." + name + ".";
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string entryName = entry->d_name;
    // mkostemp fills in exactly six letters or digits. For "a.ini" the name ".a.ini.Ab3xYz"
    // matches, while ".a.ini.lock" has only four characters after the prefix and is kept.
    if (entryName.size() != prefix.size() + 6 || entryName.compare(0, prefix.size(), prefix) != 0) continue;
    bool temporary = std::all_of(entryName.begin() + static_cast<ptrdiff_t>(prefix.size()), entryName.end(),
                                 [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    if (temporary) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// Writes the document to a temporary file in the target's folder and renames it over the
// target (WriteTarget). Caller holds the target's LockFile.
bool SaveDocument(const std::string& target, const IniDocument& doc) {
  struct stat info {};
  // An older file keeps the owner's bits; group and others lose theirs.
  mode_t mode = stat(target.c_str(), &info) == 0 ? (info.st_mode & 0700) : kProfileMode;

  std::string folder, name;
  SplitPath(target, folder, name);
  // The temporary must be in the target's folder because rename cannot cross file systems.
  std::string temp = folder + "." + name + ".XXXXXX";
  // Writes the chosen name back into temp, which the rename and the unlink below rely on.
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  // fsync comes before the rename, so that after a crash the target's name does not lead to a file
  // whose data never reached the disk.
  bool ok = WriteAll(fd, Serialise(doc)) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // The close and unlink that follow may overwrite errno, and the caller should learn about the
  // first failure.
  int savedErrno = errno;
  // close can report a write error that was delayed until now; the new file must then not replace
  // the old one.
  if (close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && rename(temp.c_str(), target.c_str()) == 0) {
    RemoveStaleTemporaries(target);
    return true;
  }
  // ok is still true here only when the rename itself failed, so errno is that call's.
  if (ok) savedErrno = errno;
  unlink(temp.c_str());
  errno = savedErrno;
  SetLastErrorFromErrno();
  return false;
}

// Null counts as having no break, so the optional key and value can be passed straight in.
bool HasLineBreak(LPCWSTR text) { return text && wcspbrk(text, L"\r\n") != nullptr; }

// size must be at least 1. With size 4, "hello" is stored as "hel" plus the terminator, 3 is
// returned and the last error is ERROR_MORE_DATA.
DWORD CopyText(const std::wstring& text, LPWSTR buffer, DWORD size) {
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = L'\0';
  if (n < text.size()) SetLastError(ERROR_MORE_DATA);
  return static_cast<DWORD>(n);
}

// Builds the Windows double-null list: "ab" and "c" take 5 characters plus a closing null, and 5
// is returned. With size 5 the first 3 are copied, two nulls follow and 3 is returned. No names
// give an empty string and 0.
DWORD CopyList(const std::vector<std::wstring>& names, LPWSTR buffer, DWORD size) {
  std::wstring list;
  for (const auto& name : names) {
    list += name;
    list += L'\0';
  }
  if (list.size() + 1 <= size) {
    std::copy(list.begin(), list.end(), buffer);
    buffer[list.size()] = L'\0';
    return static_cast<DWORD>(list.size());
  }
  SetLastError(ERROR_MORE_DATA);
  // With size 1 there is no room for two terminators, and size - 2 would wrap around.
  if (size < 2) {
    buffer[0] = L'\0';
    return 0;
  }
  std::copy_n(list.data(), size - 2, buffer);
  buffer[size - 2] = L'\0';
  buffer[size - 1] = L'\0';
  return size - 2;
}

std::vector<std::wstring> SectionNames(const IniDocument& doc) {
  std::vector<std::wstring> names;
  for (const auto& line : doc.lines)
    if (auto name = SectionName(line)) names.push_back(*name);
  return names;
}

std::vector<std::wstring> KeyNames(const IniDocument& doc, size_t headerLine) {
  std::vector<std::wstring> names;
  size_t end = SectionEnd(doc, headerLine);
  for (size_t i = headerLine + 1; i < end; ++i)
    if (auto name = KeyName(doc.lines[i])) names.push_back(*name);
  return names;
}

// The value of section/key, or nothing when either is missing. Caller holds the lock.
std::optional<std::wstring> LookUp(const IniDocument& doc, LPCWSTR section, LPCWSTR key) {
  auto header = FindSection(doc, section);
  if (!header) return std::nullopt;
  auto line = FindKey(doc, *header, key);
  if (!line) return std::nullopt;
  return ValueOf(doc.lines[*line]);
}

}  // namespace

// A null section lists the section names and a null key lists the keys of the section; otherwise
// one value is copied. Trailing blanks are cut from the default but not from a quoted value.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD size, LPCWSTR fileName) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring fallback = defaultValue ? defaultValue : L"";
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();

  // A missing or unreadable file reads as an empty one.
  IniDocument doc;
  bool found = false;
  if (fileName) {
    std::lock_guard<std::mutex> lock(g_profileLock);
    LoadDocument(NarrowPath(fileName), doc, found);
  }
  // Set after loading, to cover an error left by LoadDocument, and before copying, so that an
  // ERROR_MORE_DATA from the copy survives.
  SetLastError(fileName ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);

  if (!section) return CopyList(SectionNames(doc), buffer, size);
  if (!key) {
    auto header = FindSection(doc, section);
    return CopyList(header ? KeyNames(doc, *header) : std::vector<std::wstring>{}, buffer, size);
  }
  if (auto value = LookUp(doc, section, key)) return CopyText(*value, buffer, size);
  DWORD copied = CopyText(fallback, buffer, size);
  // Tells the default from a stored value. When the default was cut short, ERROR_MORE_DATA stays
  // instead.
  if (fileName && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_FILE_NOT_FOUND);
  return copied;
}

// Returns the value at full length, with no buffer to cut it. False means the key was not found or
// the file could not be read; an existing key with an empty value gives true.
bool WinGetPrivateProfileValue(LPCWSTR section, LPCWSTR key, std::wstring& value, LPCWSTR fileName) {
  value.clear();
  if (!section || !key || !fileName) return false;
  IniDocument doc;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(g_profileLock);
    LoadDocument(NarrowPath(fileName), doc, found);
  }
  auto text = LookUp(doc, section, key);
  if (!text) return false;
  value = std::move(*text);
  return true;
}

// Reads the leading digits and stops at the first other character: "12abc" gives 12, "0x1F" gives
// 31 and "abc" gives 0. The default is used only when the key is missing or its value is empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  if (!section || !key || !fileName) return static_cast<UINT>(defaultValue);
  IniDocument doc;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(g_profileLock);
    LoadDocument(NarrowPath(fileName), doc, found);
  }
  auto value = LookUp(doc, section, key);
  if (!value || value->empty()) return static_cast<UINT>(defaultValue);

  const std::wstring& text = *value;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
    base = 16;
    i += 2;
  }
  uint32_t result = 0;
  for (; i < text.size(); ++i) {
    wchar_t ch = text[i];
    unsigned digit;
    if (ch >= L'0' && ch <= L'9') digit = ch - L'0';
    else if (base == 16 && ch >= L'a' && ch <= L'f') digit = ch - L'a' + 10;
    else if (base == 16 && ch >= L'A' && ch <= L'F') digit = ch - L'A' + 10;
    else break;
    // Unsigned arithmetic wraps on overflow: "4294967296" gives 0.
    result = result * base + digit;
  }
  // A negative number comes back as its 32-bit two's complement: "-5" gives 0xFFFFFFFB, which is
  // -5 again when cast to INT.
  return negative ? 0u - result : result;
}

// A null key deletes the whole section and a null value deletes the key; otherwise the key is
// changed or added.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!section) {
    // On Windows this call flushes cached profile data; nothing is cached here, so there is
    // nothing to do.
    if (!key && !value) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A line break would split the entry on the next load and could turn part of a value into a key
  // or a section header.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  // Resolved before locking, so that the lock, the load and the rename all concern the same file.
  std::string path = WriteTarget(NarrowPath(fileName));
  std::lock_guard<std::mutex> lock(g_profileLock);
  LockFile fileLock(path);
  if (!fileLock.Held()) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  IniDocument doc;
  bool found = false;
  // Going on after a failed read would save a nearly empty document over the existing settings.
  if (!LoadDocument(path, doc, found)) return FALSE;

  auto header = FindSection(doc, section);
  if (!key) {
    // Deleting what is not there succeeds without rewriting the file.
    if (!header) return TRUE;
    doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(*header),
                    doc.lines.begin() + static_cast<ptrdiff_t>(SectionEnd(doc, *header)));
    return SaveDocument(path, doc);
  }

  std::optional<size_t> line = header ? FindKey(doc, *header, key) : std::nullopt;
  if (!value) {
    if (!line) return TRUE;
    doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(*line));
    return SaveDocument(path, doc);
  }

  if (line) {
    std::wstring& text = doc.lines[*line];
    // Everything up to the "=" stays, so the key keeps its spelling and blanks: "Name =old"
    // becomes "Name =new".
    text = text.substr(0, text.find(L'=') + 1) + value;
  } else if (header) {
    // After the section's last non-empty line, so blank lines before the next section stay.
    size_t at = SectionEnd(doc, *header);
    while (at > *header + 1 && Trim(doc.lines[at - 1]).empty()) --at;
    doc.lines.insert(doc.lines.begin() + static_cast<ptrdiff_t>(at), std::wstring(key) + L"=" + value);
  } else {
    // A missing file arrives here as well, as a document without lines, and the save then creates
    // it.
    doc.lines.push_back(L"[" + std::wstring(section) + L"]");
    doc.lines.push_back(std::wstring(key) + L"=" + value);
  }
  return SaveDocument(path, doc);
}
