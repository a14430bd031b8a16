/*
 * Loads the web-view library, binds its functions by name into one process-wide table and starts
 * the engine. The table is filled only after everything has succeeded, so callers of Wke() see
 * either all required entries or none.
 */
#include "services/WkeLibrary.h"

#include "foundation/PathUtil.h"
#include "win/windows.h"

int ScreenDpiPercent = 100;

namespace {

WkeApi& Api() {
  static WkeApi api;
  return api;
}

HMODULE& Module() {
  static HMODULE module = nullptr;
  return module;
}

}  // namespace

const WkeApi& Wke() { return Api(); }

void RecordScreenDpiPercent() {
  HDC dc = GetDC(nullptr);
  // 96 dpi is 100 percent, so 120 gives 125 and 144 gives 150.
  ScreenDpiPercent = GetDeviceCaps(dc, LOGPIXELSX) * 100 / 96;
  ReleaseDC(nullptr, dc);
  if (ScreenDpiPercent <= 0) ScreenDpiPercent = 100;
}

bool InitWkeLibraryAt(const std::wstring& folder, int backend) {
  WkeApi& api = Api();
  if (api.bound) return true;
  // Only the program's own folder, by absolute path: no search path can pick another file.
  if (folder.empty() || folder.front() != L'/') return false;
  std::wstring path = folder;
  if (path.back() != L'/') path += L'/';
  path += L"node.so";
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return false;
  // Bound into a local table first, so a failed attempt leaves the shared one null.
  WkeApi bound;
#define QPX_WKE_BIND(name) \
  bound.name = reinterpret_cast<decltype(bound.name)>(GetProcAddress(module, #name));
  QPX_WKE_FUNCTIONS(QPX_WKE_BIND)
  QPX_WKE_FAKE_FUNCTIONS(QPX_WKE_BIND)
#undef QPX_WKE_BIND
  bool complete = true;
// The fake's controls are not checked, so a library without them is accepted.
#define QPX_WKE_CHECK(name) complete = complete && bound.name != nullptr;
  QPX_WKE_FUNCTIONS(QPX_WKE_CHECK)
#undef QPX_WKE_CHECK
  const wkeSettings settings { static_cast<int>(sizeof(wkeSettings)), backend };
  // The engine is not called when an entry is missing, since the first test already fails.
  if (!complete || !bound.wkeInitializeEx(backend == WKE_BACKEND_AUTO ? nullptr : &settings)) {
    FreeLibrary(module);
    return false;
  }
  bound.bound = true;
  api = bound;
  Module() = module;
  api.wkeEnableHighDPISupport();
  RecordScreenDpiPercent();
  return true;
}

bool InitWkeLibrary() {
  std::wstring folder;
  if (!GetModuleDir(folder)) return false;
  return InitWkeLibraryAt(folder, WKE_BACKEND_AUTO);
}

void ShutdownWkeLibrary() {
  WkeApi& api = Api();
  if (!api.bound) return;
  api.wkeShutdown();
  // The library stays loaded: the engine's threads and Qt's registrations outlive a shutdown.
  api = WkeApi();
}
