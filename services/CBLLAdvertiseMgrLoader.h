#pragma once
// Loads the advertising library by absolute path from the program folder and resolves its
// four exports. A missing library or export leaves the loader empty: the program runs on
// without advertising.

#include "adv/AdvApi.h"
#include "win/windows.h"

#include <string>

class CBLLAdvertiseMgrLoader {
 public:
  static constexpr const wchar_t* kLibraryName = L"adv.dll";

  CBLLAdvertiseMgrLoader();                                // the program folder
  explicit CBLLAdvertiseMgrLoader(const std::wstring& folder);  // absolute (tests)
  virtual ~CBLLAdvertiseMgrLoader();
  CBLLAdvertiseMgrLoader(const CBLLAdvertiseMgrLoader&) = delete;
  CBLLAdvertiseMgrLoader& operator=(const CBLLAdvertiseMgrLoader&) = delete;

  // True when the library and all four exports are there.
  bool Load();
  bool IsLoaded() const { return m_module != nullptr; }

  // Forward to the exports; null or nothing when not loaded.
  IAdvertiseMgr* GetAdvertiseMgr();
  IAdvertiseMgr* GetAdvertiseMgr2();
  void ReleaseAdvertiseMgr2();

 private:
  void Unload();

  std::wstring m_folder;
  HMODULE m_module = nullptr;
  GetAdvertiseMgrFn m_get = nullptr;
  GetAdvertiseMgrFn m_get2 = nullptr;
  ReleaseAdvertiseMgrFn m_release = nullptr;
  ReleaseAdvertiseMgrFn m_release2 = nullptr;
};
