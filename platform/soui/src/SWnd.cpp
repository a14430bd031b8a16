/*
 * Implements the base window: a tree of controls that is built from XML, laid out, painted,
 * hit-tested and driven by messages. An attribute is offered to the layout, window and style
 * handlers in turn, and a change that affects size marks the layout dirty up to the root and tells
 * the container. Input, painting, visibility, scale and language changes travel through
 * SSendMessage to ProcessSwndMessage, whose handlers pass some of them on to the children. Focus,
 * capture, timers and redraws are left to the container that InsertChild hands down the tree, and
 * those requests are skipped while it is null.
 */
#include "soui/SWnd.h"

#include <cstdio>
#include <map>

#include "SLayoutEngine.h"
#include "soui/SApplication.h"
#include "win/wformat.h"

namespace SOUI {
namespace {

// A function-local static is constructed on first use, so a window made during static
// initialisation still finds the map ready.
std::map<SWND, SWindow*>& Registry() {
  static std::map<SWND, SWindow*> registry;
  return registry;
}
SWND g_nextSwnd = 1;

// A render target of no size for measuring text.
SAutoRefPtr<IRenderTarget> MeasuringTarget() {
  // Stays null without an application or a render factory; MeasureContent then reports an empty
  // size.
  SAutoRefPtr<IRenderTarget> rt;
  SApplication* app = SApplication::getSingletonPtr();
  if (app && app->GetRenderFactory()) app->GetRenderFactory()->CreateRenderTarget(&rt, 0, 0);
  return rt;
}

}  // namespace

// Handles count up from 1, which leaves 0 to mean no window. A freed number is not handed out
// again unless the counter wraps, so a stale handle finds nothing instead of a different window.
SWND SWindowMgr::NewSwnd(SWindow* window) {
  SWND swnd = g_nextSwnd++;
  Registry()[swnd] = window;
  return swnd;
}

void SWindowMgr::FreeSwnd(SWND swnd) { Registry().erase(swnd); }

SWindow* SWindowMgr::GetWindow(SWND swnd) {
  auto it = Registry().find(swnd);
  return it == Registry().end() ? nullptr : it->second;
}

// The first character picks the reference and the rest is the value: "[10" is 10 from PrevFar,
// "%50" is 50 percent, "-10" is 10 from Far and plain "10" is 10 from Near. Blank input returns
// false and leaves the item as it was.
bool SPosItem::Parse(const SStringW& input) {
  SStringW text = input;
  text.Trim();
  if (text.IsEmpty()) return false;
  ref = Near;
  wchar_t first = text[0];
  if (first == L'[') ref = PrevFar;
  else if (first == L']') ref = PrevNear;
  else if (first == L'|') ref = Center;
  else if (first == L'%') ref = Percent;
  if (ref != Near) text = text.Mid(1);
  text.Trim();
  // A minus selects Far only when no marker came before it. In "|-5" the reference is already
  // Center, so the minus stays in the text as the sign of the value.
  if (ref == Near && !text.IsEmpty() && text[0] == L'-') {
    ref = Far;
    text = text.Mid(1);
  }
  if (ref == Percent) {
    percent = ParseFloat(text);
    return true;
  }
  // A marker on its own, such as "[" or "-", leaves no text and still counts as parsed.
  return value.parseString(ResolveNamedDim(text)) || text.IsEmpty();
}

SWindow::SWindow() {
  // The handle resolves from here on, although the constructors of derived classes have not run
  // yet.
  m_swnd = SWindowMgr::NewSwnd(this);
  m_evtSet.addEvent(EVT_STATECHANGED, EventSwndStateChanged::EventName());
  m_evtSet.addEvent(EVT_MOUSE_HOVER, EventSwndMouseHover::EventName());
  m_evtSet.addEvent(EVT_MOUSE_LEAVE, EventSwndMouseLeave::EventName());
  m_evtSet.addEvent(EVT_SETFOCUS, EventSetFocus::EventName());
  m_evtSet.addEvent(EVT_KILLFOCUS, EventKillFocus::EventName());
  m_evtSet.addEvent(EVT_CMD, EventCmd::EventName());
  m_evtSet.addEvent(EVT_CTXMENU, EventCtxMenu::EventName());
}

SWindow::~SWindow() {
  // What derived from this window is gone, and its container may have been one of those parts:
  // the children go without the repaints and relayouts of this window that would reach it.
  // (A window that is its children's container takes them down in its own destructor.)
  m_pContainer = nullptr;
  DestroyAllChildren();
  // Freed last, so the handle still resolves while the children are being destroyed.
  SWindowMgr::FreeSwnd(m_swnd);
}

// --- tree ---

SWindow* SWindow::GetRoot() const {
  const SWindow* w = this;
  while (w->m_pParent) w = w->m_pParent;
  return const_cast<SWindow*>(w);
}

SWindow* SWindow::GetWindow(int relation) const {
  switch (relation) {
    case GSW_FIRSTCHILD: return m_pFirstChild;
    case GSW_LASTCHILD: return m_pLastChild;
    case GSW_PREVSIBLING: return m_pPrevSibling;
    case GSW_NEXTSIBLING: return m_pNextSibling;
    case GSW_PARENT: return m_pParent;
    case GSW_OWNER: return GetOwner();
    default: return nullptr;
  }
}

// Walks the sibling list, so the cost grows with the index. An index past the end gives null, as
// does a negative one.
SWindow* SWindow::GetChild(int index) const {
  SWindow* child = m_pFirstChild;
  for (int i = 0; child && i < index; ++i) child = child->m_pNextSibling;
  return index < 0 ? nullptr : child;
}

// Links a parentless child into the list; one that already has a parent is left where it is. No
// reference is added, so the one the child came with now belongs to the tree and is released by
// DestroyChild.
void SWindow::InsertChild(SWindow* child, SWindow* after) {
  if (!child || child->m_pParent) return;
  child->m_pParent = this;
  // The two special values are tested before after is dereferenced. A sibling that belongs to
  // another parent is treated as "last". In an empty list this gives null, so ICWND_FIRST has to
  // equal null for the next branch to catch the first insertion.
  if (after == ICWND_LAST || (after != ICWND_FIRST && after->m_pParent != this)) after = m_pLastChild;
  if (after == ICWND_FIRST) {
    child->m_pNextSibling = m_pFirstChild;
    if (m_pFirstChild) m_pFirstChild->m_pPrevSibling = child;
    m_pFirstChild = child;
    if (!m_pLastChild) m_pLastChild = child;
  } else {
    child->m_pPrevSibling = after;
    child->m_pNextSibling = after->m_pNextSibling;
    if (after->m_pNextSibling) after->m_pNextSibling->m_pPrevSibling = child;
    else m_pLastChild = child;
    after->m_pNextSibling = child;
  }
  ++m_nChildrenCount;
  // Reaches the child's whole subtree, so it can ask for redraws and focus from now on.
  child->SetContainer(m_pContainer);
  // A child made at another scale is converted together with its subtree; OnScaleChanged fetches
  // its named skins again.
  if (child->m_nScale != GetScale()) child->SSendMessage(UM_SETSCALE, GetScale());
  RequestRelayout();
}

// Unlinks the child without releasing it, so the tree's reference passes to the caller.
BOOL SWindow::RemoveChild(SWindow* child) {
  if (!child || child->m_pParent != this) return FALSE;
  if (child->m_pPrevSibling) child->m_pPrevSibling->m_pNextSibling = child->m_pNextSibling;
  else m_pFirstChild = child->m_pNextSibling;
  if (child->m_pNextSibling) child->m_pNextSibling->m_pPrevSibling = child->m_pPrevSibling;
  else m_pLastChild = child->m_pPrevSibling;
  child->m_pParent = child->m_pNextSibling = child->m_pPrevSibling = nullptr;
  --m_nChildrenCount;
  RequestRelayout();
  return TRUE;
}

BOOL SWindow::DestroyChild(SWindow* child) {
  if (!child || child->m_pParent != this) return FALSE;
  Invalidate();
  // Sent while the child is still linked, so its handlers can reach the parent and give back focus
  // and capture. Unlinking and releasing come afterwards, because the release may delete the
  // child.
  child->SSendMessage(WM_DESTROY);
  RemoveChild(child);
  child->Release();
  return TRUE;
}

void SWindow::DestroyAllChildren() {
  while (m_pFirstChild) DestroyChild(m_pFirstChild);
}

// Without a parent there is no list to leave, so the window drops its own reference. The caller
// must not use it afterwards unless it holds another one.
BOOL SWindow::DestroyWindow() {
  if (m_pParent) return m_pParent->DestroyChild(this);
  SSendMessage(WM_DESTROY);
  Release();
  return TRUE;
}

BOOL SWindow::IsDescendant(const SWindow* ancestor) const {
  // Starts at the parent, so a window is not its own descendant.
  for (const SWindow* w = m_pParent; w; w = w->m_pParent)
    if (w == ancestor) return TRUE;
  return FALSE;
}

// A depth of 1 looks at direct children only, 0 finds nothing and a negative depth has no limit.
// Direct children are compared first, then each one's subtree in order, so a deep match under the
// first child wins over a shallower one under the second.
SWindow* SWindow::FindChildByID(int id, int depth) {
  if (depth == 0) return nullptr;
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling)
    if (child->m_nID == id) return child;
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling)
    if (SWindow* found = child->FindChildByID(id, depth < 0 ? -1 : depth - 1)) return found;
  return nullptr;
}

// Searches in the same order and with the same depth rule as FindChildByID. An empty name is
// refused, since it would otherwise match the first unnamed child.
SWindow* SWindow::FindChildByName(const wchar_t* name, int depth) {
  if (depth == 0 || !name || !*name) return nullptr;
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling)
    if (child->m_strName == name) return child;
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling)
    if (SWindow* found = child->FindChildByName(name, depth < 0 ? -1 : depth - 1)) return found;
  return nullptr;
}

void SWindow::TraceFindFailure(const wchar_t* cls, const wchar_t* name, int depth) const {
  std::wstring text = WinFormatW(L"FindChildByName2 Failed, no window of class [%s] with name of [%s] was found within [%d] levels",
                                 cls, name ? name : L"", depth);
  std::fprintf(stderr, "%s\n", S_CW2A(SStringW(text.c_str())).c_str());
}

void SWindow::SetContainer(ISwndContainer* container) {
  m_pContainer = container;
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling) child->SetContainer(container);
}

// --- creation ---

void SWindow::ApplyMergedAttributes(pugi::xml_node node) {
  // Merges three layers, weakest first: the defaults, the style named by the class attribute, then
  // the element's own attributes. A value that a stronger layer also gives is skipped, not set and
  // overwritten: with a width of 1 in the defaults, 2 in the style and 3 on the element, only 3 is
  // set.
  pugi::xml_document merged;
  pugi::xml_node defaults = merged.append_child("defaults");
  SApplication* app = SApplication::getSingletonPtr();
  if (app) app->GetDefaultAttributes(XmlW(node.name()).c_str(), defaults);
  // An element name may stand for a control whose class is called something else; the class's
  // defaults are then added too. The comparison keeps the same defaults from being asked for
  // twice.
  if (app && XmlW(node.name()).CompareNoCase(GetObjectClass()) != 0) app->GetDefaultAttributes(GetObjectClass(), defaults);
  pugi::xml_node style;
  if (const char* cls = node.attribute("class").value(); *cls) style = SStylePoolMgr::GetStyle(XmlW(cls));
  auto apply = [&](pugi::xml_attribute attr, bool fromClass, bool fromDefaults) {
    if ((fromClass || fromDefaults) && node.attribute(attr.name())) return;
    if (fromDefaults && style && style.attribute(attr.name())) return;
    SStringW name = XmlW(attr.name());
    if (fromClass && name.CompareNoCase(L"name") == 0) return;  // a class's own name
    // Passing TRUE for loading holds back the repaints and relayouts that a change at run time
    // would cause.
    SetAttribute(name, XmlW(attr.value()), TRUE);
  };
  for (pugi::xml_attribute a = defaults.first_attribute(); a; a = a.next_attribute()) apply(a, false, true);
  if (style)
    for (pugi::xml_attribute a = style.first_attribute(); a; a = a.next_attribute()) apply(a, true, false);
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) apply(a, false, false);
}

// The order matters to handlers: attributes are set before WM_CREATE, and the children from the
// XML exist only after it, in time for OnInitFinished. An empty node skips the attributes and
// children but still gets both calls.
BOOL SWindow::InitFromXml(pugi::xml_node node) {
  if (node) {
    ApplyMergedAttributes(node);
    // Text as element content: <text>Hello</text>.
    SStringW content = XmlW(node.text().get());
    content.Trim();
    // A text attribute wins over element content, and content of nothing but white space is
    // ignored.
    if (!content.IsEmpty() && !node.attribute("text")) m_strText.SetText(ResolveNamedString(content));
    // An id given in the XML wins; otherwise one is looked up from the name, so a named control
    // can be found by id as well.
    if (m_nID == 0 && !m_strName.IsEmpty()) {
      SApplication* app = SApplication::getSingletonPtr();
      if (app) m_nID = app->Str2ID(m_strName);
    }
  }
  // lParam points to the local node, so a handler may use the pointer only while the message runs.
  SSendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&node));
  if (node) CreateChildren(node);
  OnInitFinished(node);
  m_bLayoutDirty = TRUE;
  return TRUE;
}

SWindow* SWindow::CreateChildByName(const wchar_t* name) {
  SApplication* app = SApplication::getSingletonPtr();
  return app ? app->CreateWindowByName(name) : nullptr;
}

BOOL SWindow::CreateChildren(pugi::xml_node node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    // Text and comments are not controls; InitFromXml reads the text content itself.
    if (child.type() != pugi::node_element) continue;
    SStringW name = XmlW(child.name());
    if (name.CompareNoCase(L"include") == 0) {
      // Another layout's children in this place.
      pugi::xml_document doc;
      SApplication* app = SApplication::getSingletonPtr();
      SStringW src = XmlW(child.attribute("src").value());
      if (app && !src.IsEmpty() && app->LoadXmlDocment(doc, src)) {
        // With an include root its children are used. Any other document gives the children of its
        // first node, not that node itself.
        pugi::xml_node root = doc.child("include");
        CreateChildren(root ? root : doc.first_child());
      }
      continue;
    }
    SWindow* window = CreateChildByName(name.c_str());
    // An element for which no window comes back is passed over together with everything inside it.
    if (!window) continue;
    // Inserted before its XML is read, so that the parent, container and scale are in place when
    // attributes such as skins are resolved.
    InsertChild(window);
    window->InitFromXml(child);
  }
  return TRUE;
}

// Adds the top-level elements of the string as children and returns the last one added. Null means
// that the text did not parse or that nothing was added.
SWindow* SWindow::CreateChildren(const wchar_t* xml) {
  pugi::xml_document doc;
  if (!doc.load_string(XmlA(SStringW(xml)).c_str())) return nullptr;
  SWindow* last = m_pLastChild;
  CreateChildren(doc);
  return m_pLastChild != last ? m_pLastChild : nullptr;
}

// --- attributes ---

HRESULT SWindow::OnAttrPos(const SStringW& value, BOOL) {
  SStringW parts[4];
  int n = SplitString(value, L',', parts, 4);
  // Positions come in twos or fours, so a third part without a fourth is ignored: "10,20,30" keeps
  // 10 and 20. A single value leaves the window with no position.
  m_nPosCount = (n >= 4) ? 4 : (n >= 2 ? 2 : 0);
  for (int i = 0; i < m_nPosCount; ++i) m_pos[i].Parse(parts[i]);
  return S_OK;
}

HRESULT SWindow::OnAttrOffset(const SStringW& value, BOOL) {
  SStringW parts[2];
  int n = SplitString(value, L',', parts, 2);
  // A part left out resets that offset to 0.
  m_offsetX = n > 0 ? ParseFloat(parts[0]) : 0;
  m_offsetY = n > 1 ? ParseFloat(parts[1]) : 0;
  return S_OK;
}

HRESULT SWindow::OnAttrSize(const SStringW& value, BOOL) {
  SStringW parts[2];
  int n = SplitString(value, L',', parts, 2);
  // A part left out keeps the size set before, so "100" changes the width alone.
  if (n > 0) m_width = SLayoutSize::fromString(ResolveNamedDim(parts[0]));
  if (n > 1) m_height = SLayoutSize::fromString(ResolveNamedDim(parts[1]));
  return S_OK;
}

HRESULT SWindow::OnAttrLayoutGravity(const SStringW& value, BOOL) {
  m_layoutGravity = SLayoutEngine::ParseGravity(value);
  return S_OK;
}

HRESULT SWindow::OnAttrGravity(const SStringW& value, BOOL) {
  m_gravity = SLayoutEngine::ParseGravity(value);
  return S_OK;
}

HRESULT SWindow::OnAttrExtend(const SStringW& value, BOOL) {
  m_extend.parseString(value);
  return S_OK;
}

HRESULT SWindow::OnAttrLayoutType(const SStringW& value, BOOL) {
  if (value.CompareNoCase(L"vbox") == 0 || value.CompareNoCase(L"vert") == 0) m_layoutType = Layout_VBox;
  else if (value.CompareNoCase(L"hbox") == 0 || value.CompareNoCase(L"horz") == 0) m_layoutType = Layout_HBox;
  else m_layoutType = Layout_Anchor;
  return S_OK;
}

HRESULT SWindow::OnAttrText(const SStringW& value, BOOL loading) {
  m_strText.SetText(ResolveNamedString(value));
  if (!loading) RequestRelayout();
  return S_OK;
}

HRESULT SWindow::OnAttrToolTip(const SStringW& value, BOOL) {
  m_strToolTipText.SetText(ResolveNamedString(value));
  // S_FALSE means handled with no repaint needed: SetAttribute invalidates only on S_OK.
  return S_FALSE;
}

HRESULT SWindow::OnAttrVisible(const SStringW& value, BOOL loading) {
  SetVisible(ParseBool(value), !loading);
  // SetVisible has already repainted if that was wanted, so S_FALSE keeps SetAttribute from doing
  // it again.
  return S_FALSE;
}

HRESULT SWindow::OnAttrEnable(const SStringW& value, BOOL loading) {
  EnableWindow(ParseBool(value), !loading);
  return S_FALSE;
}

HRESULT SWindow::OnAttrDisable(const SStringW& value, BOOL loading) {
  EnableWindow(!ParseBool(value), !loading);
  return S_FALSE;
}

HRESULT SWindow::OnAttrSkin(const SStringW& value, BOOL) {
  // The name is kept so that OnScaleChanged can fetch the skin again for another scale.
  m_strBgSkin = value;
  m_pBgSkin = GETSKIN(value, GetScale());
  return S_OK;
}

HRESULT SWindow::OnAttrNcSkin(const SStringW& value, BOOL) {
  m_strNcSkin = value;
  m_pNcSkin = GETSKIN(value, GetScale());
  return S_OK;
}

// A class given later applies its attributes then; while loading, the merged attributes of
// the element already hold the class's, and the style records the name.
HRESULT SWindow::OnAttrClass(const SStringW& value, BOOL loading) {
  if (loading) return E_NOTIMPL;
  m_style.SetAttribute(L"class", value, loading);
  pugi::xml_node style = SStylePoolMgr::GetStyle(value);
  for (pugi::xml_attribute a = style.first_attribute(); a; a = a.next_attribute())
    if (SStringW(XmlW(a.name())).CompareNoCase(L"name") != 0) SetAttribute(XmlW(a.name()), XmlW(a.value()), FALSE);
  return S_OK;
}

// E_NOTIMPL means "not mine" and passes the attribute on: layout first, then window, then style,
// and DefAttributeProc for what is left. Once loading is over, a layout attribute asks for a
// relayout, while the others cause a repaint if their handler returns S_OK.
HRESULT SWindow::SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) {
  HRESULT hr = SetLayoutAttribute(name, value, loading);
  if (hr != E_NOTIMPL) {
    if (!loading) RequestRelayout();
    return hr;
  }
  hr = SetWindowAttribute(name, value, loading);
  if (hr == E_NOTIMPL) {
    hr = m_style.SetAttribute(name, value, loading);
    // These three are kept by the style but change the measured size, so a repaint alone would
    // leave the old layout standing.
    if (hr != E_NOTIMPL && !loading &&
        (name.CompareNoCase(L"font") == 0 || name.CompareNoCase(L"padding") == 0 || name.CompareNoCase(L"margin") == 0))
      RequestRelayout();
  }
  if (hr == E_NOTIMPL) return DefAttributeProc(name, value, loading);
  if (hr == S_OK && !loading) Invalidate();
  return hr;
}

SStringW SWindow::GetTrCtx() const {
  // The nearest window with a context of its own decides, starting with this one; the container's
  // is the fallback.
  for (const SWindow* w = this; w; w = w->m_pParent)
    if (!w->m_strTrCtx.IsEmpty()) return w->m_strTrCtx;
  return m_pContainer ? m_pContainer->GetTranslatorContext() : SStringW();
}

// --- text ---

void SWindow::SetWindowText(const wchar_t* text) {
  m_strText.SetText(SStringW(text));
  // Only a window sized by its content can change size with its text; otherwise a repaint is
  // enough.
  if (m_width.isWrapContent() || m_height.isWrapContent()) RequestRelayout();
  Invalidate();
}

void SWindow::SetToolTipText(const wchar_t* text) {
  m_strToolTipText.SetText(SStringW(text));
  // The tip can be on screen only while the mouse is over this window, so other windows just store
  // the text.
  if (m_pContainer && m_pContainer->GetHover() == m_swnd) m_pContainer->UpdateTooltip();
}

// --- state ---

DWORD SWindow::ModifyState(DWORD add, DWORD remove, BOOL update) {
  DWORD old = m_dwState;
  // Bits are removed before others are added, so a bit in both ends up set: state 5 with add 2 and
  // remove 3 becomes 4, then 6. If nothing changes there is neither event nor repaint.
  m_dwState = (m_dwState & ~remove) | add;
  if (m_dwState == old) return old;
  EventSwndStateChanged evt(this);
  evt.dwOldState = old;
  evt.dwNewState = m_dwState;
  // Fired after the new state is stored, so a handler that asks this window sees the new value.
  FireEvent(evt);
  if (update) Invalidate();
  return old;
}

void SWindow::SetCheck(BOOL check) {
  if (check) ModifyState(WndState_Check, 0, TRUE);
  else ModifyState(0, WndState_Check, TRUE);
}

BOOL SWindow::IsVisible(BOOL checkParent) const {
  for (const SWindow* w = this; w; w = checkParent ? w->m_pParent : nullptr)
    if (!w->m_bVisible) return FALSE;
  return TRUE;
}

void SWindow::SetVisible(BOOL visible, BOOL update) {
  if (!!m_bVisible == !!visible) return;
  // InvalidateRect ignores hidden windows. When hiding, this call has to come before the message
  // to clear the old area; when showing, the one at the end does the work.
  if (update) Invalidate();
  SSendMessage(WM_SHOWWINDOW, visible);
  RequestRelayout();
  if (update) Invalidate();
}

BOOL SWindow::IsDisabled(BOOL checkParent) const {
  for (const SWindow* w = this; w; w = checkParent ? w->m_pParent : nullptr)
    if (w->m_bDisable) return TRUE;
  return FALSE;
}

void SWindow::EnableWindow(BOOL enable, BOOL update) {
  SSendMessage(WM_ENABLE, enable);
  if (update) Invalidate();
}

BOOL SWindow::IsFocusable() const { return m_bFocusable && IsVisible(TRUE) && !IsDisabled(TRUE); }

BOOL SWindow::IsFocused() const { return m_pContainer && m_pContainer->GetFocus() == m_swnd; }

void SWindow::SetFocus() {
  // m_bFocusable is not tested here, so code can focus a window that a click would not;
  // OnLButtonDown makes that test itself.
  if (m_pContainer && IsVisible(TRUE) && !IsDisabled(TRUE)) m_pContainer->OnSetSwndFocus(m_swnd);
}

void SWindow::KillFocus() {
  // Clears the focus only if this window has it, so another window's focus is left alone.
  if (IsFocused()) m_pContainer->OnSetSwndFocus(0);
}

SWND SWindow::SetCapture() { return m_pContainer ? m_pContainer->OnSetSwndCapture(m_swnd) : 0; }

BOOL SWindow::ReleaseCapture() {
  // Only the window that holds the capture may give it up.
  if (!m_pContainer || m_pContainer->OnGetSwndCapture() != m_swnd) return FALSE;
  return m_pContainer->OnReleaseSwndCapture();
}

SWND SWindow::GetCapture() const { return m_pContainer ? m_pContainer->OnGetSwndCapture() : 0; }

BOOL SWindow::UpdateToolTip(CPoint pt, SwndToolTipInfo& tipInfo) {
  SStringW tip = m_strToolTipText.GetText();
  if (tip.IsEmpty()) return FALSE;
  tipInfo.swnd = m_swnd;
  tipInfo.dwCookie = 0;
  tipInfo.rcTarget = m_rcWindow;
  tipInfo.strTip = tip;
  return TRUE;
}

BOOL SWindow::OnSetCursor(const CPoint& pt) {
  const SStringW& name = m_style.m_strCursor;
  // FALSE tells the caller that no cursor was set.
  if (name.IsEmpty()) return FALSE;
  struct NamedCursor {
    const wchar_t* name;
    LPCWSTR id;
  };
  static const NamedCursor kCursors[] = {{L"hand", IDC_HAND},     {L"ibeam", IDC_IBEAM},   {L"wait", IDC_WAIT},
                                         {L"cross", IDC_CROSS},   {L"sizewe", IDC_SIZEWE}, {L"sizens", IDC_SIZENS},
                                         {L"sizeall", IDC_SIZEALL}, {L"no", IDC_NO}};
  LPCWSTR id = IDC_ARROW;  // an unknown name
  for (const NamedCursor& cursor : kCursors)
    if (name.CompareNoCase(cursor.name) == 0) id = cursor.id;
  ::SetCursor(LoadCursorW(nullptr, id));
  return TRUE;
}

// --- timers ---

BOOL SWindow::SetTimer(char id, UINT elapse) { return m_pContainer && m_pContainer->SetSwndTimer(m_swnd, id, elapse); }
BOOL SWindow::KillTimer(char id) { return m_pContainer && m_pContainer->KillSwndTimer(m_swnd, id); }

// --- geometry ---

CRect SWindow::GetClientRect() const {
  CRect rc = m_rcWindow;
  // The margin is the frame around the client area; OnNcPaint draws the border in it.
  rc.DeflateRect(m_style.GetMargin(GetScale()));
  return rc;
}

CRect SWindow::GetChildrenLayoutRect() const {
  CRect rc = GetClientRect();
  // Padding comes off inside the margin: a window 100 wide with margin 1 and padding 4 has its
  // client area from 1 to 99 and its content from 5 to 95.
  rc.DeflateRect(m_style.GetPadding(GetScale()));
  return rc;
}

void SWindow::SetWindowRect(const CRect& rect) {
  CRect old = m_rcWindow;
  // The old area is invalidated before the move and the new one after it, so nothing is left
  // behind where the window was.
  if (old != rect) InvalidateRect(old);
  m_rcWindow = rect;
  // A dirty layout is redone even when the rectangle is unchanged, since the content may have
  // changed.
  if (old != rect || m_bLayoutDirty) {
    OnRelayout(rect);
    InvalidateRect(rect);
  }
}

void SWindow::OnRelayout(const CRect& rcWnd) {
  // Children are placed before WM_SIZE goes out, so a size handler sees them in their new
  // positions. A window of zero size gets no WM_SIZE.
  UpdateChildrenPosition();
  if (rcWnd.Size() != CSize()) SSendMessage(WM_SIZE, 0, MAKELPARAM(rcWnd.Width(), rcWnd.Height()));
}

void SWindow::Move(LPCRECT rect) {
  if (!rect) return;
  SetWindowRect(CRect(rect));
}

void SWindow::Move(int x, int y, int cx, int cy) {
  CRect rc = m_rcWindow;
  // A negative size keeps the current one: Move(10, 20, -1, 30) on a window 100 wide gives the
  // rectangle 10, 20, 110, 50.
  if (cx < 0) cx = rc.Width();
  if (cy < 0) cy = rc.Height();
  CRect target(x, y, x + cx, y + cy);
  Move(&target);
}

void SWindow::UpdateChildrenPosition() {
  SLayoutEngine::LayoutChildren(this);
  // Clears this window's flag only; a child's is cleared when the child is laid out itself.
  m_bLayoutDirty = FALSE;
}

void SWindow::RequestRelayout() {
  m_bLayoutDirty = TRUE;
  if (m_pParent) m_pParent->m_bLayoutDirty = TRUE;
  // The whole chain of parents has to be marked: UpdateLayout looks at the root's flag alone, and
  // SetWindowRect skips a clean window whose rectangle has not changed.
  for (SWindow* w = m_pParent; w; w = w->m_pParent) w->m_bLayoutDirty = TRUE;
  if (m_pContainer) m_pContainer->OnRelayout();
}

void SWindow::UpdateLayout() {
  SWindow* root = GetRoot();
  if (!root->m_bLayoutDirty) return;
  root->UpdateChildrenPosition();
}

CSize SWindow::MeasureContent(int wid) {
  SStringW text = GetWindowText();
  if (text.IsEmpty()) return CSize();
  SAutoRefPtr<IRenderTarget> rt = MeasuringTarget();
  if (!rt) return CSize();
  // Selects the same font as painting would, so that the measured size fits the drawn text.
  BeforePaintEx(rt);
  UINT format = GetTextAlign();
  // Without alignment and ellipsis the text is measured from the top left corner at its full
  // length.
  format &= ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_END_ELLIPSIS);
  // A width of zero or less means no limit, for which the large number stands in. DT_CALCRECT then
  // sets rc to the size of the text.
  CRect rc(0, 0, wid > 0 ? wid : 100000, 100000);
  DrawText(rt, text.c_str(), text.GetLength(), rc, format | DT_CALCRECT);
  return rc.Size();
}

CSize SWindow::GetContentSize(int wid) {
  CSize size = SLayoutEngine::ChildrenContentSize(this, wid);
  CSize text = MeasureContent(wid);
  // Each axis takes the larger need: children of 80 by 20 and text of 50 by 30 give 80 by 30.
  size.cx = std::max(size.cx, text.cx);
  size.cy = std::max(size.cy, text.cy);
  return size;
}

CSize SWindow::GetDesiredSize(int parentWidth, int parentHeight) {
  return SLayoutEngine::DesiredSize(this, parentWidth, parentHeight);
}

void SWindow::Invalidate() { InvalidateRect(m_rcWindow); }

void SWindow::InvalidateRect(const CRect& rect) {
  // A hidden parent is enough to skip the redraw, as nothing of this window shows then.
  if (!m_pContainer || rect.IsRectEmpty() || !IsVisible(TRUE)) return;
  m_pContainer->OnRedraw(rect);
}

int SWindow::GetScale() const { return m_nScale; }

void SWindow::SetLayoutSize(const SLayoutSize& width, const SLayoutSize& height) {
  m_width = width;
  m_height = height;
  RequestRelayout();
}

// --- painting ---

void SWindow::RedrawRegion(IRenderTarget* rt, const CRect& clip) {
  if (!m_bVisible) return;
  CRect area = m_rcWindow & clip;
  // Returns before the clip is pushed, so each push keeps its matching pop.
  if (area.IsRectEmpty()) return;
  rt->PushClipRect(&area);
  // The alpha stays set while the children draw, so it fades them too, until one sets its own.
  BYTE oldAlpha = m_style.m_byAlpha != 0xFF ? rt->SetGlobalAlpha(m_style.m_byAlpha) : 0xFF;
  // Painted from back to front: background, content, children, then the frame, which therefore
  // lies over children that reach into the margin.
  SSendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(rt));
  SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt));
  CRect childClip = area;
  // Keeps the children out of the margin; SwndFromPoint applies the same limit to the mouse.
  if (m_bClipClient) childClip &= GetClientRect();
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling) child->RedrawRegion(rt, childClip);
  SSendMessage(WM_NCPAINT, reinterpret_cast<WPARAM>(rt));
  if (m_style.m_byAlpha != 0xFF) rt->SetGlobalAlpha(oldAlpha);
  rt->PopClip();
}

// Sets font and colour without keeping the old ones, as for a target used only to measure.
// Painting uses BeforePaint, which saves them for AfterPaint.
void SWindow::BeforePaintEx(IRenderTarget* rt) {
  int index = SState2Index(m_dwState);
  if (IFont* font = m_style.GetTextFont(index, GetScale())) rt->SelectObject(font);
  rt->SetTextColor(m_style.GetTextColor(index));
}

void SWindow::BeforePaint(IRenderTarget* rt, SPainter& painter) {
  int index = SState2Index(m_dwState);
  if (IFont* font = m_style.GetTextFont(index, GetScale())) {
    IRenderObj* old = nullptr;
    rt->SelectObject(font, &old);
    // Attach takes over the reference that SelectObject handed back, so the painter releases the
    // old font.
    painter.oldFont.Attach(old);
  }
  painter.oldTextColor = rt->SetTextColor(m_style.GetTextColor(index));
}

void SWindow::AfterPaint(IRenderTarget* rt, SPainter& painter) {
  // No saved font means that BeforePaint selected none, so there is nothing to put back.
  if (painter.oldFont) rt->SelectObject(painter.oldFont);
  if (painter.oldTextColor != CR_INVALID) rt->SetTextColor(painter.oldTextColor);
}

void SWindow::DrawText(IRenderTarget* rt, const wchar_t* text, int len, LPRECT rect, UINT format) {
  rt->DrawText(text, len, rect, format);
}

void SWindow::DrawFocus(IRenderTarget* rt) {
  if (!IsFocused()) return;
  // The container can turn focus cues on for windows that do not ask for the rectangle themselves.
  if (!m_bDrawFocusRect && !(m_pContainer && m_pContainer->IsFocusCueShown())) return;
  CRect rc = GetClientRect();
  rc.DeflateRect(2, 2);
  // In the text's colour, so that it shows on a filled (blue) button as on a white one.
  COLORREF color = m_style.GetTextColor(0);
  if (color == CR_INVALID) color = RGBA(88, 88, 88, 0xFF);
  SAutoRefPtr<IPen> pen;
  // The top byte is the alpha; setting all its bits keeps the line opaque even if the text colour
  // is translucent.
  rt->CreatePen(PS_DOT, color | 0xFF000000, 1, &pen);
  IRenderObj* old = nullptr;
  rt->SelectObject(pen, &old);
  rt->DrawRectangle(rc);
  if (old) {
    rt->SelectObject(old);
    // SelectObject returned the old pen with a reference, which has to be given back here.
    old->Release();
  }
}

BOOL SWindow::OnEraseBkgnd(IRenderTarget* rt) {
  CRect rc = GetClientRect();
  int index = SState2Index(m_dwState);
  // A skin takes the place of the background colour and is not drawn on top of it.
  if (m_pBgSkin) {
    m_pBgSkin->DrawByState(rt, rc, m_dwState);
    return TRUE;
  }
  COLORREF cr = m_style.GetBkColor(index);
  // With no colour set nothing is filled and what lies beneath shows through, yet the message
  // still counts as handled.
  if (cr == CR_INVALID) return TRUE;
  CPoint round = m_style.GetRound(GetScale());
  if (round.x || round.y) rt->FillSolidRoundRect(rc, round, cr);
  else rt->FillSolidRect(rc, cr);
  return TRUE;
}

void SWindow::OnPaint(IRenderTarget* rt) {
  SStringW text = GetWindowText();
  if (!text.IsEmpty()) {
    SPainter painter;
    BeforePaint(rt, painter);
    CRect rc = GetChildrenLayoutRect();
    DrawText(rt, text.c_str(), text.GetLength(), rc, GetTextAlign());
    AfterPaint(rt, painter);
  }
  DrawFocus(rt);
}

void SWindow::OnNcPaint(IRenderTarget* rt) {
  CRect margin = m_style.GetMargin(GetScale());
  // The frame is drawn in the margin, so without one neither the skin nor the border colour
  // appears.
  if (margin.IsRectNull()) return;
  if (m_pNcSkin) {
    m_pNcSkin->DrawByState(rt, m_rcWindow, m_dwState);
    return;
  }
  if (m_style.m_crBorder == CR_INVALID) return;
  CRect w = m_rcWindow, c = GetClientRect();
  COLORREF cr = m_style.m_crBorder;
  // The top and bottom strips take the full width and the side strips only the height between
  // them, so no corner is painted twice, which would show with a translucent colour. A 100 by 50
  // window with margin 1 gets a top strip of 0, 0, 100, 1 and a left one of 0, 1, 1, 49.
  CRect parts[4] = {CRect(w.left, w.top, w.right, c.top), CRect(w.left, c.bottom, w.right, w.bottom),
                    CRect(w.left, c.top, c.left, c.bottom), CRect(c.right, c.top, w.right, c.bottom)};
  for (const CRect& part : parts)
    if (!part.IsRectEmpty()) rt->FillSolidRect(part, cr);
}

// --- hit testing ---

BOOL SWindow::IsContainPoint(CPoint pt, BOOL clientOnly) const {
  return clientOnly ? GetClientRect().PtInRect(pt) : m_rcWindow.PtInRect(pt);
}

SWND SWindow::SwndFromPoint(CPoint pt, BOOL includeMsgTransparent) {
  if (!m_bVisible || !m_rcWindow.PtInRect(pt)) return 0;
  // The last child is drawn last, so it is on top.
  CRect clip = m_bClipClient ? GetClientRect() : m_rcWindow;
  // Parts of children that are clipped away when painting must not take the mouse either.
  if (clip.PtInRect(pt)) {
    for (SWindow* child = m_pLastChild; child; child = child->m_pPrevSibling) {
      SWND hit = child->SwndFromPoint(pt, includeMsgTransparent);
      if (hit) return hit;
    }
  }
  // A message-transparent window is no hit itself, though its children were tried above. Returning
  // 0 lets the parent go on to the sibling beneath.
  if (m_bMsgTransparent && !includeMsgTransparent) return 0;
  return m_swnd;
}

// --- messages and events ---

LRESULT SWindow::SSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
  LRESULT result = 0;
  AddRef();  // a handler may destroy this control
  // A handler may send further messages to this window, and each can change the flag; restoring it
  // keeps the outer message's answer intact.
  BOOL saved = m_bMsgHandled;
  BOOL done = ProcessSwndMessage(msg, wParam, lParam, result);
  m_bMsgHandled = saved;
  if (handled) *handled = done;
  // This may delete the window, so only locals are used from here on.
  Release();
  return result;
}

BOOL SWindow::FireEvent(EventArgs& evt) {
  // Muting stops the bubbling as well as this window's own handlers.
  if (m_evtSet.isMuted()) return FALSE;
  AddRef();
  m_evtSet.FireEvent(evt);
  if (evt.bubbleUp) {
    // The same event object climbs from owner to owner, so handled and cancel marks add up on it.
    // The container gets it from the window that has no owner.
    if (SWindow* owner = GetOwner()) owner->FireEvent(evt);
    else if (m_pContainer) m_pContainer->OnFireEvent(evt);
  }
  BOOL handled = evt.handled > 0;
  Release();
  return handled;
}

BOOL SWindow::FireCommand() {
  EventCmd evt(this);
  return FireEvent(evt);
}

BOOL SWindow::FireCtxMenu(CPoint pt) {
  EventCtxMenu evt(this);
  evt.pt = pt;
  FireEvent(evt);
  // Reports whether a handler cancelled the menu, not whether one handled the event.
  return evt.bCancel;
}

int SWindow::OnCreate(LPVOID) { return 0; }

void SWindow::OnDestroy() {
  if (m_pContainer) {
    // Focus and capture are given back so that the container does not keep the handle of a window
    // that is gone.
    if (m_pContainer->OnGetSwndCapture() == m_swnd) m_pContainer->OnReleaseSwndCapture();
    if (m_pContainer->GetFocus() == m_swnd) m_pContainer->OnSetSwndFocus(0);
  }
  // The children stay linked and get WM_DESTROY again when DestroyAllChildren takes them down, so
  // a destroy handler must bear being run more than once.
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling) child->SSendMessage(WM_DESTROY);
}

void SWindow::OnShowWindow(BOOL show, UINT) {
  // The children are not told and keep their own flag; IsVisible with checkParent finds a hidden
  // parent by walking up.
  m_bVisible = show ? TRUE : FALSE;
  if (show) ModifyState(0, WndState_Invisible);
  else ModifyState(WndState_Invisible, 0);
  if (!show && m_pContainer) {
    if (m_pContainer->GetFocus() == m_swnd) m_pContainer->OnSetSwndFocus(0);
    if (m_pContainer->OnGetSwndCapture() == m_swnd) m_pContainer->OnReleaseSwndCapture();
  }
}

void SWindow::OnEnable(BOOL enable) {
  m_bDisable = enable ? FALSE : TRUE;
  if (enable) ModifyState(0, WndState_Disable);
  else ModifyState(WndState_Disable, WndState_Hover);
  if (!enable && m_pContainer && m_pContainer->GetFocus() == m_swnd) m_pContainer->OnSetSwndFocus(0);
  // The message sets each child's own flag, so a child's separate setting does not outlast a
  // change to its parent.
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling)
    child->SSendMessage(WM_ENABLE, enable);
}

void SWindow::OnLButtonDown(UINT, CPoint) {
  if (m_bFocusable) SetFocus();
  // With the capture held, the button-up arrives even if the mouse has left the window, and the
  // pushed state can be cleared.
  SetCapture();
  ModifyState(WndState_PushDown, 0, TRUE);
}

void SWindow::OnLButtonUp(UINT, CPoint pt) {
  ReleaseCapture();
  // Without a press that began on this window there is no click to finish.
  if (!(m_dwState & WndState_PushDown)) return;
  ModifyState(0, WndState_PushDown, TRUE);
  // Letting go outside the window cancels the click; the pushed state is already cleared by then.
  if (!m_rcWindow.PtInRect(pt)) return;
  // A window with neither id nor name sends no command.
  if (m_nID != 0 || !m_strName.IsEmpty()) FireCommand();
}

void SWindow::OnRButtonDown(UINT, CPoint pt) { FireCtxMenu(pt); }

void SWindow::OnMouseHover(UINT, CPoint) {
  // The state changes first, so a handler of the hover event already finds the window hovered.
  ModifyState(WndState_Hover, 0, TRUE);
  EventSwndMouseHover evt(this);
  FireEvent(evt);
}

void SWindow::OnMouseLeave() {
  ModifyState(0, WndState_Hover, TRUE);
  EventSwndMouseLeave evt(this);
  FireEvent(evt);
}

BOOL SWindow::OnMouseWheel(UINT flags, short delta, CPoint pt) {
  // Unhandled wheels go to the parent, as they do on Windows.
  if (m_pParent) return static_cast<BOOL>(m_pParent->SSendMessage(WM_MOUSEWHEEL, MAKEWPARAM(flags, delta), MAKELPARAM(pt.x, pt.y)));
  return FALSE;
}

void SWindow::OnSetFocus(SWND) {
  EventSetFocus evt(this);
  FireEvent(evt);
  Invalidate();
}

void SWindow::OnKillFocus(SWND) {
  EventKillFocus evt(this);
  FireEvent(evt);
  Invalidate();
}

void SWindow::OnScaleChanged(int scale) {
  m_nScale = scale;
  // Fonts depend on the scale, so the style has to get them anew.
  m_style.ResetFonts();
  // Only skins set by name can be fetched for the new scale; without a name the current skin
  // stays.
  if (!m_strBgSkin.IsEmpty()) m_pBgSkin = GETSKIN(m_strBgSkin, scale);
  if (!m_strNcSkin.IsEmpty()) m_pNcSkin = GETSKIN(m_strNcSkin, scale);
}

void SWindow::OnLanguageChanged() {
  m_strText.TranslateText();
  m_strToolTipText.TranslateText();
  m_style.ResetFonts();
}

LRESULT SWindow::OnSetScale(UINT, WPARAM wParam, LPARAM) {
  OnScaleChanged(static_cast<int>(wParam));
  // The value is passed on unchanged, so the whole subtree ends up at the same scale. InsertChild
  // relies on this for a child that joins with another one.
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling) child->SSendMessage(UM_SETSCALE, wParam);
  RequestRelayout();
  return 0;
}

LRESULT SWindow::OnSetLanguage(UINT, WPARAM wParam, LPARAM) {
  OnLanguageChanged();
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling) child->SSendMessage(UM_SETLANGUAGE, wParam);
  // Translated text can be longer or shorter, so sizes have to be measured again.
  RequestRelayout();
  return 0;
}

LRESULT SWindow::OnSetColorize(UINT, WPARAM wParam, LPARAM) {
  m_crColorize = static_cast<COLORREF>(wParam);
  OnColorize(m_crColorize);
  for (SWindow* child = m_pFirstChild; child; child = child->m_pNextSibling) child->SSendMessage(UM_SETCOLORIZE, wParam);
  // Colour does not affect size, so a repaint is enough and no relayout is asked for.
  Invalidate();
  return 0;
}

BOOL SWindow::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
  // Each macro compares uMsg and calls its handler with the parameters unpacked. A message that
  // reaches the end was taken by none of them, and SSendMessage reports the FALSE through its
  // handled argument.
  MSG_WM_CREATE(OnCreate)
  MSG_WM_DESTROY(OnDestroy)
  MSG_WM_ERASEBKGND_EX(OnEraseBkgnd)
  MSG_WM_PAINT_EX(OnPaint)
  MSG_WM_NCPAINT_EX(OnNcPaint)
  MSG_WM_SHOWWINDOW(OnShowWindow)
  MSG_WM_ENABLE(OnEnable)
  MSG_WM_LBUTTONDOWN(OnLButtonDown)
  MSG_WM_LBUTTONUP(OnLButtonUp)
  MSG_WM_RBUTTONDOWN(OnRButtonDown)
  MSG_WM_MOUSEMOVE(OnMouseMove)
  MSG_WM_MOUSEHOVER(OnMouseHover)
  MSG_WM_MOUSELEAVE(OnMouseLeave)
  MSG_WM_MOUSEWHEEL(OnMouseWheel)
  MSG_WM_SETFOCUS_EX(OnSetFocus)
  MSG_WM_KILLFOCUS_EX(OnKillFocus)
  MESSAGE_HANDLER_EX(UM_SETSCALE, OnSetScale)
  MESSAGE_HANDLER_EX(UM_SETLANGUAGE, OnSetLanguage)
  MESSAGE_HANDLER_EX(UM_SETCOLORIZE, OnSetColorize)
  if (uMsg == WM_GETDLGCODE) {
    // The answer tells which keys the control wants to receive itself, as WM_GETDLGCODE does in
    // Win32.
    lResult = OnGetDlgCode();
    return TRUE;
  }
  return FALSE;
}

}  // namespace SOUI
