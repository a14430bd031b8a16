/*
 * Sets up and tears down the state shared by the whole application: the singleton pointer, message
 * loop, system skins, object factories and current UI definition. The constructor publishes the
 * singleton and then lets the registrar add window and skin classes, which later creation by name
 * depends on. System resources and a UI definition are loaded after that, and Run drives the
 * message loop.
 */
#include "soui/SApplication.h"

#include <set>

#include <QImage>

#include "win/gdi.h"

#include "soui/SSkin.h"
#include "soui/SStyle.h"

namespace SOUI {
namespace {

SApplication* g_app = nullptr;

BOOL ReadIcon(HICON icon, IBitmap* out) {
  QImage image = WinIconImage(icon);
  if (image.isNull() || !out) return FALSE;
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Rows of a 32-bit QImage have no padding, so the pixels can be passed as one block without a
  // stride.
  return out->Init(image.width(), image.height(), image.constBits()) == S_OK;
}

}  // namespace

void SObjectDefaultRegister::RegisterSkins(SObjectFactoryMgr* mgr) const {
  mgr->TplRegisterFactory<SSkinImgList>();
  mgr->TplRegisterFactory<SSkinImgFrame>();
  mgr->TplRegisterFactory<SSkinColorRect>();
  mgr->TplRegisterFactory<SSkinScrollbar>();
}

SApplication::SApplication(IRenderFactory* renderFactory, HINSTANCE instance, const wchar_t* hostClassName,
                           const ISystemObjectRegister& registrar, BOOL imeApp)
    : m_renderFactory(renderFactory), m_instance(instance), m_hostClassName(hostClassName) {
  (void)imeApp;  // input methods reach every host the same way here
  // Published before the registrar runs, so code called from registration can already reach the
  // singleton.
  g_app = this;
  if (m_renderFactory) m_renderFactory->SetIconReader(&ReadIcon);
  m_msgLoop.Attach(new SMessageLoop(true));
  m_systemSkins.Attach(new SSkinPool);
  registrar.RegisterWindows(this);
  registrar.RegisterSkins(this);
}

SApplication::~SApplication() {
  SStylePoolMgr::Clear();
  SSkinPoolMgr::Clear();
  ClearFontPool();
  RemoveAllResProviders();
  // The global pointer is cleared before m_uidef lets go of the definition, so it does not outlive
  // it.
  SetCurrentUiDef(nullptr);
  m_uidef = nullptr;
  m_systemSkins = nullptr;
  if (g_app == this) g_app = nullptr;
}

// Needs a living application, as it dereferences the pointer; getSingletonPtr returns null instead
// when there is none.
SApplication& SApplication::getSingleton() { return *g_app; }
SApplication* SApplication::getSingletonPtr() { return g_app; }

BOOL SApplication::LoadSystemNamedResource(IResProvider* provider) {
  if (!provider) return FALSE;
  // The provider is registered just for the three loads below and removed again; the result
  // reports the skin document alone.
  AddResProvider(provider, nullptr);
  pugi::xml_document skins;
  BOOL ok = LoadXmlDocment(skins, L"XML", L"SYS_XML_SKIN");
  if (ok) {
    pugi::xml_node root = skins.child("skin");
    m_systemSkins->LoadSkins(root ? root : skins.first_child());
  }
  LoadXmlDocment(m_editMenu, L"XML", L"SYS_XML_EDITMENU");
  LoadXmlDocment(m_msgBox, L"XML", L"SYS_XML_MSGBOX");
  RemoveResProvider(provider);
  return ok;
}

void SApplication::InitXmlNamedID(const SNamedID* names, int count, BOOL sorted) {
  m_namedIds.Init(names, count, sorted);
}

int SApplication::Str2ID(const SStringW& name) const { return m_namedIds.Find(name.c_str()); }

ISkinObj* SApplication::CreateSkinByName(const wchar_t* name) const {
  SObject* object = CreateObject(SObjectInfo(name, Skin));
  if (!object) return nullptr;
  auto* skin = dynamic_cast<ISkinObj*>(object);
  // An object of another type is released here, so a failed cast does not leak it.
  if (!skin) object->Release();
  return skin;
}

void SApplication::GetDefaultAttributes(const wchar_t* element, pugi::xml_node out) const {
  SUiDefInfo* uidef = GetUiDef();
  if (!uidef) return;
  std::set<SStringW> seen;  // guards against a base chain that loops
  SStringW name(element);
  // Goes from the element to its base classes and stops at an empty name or one already visited.
  while (!name.IsEmpty() && seen.insert(SStringW(name).MakeLower()).second) {
    pugi::xml_node defaults = uidef->GetObjDefAttr(name);
    for (pugi::xml_attribute attr = defaults.first_attribute(); attr; attr = attr.next_attribute())
      if (!out.attribute(attr.name())) out.append_attribute(attr.name()) = attr.value();
    name = BaseClassNameFromInfo(SObjectInfo(name.c_str(), Window));
  }
}

SUiDefInfo* SApplication::GetUiDef() const { return m_uidef; }

void SApplication::SetUiDef(SUiDefInfo* uidef) {
  m_uidef = uidef;
  SetCurrentUiDef(uidef);
}

void SApplication::OnUiDefLoaded(IResProvider* provider, const SStringW& uidef) {
  SAutoRefPtr<SUiDefInfo> info;
  info.Attach(new SUiDefInfo);
  // When loading fails, the definition in use stays in place.
  if (!info->Init(*this, uidef)) return;
  SetUiDef(info);
}

int SApplication::Run(HWND mainWnd) {
  m_mainWnd = mainWnd;
  // A null handle is accepted and runs the loop without a main window, while a handle that is no
  // window returns 0 at once.
  if (mainWnd && !IsWindow(mainWnd)) return 0;
  int code = m_msgLoop->Run();
  m_mainWnd = nullptr;
  return code;
}

}  // namespace SOUI
