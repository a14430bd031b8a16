/*
 * Loads a DLL, has its SCreateInstance export fill in an object, and keeps the module loaded until
 * the loader is destroyed, so created objects must be released before then.
 */
#include "soui/SComLoader.h"

#include "soui/IRender.h"
#include "win/module.h"

namespace SOUI {

SComLoader::~SComLoader() {
  // Unloads in reverse order of loading.
  for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) FreeLibrary(static_cast<HMODULE>(*it));
}

BOOL SComLoader::CreateInstance(const wchar_t* dllName, IObjRef** object) {
  if (!object || !dllName) return FALSE;
  *object = nullptr;
  HMODULE module = LoadLibraryW(dllName);
  if (!module) return FALSE;
  auto entry = reinterpret_cast<FunSCreateInstance>(GetProcAddress(module, "SCreateInstance"));
  if (!entry) {
    FreeLibrary(module);
    return FALSE;
  }
  m_modules.push_back(module);
  return entry(object);
}

}  // namespace SOUI
