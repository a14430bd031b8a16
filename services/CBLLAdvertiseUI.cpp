#include "services/CBLLAdvertiseUI.h"

#include "services/ServicesModule.h"

CBLLAdvertiseUI::CBLLAdvertiseUI() { Init(); }

CBLLAdvertiseUI::CBLLAdvertiseUI(const std::wstring& folder) : m_loader(folder) { Init(); }

// The loader's destruction releases the manager (then frees the library); scripts still
// posted are dropped unrun.
CBLLAdvertiseUI::~CBLLAdvertiseUI() {
  ClearWiring();
  m_uiCalls.CancelAll();
}

void CBLLAdvertiseUI::ClearWiring() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_view = nullptr;
  m_target = nullptr;
  m_owner = nullptr;
}

// Drops the wiring too, so after another call the view, window and owner must be set again.
void CBLLAdvertiseUI::Init() {
  ClearWiring();
  m_mgr = m_loader.GetAdvertiseMgr();
  if (!m_mgr) return;
  m_mgr->RegisterObserver(this);
  m_mgr->SetAdPage(ServicesModule::Instance().Settings().adServiceUrl.c_str());
}

IAdScriptView* CBLLAdvertiseUI::GetAdView() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_view;
}

void CBLLAdvertiseUI::SetAdView(IAdScriptView* view) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_view = view;
}

void CBLLAdvertiseUI::SetTargetWindow(HWND window) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_target = window;
}

void CBLLAdvertiseUI::SetOwner(IBLLAdvertiseUI* owner) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_owner = owner;
}

bool CBLLAdvertiseUI::BindJs(void*) {
  IAdScriptView* view = GetAdView();
  if (!view) return false;
  // The handler captures this, so the bridge must outlive the binding.
  view->BindFunction("adClick", 3, [this](const std::vector<std::wstring>& arguments) { OnAdClick(arguments); });
  return true;
}

void CBLLAdvertiseUI::OnAdClick(const std::vector<std::wstring>& arguments) {
  IBLLAdvertiseUI* owner = nullptr;
  {
    // Released before the hook runs: the mutex is not recursive, and a hook calling SetAdView
    // would otherwise deadlock.
    std::lock_guard<std::mutex> lock(m_lock);
    owner = m_owner;
  }
  if (owner) owner->BeforeAdClick(this);
  // Missing arguments read as empty: a lone "a" gives AdClick("a", "", "").
  auto text = [&](size_t i) { return i < arguments.size() ? arguments[i] : std::wstring(); };
  const std::wstring first = text(0);
  if (first.empty() || !m_mgr) return;
  m_mgr->AdClick(first.c_str(), text(1).c_str(), text(2).c_str());
}

// One pass over the input, so added backslashes are not escaped again: it's becomes
// adStatus('it\'s').
std::wstring CBLLAdvertiseUI::AdStatusScript(const std::wstring& status) {
  std::wstring escaped;
  for (wchar_t c : status) {
    switch (c) {
      case L'\\': escaped += L"\\\\"; break;
      case L'\'': escaped += L"\\'"; break;
      case L'"': escaped += L"\\\""; break;
      case L'\n': escaped += L"\\n"; break;
      case L'\r': escaped += L"\\r"; break;
      // Older JavaScript engines end a line at U+2028 and U+2029, which would break the string
      // literal.
      case 0x2028: escaped += L"\\u2028"; break;
      case 0x2029: escaped += L"\\u2029"; break;
      default: escaped += c;
    }
  }
  return L"adStatus('" + escaped + L"')";
}

void CBLLAdvertiseUI::OnAdStatus(const wchar_t* status) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_target) return;  // not wired yet: dropped
  }
  RunOnUiThread(AdStatusScript(status ? status : L""));
}

void CBLLAdvertiseUI::RunOnUiThread(const std::wstring& script) {
  // Always posted, also from the UI thread itself: the manager never waits for the page.
  m_uiCalls.PostFunction(
      [this, script](int32_t, int64_t, int64_t) -> int64_t {
        if (IAdScriptView* view = GetAdView()) view->RunScript(script);
        return 0;
      },
      0, 0, 0, false);
}
