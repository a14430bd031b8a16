#pragma once
// The application object: object factories, resource providers, named ids, the UI
// definition, translator and tooltip factory slots, and the main message loop.

#include <pugixml.hpp>

#include "soui/IRender.h"
#include "soui/ITranslator.h"
#include "soui/IToolTip.h"
#include "soui/SAutoRefPtr.h"
#include "soui/SMessageLoop.h"
#include "soui/SNamedValue.h"
#include "soui/SObjectFactory.h"
#include "soui/SResProvider.h"
#include "soui/SUiDef.h"

namespace SOUI {

class SWindow;
class SApplication;

// Registers the stock objects (controls and skins) with a new application.
struct ISystemObjectRegister {
  virtual ~ISystemObjectRegister() = default;
  virtual void RegisterWindows(SObjectFactoryMgr* mgr) const = 0;
  virtual void RegisterSkins(SObjectFactoryMgr* mgr) const = 0;
};

class SObjectDefaultRegister : public ISystemObjectRegister {
 public:
  void RegisterWindows(SObjectFactoryMgr* mgr) const override;
  void RegisterSkins(SObjectFactoryMgr* mgr) const override;
};

class SApplication : public SObjectFactoryMgr, public SResProviderMgr {
 public:
  // hostClassName: the window class of every host window; imeApp: register it with CS_IME.
  SApplication(IRenderFactory* renderFactory, HINSTANCE instance, const wchar_t* hostClassName = L"SOUIHOST",
               const ISystemObjectRegister& registrar = SObjectDefaultRegister(), BOOL imeApp = TRUE);
  ~SApplication() override;
  SApplication(const SApplication&) = delete;
  SApplication& operator=(const SApplication&) = delete;

  static SApplication& getSingleton();
  static SApplication* getSingletonPtr();

  IRenderFactory* GetRenderFactory() const { return m_renderFactory; }
  HINSTANCE GetInstance() const { return m_instance; }
  const SStringW& GetHostClassName() const { return m_hostClassName; }
  ATOM GetHostClassAtom() const { return m_hostAtom; }

  // "XML:SYS_XML_SKIN" (system skins), "XML:SYS_XML_EDITMENU", "XML:SYS_XML_MSGBOX" from the
  // provider; the skins go to the system skin pool. FALSE when the skin table is missing.
  BOOL LoadSystemNamedResource(IResProvider* provider);
  SSkinPool* GetSystemSkinPool() { return m_systemSkins; }
  pugi::xml_node GetEditMenuTemplate() const { return m_editMenu.first_child(); }
  pugi::xml_node GetMessageBoxTemplate() const { return m_msgBox.first_child(); }

  void InitXmlNamedID(const SNamedID* names, int count, BOOL sorted);
  // The id a layout name gets (0 when the name is not in the table).
  int Str2ID(const SStringW& name) const;
  const SNamedIdTable& GetNamedIds() const { return m_namedIds; }

  // A new control of the element (one reference for the caller), or null with the warning.
  SWindow* CreateWindowByName(const wchar_t* name) const;
  ISkinObj* CreateSkinByName(const wchar_t* name) const;
  // The default attributes of an element merged along its base chain (nearest wins).
  void GetDefaultAttributes(const wchar_t* element, pugi::xml_node out) const;

  void SetTranslator(ITranslatorMgr* translator) { m_translator = translator; }
  ITranslatorMgr* GetTranslator() const { return m_translator; }
  void SetToolTipFactory(IToolTipFactory* factory) { m_toolTipFactory = factory; }
  IToolTipFactory* GetToolTipFactory() const { return m_toolTipFactory; }

  SUiDefInfo* GetUiDef() const;
  void SetUiDef(SUiDefInfo* uidef);

  SMessageLoop* GetMsgLoop() { return m_msgLoop; }
  // Runs the main loop while the main window lives; the loop's code.
  int Run(HWND mainWnd);
  HWND GetMainWnd() const { return m_mainWnd; }

 protected:
  void OnUiDefLoaded(IResProvider* provider, const SStringW& uidef) override;

 private:
  SAutoRefPtr<IRenderFactory> m_renderFactory;
  HINSTANCE m_instance;
  SStringW m_hostClassName;
  ATOM m_hostAtom = 0;
  SNamedIdTable m_namedIds;
  SAutoRefPtr<ITranslatorMgr> m_translator;
  SAutoRefPtr<IToolTipFactory> m_toolTipFactory;
  SAutoRefPtr<SUiDefInfo> m_uidef;
  SAutoRefPtr<SSkinPool> m_systemSkins;
  pugi::xml_document m_editMenu;
  pugi::xml_document m_msgBox;
  SAutoRefPtr<SMessageLoop> m_msgLoop;
  HWND m_mainWnd = nullptr;
};

}  // namespace SOUI
