/*
 * Implements registry calls over two hives. Current-user keys are folders below the user's
 * configuration directory, each with its values in one text file; the machine hive is a small
 * read-only set computed from system information. Calls turn an HKEY into a private KeyRef copy
 * through Resolve, check its access bits, then load the values. Changes hold StoreWriteLock across
 * read, edit and rename, while readers take no store lock and rely on the rename to see a whole
 * file. Handles made by OpenOrCreate stay in g_handles until RegCloseKey.
 */
#include "win/registry.h"

#include "fs_internal.h"
#include "machine_info.h"
#include "win/codepage.h"
#include "win/error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Hive { User, Machine };

// What an open handle stands for. It names a path and holds no open file, so a key can be deleted
// while handles to it exist; LoadValues then reports that. An empty path is the hive's root.
struct KeyRef {
  Hive hive = Hive::User;
  std::vector<std::string> path;  // folded and escaped components
  REGSAM access = 0;
};

// The data is the raw bytes as the caller passed them, whatever the type. Nothing adds or checks a
// string terminator.
struct Value {
  std::wstring name;
  DWORD type = REG_NONE;
  std::string data;
};

// Open handles are heap KeyRefs; the set tells a live handle from a stale or foreign one.
std::mutex g_handlesLock;  // guards g_handles
std::unordered_set<KeyRef*> g_handles;

// Serialises this process's writers; other processes are kept out by the lock file.
std::mutex g_storeLock;

// The leading "." keeps this name apart from sub-key folders, since EscapeComponent never yields a
// name that starts with one.
constexpr const char* kValuesFile = ".values";
// The first line of a values file must equal this exactly, or ReadValues treats the file as
// holding no values.
constexpr const char* kHeader = "qpx-registry 1";
// Rights that count as writing. Asking for any one of them on a machine key makes the open fail.
constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE |
                                0x00040000L /*WRITE_DAC*/ | 0x00080000L /*WRITE_OWNER*/;

bool IsPredefined(HKEY key) {
  return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT ||
         key == HKEY_USERS;
}

// Copies the key out, so the caller works without the handle lock and is unaffected if another
// thread closes the handle meanwhile.
LSTATUS Resolve(HKEY key, KeyRef& out) {
  if (key == HKEY_CURRENT_USER) {
    out = KeyRef{Hive::User, {}, KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  if (key == HKEY_LOCAL_MACHINE) {
    out = KeyRef{Hive::Machine, {}, KEY_READ};
    return ERROR_SUCCESS;
  }
  if (key == HKEY_CLASSES_ROOT || key == HKEY_USERS) return ERROR_FILE_NOT_FOUND;  // no keys
  std::lock_guard guard(g_handlesLock);
  auto* ref = reinterpret_cast<KeyRef*>(key);
  // The pointer is looked up by its value before it is dereferenced, so a closed or invented
  // handle gives an error, not a read of freed memory.
  if (!key || !g_handles.count(ref)) return ERROR_INVALID_HANDLE;
  out = *ref;
  return ERROR_SUCCESS;
}

std::wstring FoldCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = WinCharToLower(c);
  return out;
}

// A key name as a file name: folded to lower case (names match without regard to case),
// "%", "/", control characters and a leading "." escaped, so no name can leave its folder
// or meet the store's own files.
std::string EscapeComponent(std::wstring_view name) {
  // Folding comes before escaping, so the upper-case hex digits added below stay as they are.
  // "A/B" becomes "a%2Fb" and ".x" becomes "%2Ex". Escaping "%" itself keeps a key really named
  // "a%2fb" apart from the first.
  std::string utf8 = winlayer::Utf8FromWide(FoldCase(name));
  std::string out;
  static const char* kHex = "0123456789ABCDEF";
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '%' || c == '/' || c < 0x20 || (i == 0 && c == '.')) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Empty parts are skipped, so doubled, leading and trailing backslashes do not matter:
// "Software\\My/App\" gives "software" and "my%2Fapp". A null or empty sub-key gives no parts and
// so means the base key itself.
std::vector<std::string> SplitKeyPath(LPCWSTR subKey) {
  std::vector<std::string> parts;
  if (!subKey) return parts;
  std::wstring_view rest(subKey);
  while (!rest.empty()) {
    size_t cut = rest.find(L'\\');
    std::wstring_view part = rest.substr(0, cut);
    if (!part.empty()) parts.push_back(EscapeComponent(part));
    if (cut == std::wstring_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return parts;
}

fs::path UserStoreRoot() {
  fs::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored; otherwise the store would move with the current
  // directory.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    base = fs::path(winlayer::HomeDirUtf8()) / ".config";
  }
  return base / "qpx" / "registry" / "HKEY_CURRENT_USER";
}

fs::path KeyFolder(const std::vector<std::string>& path) {
  fs::path dir = UserStoreRoot();
  // Appending an absolute component to an fs::path would replace the whole path; the escaped "/"
  // in each component rules that out.
  for (const std::string& part : path) dir /= part;
  return dir;
}

bool NameEquals(std::wstring_view a, std::wstring_view b) {
  // Lengths can be compared first because FoldCase replaces characters one for one.
  return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

// ---- the values file ----

std::string EscapeName(const std::wstring& name) {
  std::string utf8 = winlayer::Utf8FromWide(name);
  std::string out;
  static const char* kHex = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if (c == '%' || c < 0x20) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An empty input is valid and gives empty data. After a false return the output may hold a partly
// decoded result, so callers must discard it.
bool DecodeHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

bool UnescapeName(std::string_view text, std::wstring& name) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      utf8 += text[i];
      continue;
    }
    std::string byte;
    // Both digits after "%" must be present: in "%41" at index 0, i + 2 is 2 and below 3, while
    // "%4" is refused.
    if (i + 2 >= text.size()) return false;
    if (!DecodeHex(text.substr(i + 1, 2), byte)) return false;
    utf8 += byte;
    i += 2;
  }
  // Converted after all bytes are collected, since an escape stands for one byte and not for a
  // character.
  name = winlayer::WideFromUtf8(utf8);
  return true;
}

// Reads records of the form name, tab, decimal type, tab, hex data. A missing file means a key
// without values.
std::vector<Value> ReadValues(const fs::path& dir) {
  std::vector<Value> values;
  std::ifstream in(dir / kValuesFile, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kHeader) return values;
  while (std::getline(in, line)) {
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    // A record that is malformed in its tabs, name or hex data is skipped alone; the others still
    // load.
    if (tab2 == std::string::npos) continue;
    Value v;
    std::string_view view(line);
    if (!UnescapeName(view.substr(0, tab1), v.name)) continue;
    v.type = static_cast<DWORD>(std::strtoul(line.c_str() + tab1 + 1, nullptr, 10));
    if (!DecodeHex(view.substr(tab2 + 1), v.data)) continue;
    values.push_back(std::move(v));
  }
  return values;
}

// Replaces the values file in one rename, so a reader sees the old or the new file whole.
LSTATUS WriteValues(const fs::path& dir, const std::vector<Value>& values) {
  fs::path file = dir / kValuesFile;
  // A key without values has no values file. The folder remains, so the key itself still exists.
  if (values.empty()) {
    if (unlink(file.c_str()) != 0 && errno != ENOENT) return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
  }
  std::ostringstream text;
  static const char* kHex = "0123456789abcdef";
  text << kHeader << '\n';
  for (const Value& v : values) {
    text << EscapeName(v.name) << '\t' << v.type << '\t';
    for (unsigned char c : v.data) text << kHex[c >> 4] << kHex[c & 15];
    text << '\n';
  }
  std::string bytes = text.str();
  static std::atomic<unsigned> counter{0};
  // Process id and counter make the name unique among running writers, for example
  // ".values.tmp-4321-0". The leading "." hides a leftover from HasSubKeys.
  fs::path temp = dir / (std::string(kValuesFile) + ".tmp-" + std::to_string(getpid()) + "-" +
                         std::to_string(counter++));
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return WinErrorFromErrno(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in for it.
      int err = n < 0 ? errno : EIO;
      close(fd);
      unlink(temp.c_str());
      return WinErrorFromErrno(err);
    }
    done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (fsync(fd) != 0 || close(fd) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return WinErrorFromErrno(err);
  }
  if (rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return WinErrorFromErrno(err);
  }
  return ERROR_SUCCESS;
}

// Holds the store for one change: this process's writers by the mutex, other processes by
// flock on a file at the store's root.
class StoreWriteLock {
 public:
  // The mutex is not recursive, so code that holds this lock must not call anything that takes it
  // again, such as RegSetValueExW or a creating OpenOrCreate.
  StoreWriteLock() : m_guard(g_storeLock) {
    fs::path root = UserStoreRoot();
    std::error_code ec;
    // The root must exist before the lock file can be created in it; on first use it does not.
    fs::create_directories(root, ec);
    m_fd = open((root / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0) flock(m_fd, LOCK_EX);
  }
  ~StoreWriteLock() {
    if (m_fd >= 0) close(m_fd);  // releases the flock
  }
  StoreWriteLock(const StoreWriteLock&) = delete;
  StoreWriteLock& operator=(const StoreWriteLock&) = delete;

 private:
  // Taken before the constructor body runs and released after the destructor body, so the flock is
  // held strictly inside the mutex.
  std::lock_guard<std::mutex> m_guard;
  int m_fd = -1;
};

// ---- the machine's keys ----

const std::vector<std::string>& MachineCurrentVersionPath() {
  // Lower case, because it is compared with components that EscapeComponent has folded.
  static const std::vector<std::string> path = {"software", "microsoft", "windows nt",
                                                "currentversion"};
  return path;
}

// The 32-bit view's Wow6432Node holds the same machine values as the 64-bit one.
std::vector<std::string> MachinePathWithoutWow(std::vector<std::string> path) {
  if (path.size() >= 2 && path[0] == "software" && path[1] == "wow6432node")
    path.erase(path.begin() + 1);
  return path;
}

// True for the known path and each shorter start of it, the empty root included.
// Software\Microsoft exists; Software\Other does not, nor does anything below the last component.
bool MachineKeyExists(const std::vector<std::string>& rawPath) {
  std::vector<std::string> path = MachinePathWithoutWow(rawPath);
  const auto& known = MachineCurrentVersionPath();
  if (path.size() > known.size()) return false;
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i] != known[i]) return false;
  return true;
}

Value StringValue(const wchar_t* name, const std::wstring& text) {
  Value v{name, REG_SZ, {}};
  // The terminator is part of the data, as is usual for REG_SZ: "19045" takes (5 + 1) *
  // sizeof(wchar_t) bytes.
  v.data.assign(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
  return v;
}

Value DwordValue(const wchar_t* name, DWORD number) {
  Value v{name, REG_DWORD, {}};
  v.data.assign(reinterpret_cast<const char*>(&number), sizeof(number));
  return v;
}

std::vector<Value> MachineValues(const std::vector<std::string>& path) {
  std::vector<Value> values;
  // The keys on the way to this one exist but have no values.
  if (MachinePathWithoutWow(path) != MachineCurrentVersionPath()) return values;
  std::string pretty;
  if (winlayer::OsPrettyName(pretty))
    values.push_back(StringValue(L"ProductName", winlayer::WideFromUtf8(pretty)));
  winlayer::KernelVersion kernel = winlayer::CurrentKernelVersion();
  std::wstring build = std::to_wstring(kernel.build);
  values.push_back(StringValue(L"CurrentBuild", build));
  values.push_back(StringValue(L"CurrentBuildNumber", build));
  values.push_back(DwordValue(L"UBR", kernel.revision));
  values.push_back(DwordValue(L"CurrentMajorVersionNumber", kernel.major));
  values.push_back(DwordValue(L"CurrentMinorVersionNumber", kernel.minor));
  return values;
}

LSTATUS LoadValues(const KeyRef& key, std::vector<Value>& values) {
  if (key.hive == Hive::Machine) {
    values = MachineValues(key.path);
    return ERROR_SUCCESS;
  }
  fs::path dir = KeyFolder(key.path);
  std::error_code ec;
  // A handle can outlive its key's folder, which is reported as a deleted key. The root is exempt,
  // as it exists even before anything has been stored.
  if (!key.path.empty() && !fs::is_directory(dir, ec)) return ERROR_KEY_DELETED;
  values = ReadValues(dir);
  return ERROR_SUCCESS;
}

LSTATUS OpenOrCreate(HKEY base, LPCWSTR subKey, REGSAM access, bool create, PHKEY result,
                     LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // KEY_WOW64_RES covers both view bits. Asking for the 32-bit and the 64-bit view at once is an
  // error; a single one is accepted and dropped below, since both views share one store.
  if ((access & KEY_WOW64_RES) == KEY_WOW64_RES) return ERROR_INVALID_PARAMETER;
  KeyRef parent;
  if (LSTATUS status = Resolve(base, parent); status != ERROR_SUCCESS) return status;

  KeyRef key{parent.hive, parent.path, access & ~static_cast<REGSAM>(KEY_WOW64_RES)};
  for (std::string& part : SplitKeyPath(subKey)) key.path.push_back(std::move(part));

  DWORD created = REG_OPENED_EXISTING_KEY;
  if (key.hive == Hive::Machine) {
    bool exists = MachineKeyExists(key.path);
    // Creating a machine key that exists, without write rights, simply opens it. Creating a
    // missing one is denied, whereas opening a missing one gives "not found".
    if (create && (!exists || (access & kWriteAccess))) return ERROR_ACCESS_DENIED;
    if (!exists) return ERROR_FILE_NOT_FOUND;
    if (access & kWriteAccess) return ERROR_ACCESS_DENIED;
  } else {
    fs::path dir = KeyFolder(key.path);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      StoreWriteLock lock;
      // Tested again under the lock, because another writer may have created the key since the
      // first test. In that case the disposition stays "opened existing".
      if (!fs::is_directory(dir, ec)) {
        if (!fs::create_directories(dir, ec) && !fs::is_directory(dir))
          return ec ? WinErrorFromErrno(ec.value()) : ERROR_CANTWRITE;
        created = REG_CREATED_NEW_KEY;
      }
    }
  }
  if (disposition) *disposition = created;
  // The handle set does not own this object; RegCloseKey deletes it.
  auto* handle = new KeyRef(std::move(key));
  {
    std::lock_guard guard(g_handlesLock);
    g_handles.insert(handle);
  }
  *result = reinterpret_cast<HKEY>(handle);
  return ERROR_SUCCESS;
}

// key\subKey as a user-store folder for deletion; the roots themselves are never deleted.
LSTATUS DeletionTarget(HKEY base, LPCWSTR subKey, fs::path& dir) {
  KeyRef key;
  if (LSTATUS status = Resolve(base, key); status != ERROR_SUCCESS) return status;
  for (std::string& part : SplitKeyPath(subKey)) key.path.push_back(std::move(part));
  if (key.hive == Hive::Machine)
    return MachineKeyExists(key.path) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  if (key.path.empty()) return ERROR_ACCESS_DENIED;
  dir = KeyFolder(key.path);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return ERROR_FILE_NOT_FOUND;
  return ERROR_SUCCESS;
}

// Sub-keys are the folder's entries that do not start with "." (escaping keeps key names
// from starting with one).
bool HasSubKeys(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (!name.empty() && name[0] != '.') return true;
  }
  return false;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  return OpenOrCreate(key, subKey, access, false, result, nullptr);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                        DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES* securityAttributes, PHKEY result,
                        LPDWORD disposition) {
  return OpenOrCreate(key, subKey, access, true, result, disposition);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                         LPBYTE data, LPDWORD dataBytes) {
  // A buffer without a size cannot be filled safely, so that pair is refused.
  if (reserved || (data && !dataBytes)) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (LSTATUS status = Resolve(key, ref); status != ERROR_SUCCESS) return status;
  if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<Value> values;
  if (LSTATUS status = LoadValues(ref, values); status != ERROR_SUCCESS) return status;
  // A null name means the key's default value, which is stored under the empty name.
  std::wstring_view name = valueName ? valueName : L"";
  for (const Value& v : values) {
    if (!NameEquals(v.name, name)) continue;
    DWORD size = static_cast<DWORD>(v.data.size());
    if (type) *type = v.type;
    // Without a buffer the call reports type and size, so a caller can ask first and allocate. A
    // buffer that is too small also gets the needed size, with ERROR_MORE_DATA and no data copied.
    if (!data) {
      if (dataBytes) *dataBytes = size;
      return ERROR_SUCCESS;
    }
    if (*dataBytes < size) {
      *dataBytes = size;
      return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, v.data.data(), size);
    *dataBytes = size;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                       const BYTE* data, DWORD dataBytes) {
  if (!data && dataBytes) return ERROR_NOACCESS;
  KeyRef ref;
  if (LSTATUS status = Resolve(key, ref); status != ERROR_SUCCESS) return status;
  if (ref.hive == Hive::Machine || !(ref.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // Must be held before the values are loaded. The whole file is rewritten, so a change made by
  // another writer between load and write would be lost.
  StoreWriteLock lock;
  std::vector<Value> values;
  if (LSTATUS status = LoadValues(ref, values); status != ERROR_SUCCESS) return status;
  std::wstring name = valueName ? valueName : L"";
  // Null data with a length of 0 is allowed and stores an empty value.
  std::string bytes(reinterpret_cast<const char*>(data), data ? dataBytes : 0);
  bool replaced = false;
  for (Value& v : values) {
    if (!NameEquals(v.name, name)) continue;
    // Type and data are replaced, but the name keeps the spelling of its first write.
    v.type = type;
    v.data = bytes;
    replaced = true;
    break;
  }
  if (!replaced) values.push_back(Value{name, type, bytes});
  // Only the root is created on demand. For other keys a missing folder has already ended the call
  // in LoadValues, so a write cannot bring a deleted key back.
  if (ref.path.empty()) {
    std::error_code ec;
    fs::create_directories(KeyFolder(ref.path), ec);
  }
  return WriteValues(KeyFolder(ref.path), values);
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  KeyRef ref;
  if (LSTATUS status = Resolve(key, ref); status != ERROR_SUCCESS) return status;
  if (ref.hive == Hive::Machine || !(ref.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  StoreWriteLock lock;
  std::vector<Value> values;
  if (LSTATUS status = LoadValues(ref, values); status != ERROR_SUCCESS) return status;
  std::wstring_view name = valueName ? valueName : L"";
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (!NameEquals(it->name, name)) continue;
    values.erase(it);
    // Returns at once, as erase has invalidated the iterator. Removing the last value makes
    // WriteValues delete the file.
    return WriteValues(KeyFolder(ref.path), values);
  }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegCloseKey(HKEY key) {
  if (IsPredefined(key)) return ERROR_SUCCESS;
  auto* ref = reinterpret_cast<KeyRef*>(key);
  {
    std::lock_guard guard(g_handlesLock);
    // Erasing under the lock decides which caller owns the object: if two threads close the same
    // handle, one gets ERROR_INVALID_HANDLE and the delete runs once.
    if (!key || !g_handles.erase(ref)) return ERROR_INVALID_HANDLE;
  }
  delete ref;
  return ERROR_SUCCESS;
}

LSTATUS SHDeleteEmptyKeyW(HKEY key, LPCWSTR subKey) {
  fs::path dir;
  if (LSTATUS status = DeletionTarget(key, subKey, dir); status != ERROR_SUCCESS) return status;
  StoreWriteLock lock;
  std::error_code ec;
  // Repeats the test of DeletionTarget now that the lock is held; the emptiness test that follows
  // must also hold until the removal.
  if (!fs::is_directory(dir, ec)) return ERROR_FILE_NOT_FOUND;
  if (HasSubKeys(dir) || !ReadValues(dir).empty()) return ERROR_KEY_HAS_CHILDREN;
  fs::remove_all(dir, ec);
  return ec ? WinErrorFromErrno(ec.value()) : ERROR_SUCCESS;
}

// Removes the key with all its values and sub-keys. Handles still open below it stay valid for
// RegCloseKey, but value calls on them report ERROR_KEY_DELETED.
LSTATUS SHDeleteKeyW(HKEY key, LPCWSTR subKey) {
  fs::path dir;
  if (LSTATUS status = DeletionTarget(key, subKey, dir); status != ERROR_SUCCESS) return status;
  StoreWriteLock lock;
  std::error_code ec;
  // remove_all removes symbolic links themselves, never what they point to.
  fs::remove_all(dir, ec);
  return ec ? WinErrorFromErrno(ec.value()) : ERROR_SUCCESS;
}
