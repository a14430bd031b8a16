#pragma once
// Loads the crash-catch library from the program folder and keeps the interface it yields.
// Created by the entry point before anything else and never unloaded.

#include "catchhelper/CatchApi.h"
#include "win/windows.h"

#include <string>

class CCatchHelperDll {
 public:
  static constexpr const wchar_t* kLibraryName = L"catchhelper.dll";
  static constexpr const char* kExportName = "getBLLDumpCatchMgrExportInterface";

  // Loads from the program folder.
  CCatchHelperDll();
  // Loads from folder (absolute; tests).
  explicit CCatchHelperDll(const std::wstring& folder);
  virtual ~CCatchHelperDll();

  virtual bool PrepareLoad();
  virtual bool Load();
  virtual bool FreeModule();
  virtual void ResetHandles();
  virtual void Unload();

  ICatchMgrExport* GetExportInterface() const { return m_export; }
  // Another export of the loaded library; null when it is not loaded or has none.
  FARPROC GetProc(const char* name) const { return m_module ? GetProcAddress(m_module, name) : nullptr; }

 private:
  // Each failure: a system-modal box captioned "提示"; start-up goes on.
  static void Tell(const wchar_t* text);

  std::wstring m_folder;  // empty: the program folder
  HMODULE m_module = nullptr;
  GetCatchMgrExportFn m_exportFn = nullptr;
  ICatchMgrExport* m_export = nullptr;
};
