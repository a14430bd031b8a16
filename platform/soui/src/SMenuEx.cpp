/*
 * Runs a popup menu described by XML and returns the id of the chosen row. TrackPopupMenu turns
 * the menu's XML into a window layout, opens a MenuWnd on it and blocks in a message loop of its
 * own until EndMenu is called. A row ends the menu with its id when the button is released on it;
 * the window, acting as a message filter of that loop, ends it with 0 on Escape or on a press
 * elsewhere. The window exists only while TrackPopupMenu runs.
 */
#include "soui/SMenuEx.h"

#include <string>

#include "soui/SApplication.h"

namespace SOUI {

namespace {

// Set while a menu is tracked, which makes a second TrackPopupMenu return 0 at once. It is shared
// by all threads.
SMenuEx* g_running = nullptr;

}  // namespace

// One row: hover highlight, and a release on it chooses its id.
class SMenuExItem : public SWindow {
  SOUI_CLASS_NAME(SMenuExItem, SWindow, L"menuexitem")

 public:
  explicit SMenuExItem(SMenuEx* menu) : m_menu(menu) {}

 protected:
  // Capture and pushed state are dropped first, so they also end when the release falls outside
  // the row or the row is disabled; the menu then stays open.
  void OnLButtonUp(UINT flags, CPoint pt) {
    ReleaseCapture();
    ModifyState(0, WndState_PushDown, TRUE);
    // EndMenu records the id and quits the loop but destroys nothing, so this row still exists
    // when the call returns.
    if (!IsDisabled(TRUE) && m_rcWindow.PtInRect(pt)) m_menu->EndMenu(static_cast<UINT>(GetID()));
  }
  SOUI_MSG_MAP_BEGIN()
    MSG_WM_LBUTTONUP(OnLButtonUp)
  SOUI_MSG_MAP_END()

 private:
  SMenuEx* m_menu;
};

class SMenuEx::MenuWnd : public SHostWnd, public IMessageFilter {
 public:
  MenuWnd(SMenuEx* menu, pugi::xml_node layout) : m_menu(menu) { m_style.append_copy(layout); }

  HWND CreateAt(HWND owner, int x, int y) {
    HWND hwnd = CreateEx(owner, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, x, y, 1, 1, FALSE);
    // Shown without activation, so the owner keeps the keyboard focus. That is why Escape has to
    // be caught in the message filter and not in a key handler of this window.
    if (hwnd) ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (!m_hWnd) return FALSE;
    switch (msg->message) {
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
        // The press is not swallowed: it closes the menu and still reaches the window it was meant
        // for. Presses inside the menu pass through to the rows.
        if (msg->hwnd != m_hWnd) m_menu->EndMenu(0);
        return FALSE;
      case WM_KEYDOWN:
        if (msg->wParam != VK_ESCAPE) return FALSE;
        m_menu->EndMenu(0);
        return TRUE;
      default: return FALSE;
    }
  }

 protected:
  int OnCreate(LPCREATESTRUCTW cs) override {
    m_layout.reset(m_style);
    m_hostAttr.Init(m_layout.child("SOUI"));
    int result = SHostWnd::OnCreate(cs);
    // The rows are made here: they need the menu to tell it of a choice.
    pugi::xml_node items = m_style.child("SOUI").child("rows");
    for (pugi::xml_node item = items.child("item"); item; item = item.next_sibling("item")) {
      auto* row = new SMenuExItem(m_menu);
      m_root->InsertChild(row);
      row->InitFromXml(item);
    }
    return result;
  }

 private:
  SMenuEx* m_menu;
  pugi::xml_document m_style;
};

SMenuEx::~SMenuEx() { EndMenu(0); }

BOOL SMenuEx::LoadMenu(const SStringW& resId) {
  SApplication* app = SApplication::getSingletonPtr();
  pugi::xml_document doc;
  if (!app || !app->LoadXmlDocment(doc, resId)) return FALSE;
  return LoadMenu(doc.first_child());
}

// A null node leaves the loaded menu as it was. An open popup is not affected by a new load, since
// it works on its own copy of the rows.
BOOL SMenuEx::LoadMenu(pugi::xml_node node) {
  if (!node) return FALSE;
  m_xml.reset();
  m_xml.append_copy(node);
  return TRUE;
}

int SMenuEx::GetItemCount() const {
  int n = 0;
  for (pugi::xml_node item = m_xml.first_child().child("item"); item; item = item.next_sibling("item")) ++n;
  return n;
}

SMenuEx* SMenuEx::GetRunningMenu() { return g_running; }

SHostWnd* SMenuEx::GetMenuWnd() const { return m_wnd; }

// Returns 0 when nothing is loaded, another menu is running, the window cannot be created or the
// menu is dismissed. A row with id 0 therefore looks like no choice.
UINT SMenuEx::TrackPopupMenu(UINT flags, int x, int y, HWND owner, int scale) {
  pugi::xml_node menu = m_xml.first_child();
  if (!menu || g_running) return 0;
  // The popup's layout: the menu's own attributes on a vertical root, rows and separators.
  pugi::xml_document layout;
  pugi::xml_node top = layout.append_child("SOUI");
  top.append_attribute("width") = "-1";
  top.append_attribute("height") = "-1";
  pugi::xml_node root = top.append_child("root");
  for (pugi::xml_attribute a = menu.first_attribute(); a; a = a.next_attribute()) {
    const std::string name = a.name();
    // These two describe the rows, not the root, and are handed down below to rows that lack their
    // own height or width.
    if (name != "itemHeight" && name != "width") root.append_attribute(a.name()) = a.value();
  }
  root.append_attribute("layout") = "vbox";
  const char* itemHeight = menu.attribute("itemHeight") ? menu.attribute("itemHeight").value() : "30";
  const char* width = menu.attribute("width") ? menu.attribute("width").value() : "120";
  // Rows are made by the window itself (they need the menu): their data sits beside the root.
  pugi::xml_node rows = top.append_child("rows");
  for (pugi::xml_node item = menu.child("item"); item; item = item.next_sibling("item")) {
    pugi::xml_node row = rows.append_copy(item);
    // An item with the body Open and no text attribute gets text="Open"; the plain text nodes are
    // then removed from the copy.
    if (!row.attribute("text")) row.append_attribute("text") = item.text().get();
    for (pugi::xml_node text = row.first_child(); text;) {
      // The next sibling is read first, because a removed node can no longer be stepped from.
      pugi::xml_node next = text.next_sibling();
      if (text.type() == pugi::node_pcdata) row.remove_child(text);
      text = next;
    }
    if (!row.attribute("width")) row.append_attribute("width") = width;
    if (!row.attribute("height")) row.append_attribute("height") = itemHeight;
  }
  // Reset before m_wnd is set, because from then on EndMenu takes effect and its result must not
  // be overwritten.
  m_result = 0;
  m_ended = false;
  m_wnd = new MenuWnd(this, top);
  g_running = this;
  if (!m_wnd->CreateAt(owner, x, y)) {
    delete m_wnd;
    m_wnd = nullptr;
    g_running = nullptr;
    return 0;
  }
  m_wnd->GetRoot()->SSendMessage(UM_SETSCALE, scale);
  m_wnd->UpdateLayout();
  m_loop.Attach(new SMessageLoop);
  m_loop->AddMessageFilter(m_wnd);
  // EndMenu may already have been called during creation or layout, when there was no loop to
  // quit; running the loop then would wait for an end that has passed.
  if (!m_ended) m_loop->Run();
  // The loop holds a plain pointer to the window, so the filter is taken out before the window is
  // deleted.
  m_loop->RemoveMessageFilter(m_wnd);
  m_loop = nullptr;
  ::DestroyWindow(m_wnd->GetHwnd());
  delete m_wnd;
  m_wnd = nullptr;
  g_running = nullptr;
  const UINT chosen = m_result;
  // Posted, not sent, so the owner handles the command from its own message loop after this method
  // has cleaned up.
  if (chosen && !(flags & TPM_RETURNCMD) && owner) ::PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return chosen;
}

// The first call decides the result; later ones are ignored until the next menu starts.
void SMenuEx::EndMenu(UINT id) {
  if (!m_wnd || m_ended) return;
  m_ended = true;
  m_result = id;
  if (m_loop) m_loop->Quit(0);
}

}  // namespace SOUI
