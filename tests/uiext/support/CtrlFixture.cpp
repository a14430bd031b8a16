/*
 * Turns a fragment of control XML into a live host window. Build wraps the fragment in a layout,
 * stores it in an in-memory resource provider and creates the host from that provider's fixed
 * resource name. SetUp must have made the application first.
 */
#include "support/CtrlFixture.h"

#include <QCoreApplication>

#include <cstring>
#include <string>

#include "support/SouiApp.h"
#include "soui/SLayoutSize.h"
#include "support/QtApp.h"
#include "uiext/ControlFactories.h"
#include "win/window.h"

namespace uiexttest {

using namespace SOUI;

namespace {

// The layout a test builds, as "LAYOUT:__TEST__".
class MemLayoutProvider : public TObjRefImpl<IResProvider> {
 public:
  std::string bytes;
  BOOL Init(WPARAM, LPARAM) override { return TRUE; }
  BOOL HasResource(const wchar_t* type, const wchar_t* name) override {
    return SStringW(type).CompareNoCase(L"LAYOUT") == 0 && SStringW(name).CompareNoCase(L"__TEST__") == 0;
  }
  size_t GetRawBufferSize(const wchar_t* type, const wchar_t* name) override {
    return HasResource(type, name) ? bytes.size() : 0;
  }
  BOOL GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) override {
    // A buffer that is too small is refused before anything is written.
    if (!HasResource(type, name) || size < bytes.size()) return FALSE;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return TRUE;
  }
};

}  // namespace

void CtrlFixture::SetUp() {
  WinInitGuiEnvironment();
  qpxtest::EnsureQtApp();
  m_app = qpxtest::MakeQtSouiApp(L"UiextCtrlTestHost");
  RegisterControlFactories(m_app.get());
  m_provider = qpxtest::AddCompiledResources(m_app.get());
}

void CtrlFixture::TearDown() {
  // The host goes before the application it runs on. Clearing m_mem makes the next Build register
  // a new provider, and the default layout unit is reset because it is shared by all tests.
  m_host.reset();
  m_app.reset();
  m_provider = nullptr;
  m_mem = nullptr;
  SLayoutSize::setDefUnit(SLayoutSize::px);
}

SWindow* CtrlFixture::Build(const char* xml, int width, int height) {
  std::string layout = "<SOUI width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                       "\"><root colorBkgnd=\"#FFFFFF\">" + xml + "</root></SOUI>";
  // The provider is registered once per application; later builds only swap its bytes.
  if (!m_mem) {
    auto* mem = new MemLayoutProvider;
    m_mem.Attach(mem);
    m_app->AddResProvider(m_mem, nullptr);
  }
  static_cast<MemLayoutProvider*>(m_mem.get())->bytes = layout;
  // Destroys the previous host, so control pointers from an earlier Build must not be used after
  // this.
  m_host.reset();
  m_host = std::make_unique<SHostWnd>(L"LAYOUT:__TEST__");
  EXPECT_TRUE(m_host->Create());
  m_host->UpdateLayout();
  return m_host->GetRoot();
}

void CtrlFixture::Pump() {
  // Repeated because handling one event may queue another.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace uiexttest
