/*
 * Finds the crash-catch library by absolute path, resolves its one export and calls it for the
 * interface callers then fetch. Both constructors load at once, and a failing step shows a message
 * and leaves the interface null, so callers must test the pointer.
 */
#include "services/CCatchHelperDll.h"

#include "foundation/PathUtil.h"

#include <cstring>

CCatchHelperDll::CCatchHelperDll() { Load(); }

CCatchHelperDll::CCatchHelperDll(const std::wstring& folder) : m_folder(folder) { Load(); }

CCatchHelperDll::~CCatchHelperDll() = default;  // the library stays loaded

bool CCatchHelperDll::PrepareLoad() {
  Unload();
  return true;
}

bool CCatchHelperDll::Load() {
  PrepareLoad();
  // Only by absolute path: neither the search path nor the current folder may supply it.
  std::wstring folder = m_folder;
  if (folder.empty() && !GetModuleDir(folder)) folder.clear();
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  if (!folder.empty() && folder.front() == L'/') {
    // A path that isn't absolute skips this call, so the null module left by PrepareLoad leads to
    // the message below.
    m_module = LoadLibraryW((folder + kLibraryName).c_str());
  }
  if (!m_module) {
    Tell(L"无法加载DLL,catchhelper.dll");
    return false;
  }
  FARPROC proc = GetProcAddress(m_module, kExportName);
  if (!proc) {
    Tell(L"无法获取导出函数,getBLLDumpCatchMgrExportInterface");
    return false;
  }
  std::memcpy(&m_exportFn, &proc, sizeof(m_exportFn));  // function pointer to function pointer
  m_export = m_exportFn();
  if (!m_export) {
    Tell(L"函数返回空,getBLLDumpCatchMgrExportInterface");
    return false;
  }
  return true;
}

bool CCatchHelperDll::FreeModule() {
  if (!m_module) return true;
  // Unloading invalidates the export pointers too, which is why Unload follows with ResetHandles.
  BOOL freed = FreeLibrary(m_module);
  m_module = nullptr;
  return freed != FALSE;
}

void CCatchHelperDll::ResetHandles() {
  m_module = nullptr;
  m_exportFn = nullptr;
  m_export = nullptr;
}

void CCatchHelperDll::Unload() {
  FreeModule();
  ResetHandles();
}

void CCatchHelperDll::Tell(const wchar_t* text) { MessageBoxW(nullptr, text, L"提示", MB_SYSTEMMODAL); }
