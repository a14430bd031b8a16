/*
 * Owns the main window's pages in a map by index and moves the window's message delivery from one
 * to the other. The constructor builds the pages from named child parts; SelectPart then detaches
 * the old part and wires up the new one. The newest instance is also reachable through Current.
 */
#include "shell/PartManager.h"

#include "services/UsageEvent.h"
#include "shell/CBLLMain.h"
#include "shell/CImgHomeMsg.h"
#include "shell/ControlNameTable.h"
#include "shell/SMsgMain.h"
#include "shell/ShellSystem.h"
#include "soui/STabCtrl.h"
#include "uiext/SCtrlPart.h"

using namespace SOUI;

namespace {
PartManager* g_current = nullptr;
}

PartManager::PartManager(SMsgMain* main, ImgParam* param) : m_main(main), m_param(param) {
  if (m_main) {
    m_tabs = m_main->FindChildByName2<STabCtrl>(ctrl_name::tab_home);
    SCtrlPart* home = m_main->FindChildByName2<SCtrlPart>(ctrl_name::part_home);
    m_pages[kPageHome] = std::make_unique<CImgHomeMsg>(m_main, home);
    SCtrlPart* convert = m_main->FindChildByName2<SCtrlPart>(ctrl_name::part_image_convert);
    // The system may return no page; the index then stays absent and SelectPart(kPageConvert)
    // finds nothing to show.
    if (std::unique_ptr<IImgPart> page = CBLLMain::System().MakeConvertPage(m_main, convert)) m_pages[kPageConvert] = std::move(page);
  }
  SetMapWStr(UsageEventContext(), L"function_module", L"picture_transfer");
  g_current = this;
}

PartManager::~PartManager() {
  // A manager built later may have taken over the pointer, and it must keep it.
  if (g_current == this) g_current = nullptr;
  // Home first, then the conversion page.
  for (int index : {kPageHome, kPageConvert}) m_pages.erase(index);
}

PartManager* PartManager::Current() { return g_current; }

IImgPart* PartManager::Page(int index) const {
  auto it = m_pages.find(index);
  return it == m_pages.end() ? nullptr : it->second.get();
}

IImgPart* PartManager::CurrentPage() const { return Page(m_current); }

void PartManager::SelectPart(int index) {
  // Runs even when the same index is selected again, so the later AddReceiver does not register
  // the part twice.
  if (IImgPart* old = CurrentPage()) {
    SCtrlPart* part = old->GetPartWindow();
    if (part && part->IsClass(SCtrlPart::GetClassName()) && m_main) m_main->RemoveReceiver(part);
  }
  IImgPart* page = Page(index);
  if (!page) return;
  m_current = index;
  // Settings go in before SetHandler, because attaching the handler starts the page's
  // initialisation, which may read them.
  page->SetParam(m_param);
  SCtrlPart* part = page->GetPartWindow();
  if (part && part->IsClass(SCtrlPart::GetClassName())) {
    if (m_main) m_main->AddReceiver(part);
    part->SetHandler(page);
  }
  if (m_tabs) m_tabs->SetCurSel(index);
}
