#include "win/module.h"

#include "fs_internal.h"
#include "win/error.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

// The files a module name may stand for, in search order. Every candidate holds a "/", so
// dlopen never searches the system's library path.
std::vector<std::string> Candidates(const std::string& name) {
  size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::vector<std::string> bases;
  size_t dot = base.rfind('.');
  if (EndsWithNoCase(base, ".dll") || EndsWithNoCase(base, ".so")) {
    std::string stem = base.substr(0, dot);
    bases = {stem + ".so", "lib" + stem + ".so"};
  } else if (dot == std::string::npos || dot + 1 == base.size()) {
    // No extension ("name" or "name."): ".dll" is implied, as on Windows.
    std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
    bases = {stem + ".so", "lib" + stem + ".so"};
  } else {
    bases = {base};  // an extension of its own is kept
  }
  std::vector<std::string> folders;
  if (slash != std::string::npos) {
    folders.push_back(folder[0] == '/' ? folder : "./" + folder);
  } else {
    // The program folder only: a library planted in whatever folder the program was started
    // from must not be run (the Windows libraries looked up at start-up are never there).
    std::string programDir = winlayer::ProgramDirUtf8();
    if (!programDir.empty()) folders.push_back(programDir);
  }
  std::vector<std::string> files;
  for (const auto& dir : folders)
    for (const auto& b : bases) files.push_back(dir + b);
  return files;
}

void* OpenModule(const std::string& name, int extraFlags) {
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (const auto& file : Candidates(name)) {
    if (!IsRegularFile(file)) continue;
    // dlopen would search the library path for a name without "/"; every candidate has one.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | extraFlags);
    if (handle) return handle;
    if (!(extraFlags & RTLD_NOLOAD)) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

void* ProgramHandle() {
  static void* self = ::dlopen(nullptr, RTLD_NOW);
  return self;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR name) {
  return static_cast<HMODULE>(OpenModule(winlayer::PathToUtf8(name), 0));
}

HMODULE LoadLibraryA(LPCSTR name) {
  return static_cast<HMODULE>(OpenModule(name ? name : "", 0));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name || reinterpret_cast<UINT_PTR>(name) < 0x10000) {
    SetLastError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ::dlerror();
  void* symbol = ::dlsym(module, name);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc;
  std::memcpy(&proc, &symbol, sizeof(proc));  // object to function pointer, without the cast
  return proc;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (module == ProgramHandle()) return TRUE;
  if (::dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return static_cast<HMODULE>(ProgramHandle());
  void* handle = OpenModule(winlayer::PathToUtf8(name), RTLD_NOLOAD);
  // RTLD_NOLOAD took a reference of its own; GetModuleHandle must not.
  if (handle) ::dlclose(handle);
  return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::string path;
  if (!module || module == ProgramHandle()) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) {
      SetLastErrorFromErrno();
      return 0;
    }
    path.assign(buf, static_cast<size_t>(n));
  } else {
    struct link_map* map = nullptr;
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    char real[PATH_MAX];
    path = ::realpath(map->l_name, real) ? real : map->l_name;
  }
  std::wstring wide = winlayer::PathFromUtf8(path);
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (wide.size() + 1 > size) {
    std::wmemcpy(buffer, wide.c_str(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(wide.size());
}
