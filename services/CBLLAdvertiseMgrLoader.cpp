/*
 * Keeps a dynamically loaded library and its four entry points together, all or none. Both
 * constructors load at once, and Load starts with Unload, so calling it again reloads. Unload
 * clears the pointers along with the module, which is why each forwarding method need only test
 * its own pointer. Managers handed out earlier must not be used after either call.
 */
#include "services/CBLLAdvertiseMgrLoader.h"

#include "foundation/PathUtil.h"

#include <cstring>

namespace {

template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn& fn) {
  FARPROC proc = GetProcAddress(module, name);
  if (!proc) return false;
  // Copies the bits because FARPROC and Fn are different pointer types; both must have the same
  // size.
  std::memcpy(&fn, &proc, sizeof(fn));
  return true;
}

}  // namespace

CBLLAdvertiseMgrLoader::CBLLAdvertiseMgrLoader() { Load(); }

CBLLAdvertiseMgrLoader::CBLLAdvertiseMgrLoader(const std::wstring& folder) : m_folder(folder) { Load(); }

CBLLAdvertiseMgrLoader::~CBLLAdvertiseMgrLoader() { Unload(); }

bool CBLLAdvertiseMgrLoader::Load() {
  Unload();
  std::wstring folder = m_folder;
  if (folder.empty() && !GetModuleDir(folder)) return false;
  // Only by absolute path: never the current folder, never a search path.
  if (folder.empty() || folder.front() != L'/') return false;
  if (folder.back() != L'/') folder += L'/';
  m_module = LoadLibraryW((folder + kLibraryName).c_str());
  if (!m_module) return false;
  if (!Resolve(m_module, "getBLLAdvertiseMgrDLL", m_get) || !Resolve(m_module, "getBLLAdvertiseMgrDLL2", m_get2) ||
      !Resolve(m_module, "releaseBLLAdvertiseMgrDLL", m_release) ||
      !Resolve(m_module, "releaseBLLAdvertiseMgrDLL2", m_release2)) {
    m_release = nullptr;  // nothing was obtained, so nothing is released
    Unload();
    return false;
  }
  return true;
}

void CBLLAdvertiseMgrLoader::Unload() {
  if (m_module) {
    // Must come before FreeLibrary, because this function's code lies in the library.
    if (m_release) m_release();
    FreeLibrary(m_module);
  }
  m_module = nullptr;
  m_get = m_get2 = nullptr;
  m_release = m_release2 = nullptr;
}

IAdvertiseMgr* CBLLAdvertiseMgrLoader::GetAdvertiseMgr() { return m_get ? m_get() : nullptr; }
IAdvertiseMgr* CBLLAdvertiseMgrLoader::GetAdvertiseMgr2() { return m_get2 ? m_get2() : nullptr; }
void CBLLAdvertiseMgrLoader::ReleaseAdvertiseMgr2() {
  if (m_release2) m_release2();
}
