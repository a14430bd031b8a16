#include "soui/SComLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "soui/IRender.h"
#include "soui/SString.h"

namespace SOUI {
namespace {

std::string ProgramFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return std::string();
  std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

}  // namespace

SComLoader::~SComLoader() {
  for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) dlclose(*it);
}

BOOL SComLoader::CreateInstance(const wchar_t* dllName, IObjRef** object) {
  if (!object || !dllName) return FALSE;
  *object = nullptr;
  std::string name = S_CW2A(SStringW(dllName)).c_str();
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.replace(name.size() - 4, 4, ".so");
  void* module = nullptr;
  if (name.find('/') == std::string::npos) module = dlopen((ProgramFolder() + name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) module = dlopen(name.find('/') == std::string::npos ? ("./" + name).c_str() : name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return FALSE;
  void* symbol = dlsym(module, "SCreateInstance");
  FunSCreateInstance entry = nullptr;
  std::memcpy(&entry, &symbol, sizeof(entry));  // dlsym's object pointer is the function's address
  if (!entry) {
    dlclose(module);
    return FALSE;
  }
  m_modules.push_back(module);
  return entry(object);
}

}  // namespace SOUI
