/*
 * Fills a control with children from a layout resource and routes chosen messages to a handler
 * object. A message goes to the handler first and reaches the caption's own processing only if the
 * handler leaves the handled flag lowered. The handler is not owned, so it must outlive its use
 * here or be replaced through SetHandler.
 */
#include "uiext/SCtrlPart.h"

#include "soui/SApplication.h"

namespace SOUI {

void ISCtrlPartHandler::OnTimer(UINT_PTR) { SetMsgHandled(FALSE); }

SWindow* ISCtrlPartHandler::FindChildByName(const wchar_t* name) {
  return m_part ? m_part->FindChildByName(name) : nullptr;
}

SWindow* ISCtrlPartHandler::FindChildByID(int id, int depth) { return m_part ? m_part->FindChildByID(id, depth) : nullptr; }

void ISCtrlPartHandler::Invalidate() {
  if (m_part) m_part->Invalidate();
}

void ISCtrlPartHandler::SetMsgHandled(BOOL handled) {
  if (m_part) m_part->SetMsgHandled(handled);
}

void SCtrlPart::SetHandler(ISCtrlPartHandler* handler) {
  m_handler = handler;
  // With a null handler the message simply goes on to the caption.
  SSendMessage(WM_INITDIALOG, 0, 0);
}

HRESULT SCtrlPart::LoadSrc(const SStringW& src) {
  if (src.IsEmpty()) return 0;
  for (SWND id : m_loaded) {
    // Window ids are kept instead of pointers, so a child destroyed meanwhile is just not found;
    // one moved to another parent is left alone.
    SWindow* child = SWindowMgr::GetWindow(id);
    if (child && child->GetParent() == this) DestroyChild(child);
  }
  m_loaded.clear();
  m_src = src;
  SStringW type = L"LAYOUT", name = src;
  // Splits at the first colon: "XML:a:b" gives type "XML" and name "a:b".
  if (int colon = src.Find(L':'); colon >= 0) {
    type = src.Left(colon);
    name = src.Mid(colon + 1);
  }
  SApplication* app = SApplication::getSingletonPtr();
  pugi::xml_document doc;
  if (!app || !app->LoadXmlDocment(doc, type.c_str(), name.c_str())) return E_NOTIMPL;
  pugi::xml_node root = doc.child("include");
  if (!root) return E_NOTIMPL;
  // New children are appended, so those after the old last child are the ones just loaded; with no
  // earlier child the walk starts at the first.
  SWindow* last = GetWindow(GSW_LASTCHILD);
  CreateChildren(root);
  SWindow* child = last ? last->GetWindow(GSW_NEXTSIBLING) : GetWindow(GSW_FIRSTCHILD);
  for (; child; child = child->GetWindow(GSW_NEXTSIBLING)) m_loaded.push_back(child->GetSwnd());
  RequestRelayout();
  return E_NOTIMPL;
}

HRESULT SCtrlPart::SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) {
  // The part reads its source itself; no level below knows the name.
  if (name.CompareNoCase(L"src") == 0) {
    if (!value.IsEmpty()) LoadSrc(value);
    return S_FALSE;
  }
  return SCaptionEx::SetAttribute(name, value, loading);
}

BOOL SCtrlPart::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
  const bool forHandler = uMsg == WM_INITDIALOG || uMsg == WM_COMMAND || uMsg == WM_COPYDATA || uMsg == WM_TIMER ||
                          uMsg >= WM_USER;
  if (forHandler && m_handler) {
    // The flag is saved because this call may be nested in the handling of another message, whose
    // state must survive.
    const BOOL saved = IsMsgHandled();
    SetMsgHandled(FALSE);
    lResult = 0;
    switch (uMsg) {
      case WM_INITDIALOG: m_handler->OnInitDialog(); break;
      case WM_COMMAND: m_handler->OnCommand(HIWORD(wParam), LOWORD(wParam), lParam); break;
      case WM_COPYDATA: m_handler->OnCopyData(wParam, lParam); break;
      case WM_TIMER: m_handler->OnTimer(wParam); break;
      default: lResult = m_handler->OnUserMessage(uMsg, wParam, lParam); break;
    }
    // Read before the restore below overwrites the handler's answer.
    const BOOL handled = IsMsgHandled();
    SetMsgHandled(saved);
    if (handled) return TRUE;
  }
  return SCaptionEx::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

}  // namespace SOUI
