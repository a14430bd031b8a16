/*
 * Connects one native window to a tree of windowless controls. CreateEx reads the layout and
 * creates the window, whose WM_CREATE builds the tree; after that ProcessWindowMessage routes
 * messages to controls by hit test, focus or capture. Controls are remembered by handle and looked
 * up at each use, so one that has been destroyed is simply not found. Layout is deferred:
 * OnRelayout marks it pending and invalidates, and UpdateLayout does the work before painting,
 * mouse input or hit testing. Painting goes through a back buffer, of which just the dirty part is
 * redrawn and copied.
 */
#include "soui/SHostWnd.h"

#include <algorithm>
#include <vector>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "soui/SApplication.h"
#include "win/gdi.h"
#include "win/input.h"

namespace SOUI {
namespace {

// Windowless timers ride on host timers with ids no program timer uses.
constexpr UINT_PTR kSwndTimerFlag = UINT_PTR(1) << 40;

// Packs a control and its timer into one host timer id: the flag in bit 40, the control handle
// from bit 8 up and the timer id in the low byte. Control 5 with timer 2 gives the flag plus
// 0x502, which OnTimer takes apart again. The BYTE cast keeps a negative char from spreading ones
// over the handle bits.
UINT_PTR SwndTimerId(SWND swnd, char id) {
  return kSwndTimerFlag | (static_cast<UINT_PTR>(swnd) << 8) | static_cast<BYTE>(id);
}

// Lists controls in tab order: each control before its children, siblings in tree order. A hidden
// or disabled control is skipped together with everything inside it.
void CollectFocusable(SWindow* window, std::vector<SWindow*>& out) {
  for (SWindow* child = window->GetWindow(GSW_FIRSTCHILD); child; child = child->GetWindow(GSW_NEXTSIBLING)) {
    if (!child->IsVisible() || child->IsDisabled()) continue;
    if (child->IsFocusable()) out.push_back(child);
    CollectFocusable(child, out);
  }
}

}  // namespace

// --- host attributes ---

void SHostWndAttr::Init(pugi::xml_node node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const SStringW name = XmlW(a.name()), value = XmlW(a.value());
    if (SetAttribute(name, value, TRUE) == E_NOTIMPL)
      SUnreadAttributes::Note(L"SOUI", name, value, SUnreadAttributes::Kind::Unknown);
  }
}

namespace {

// "w,h" into two sizes; anything else leaves them as they are.
void ParseSizePair(const SStringW& value, SLayoutSize& width, SLayoutSize& height) {
  SStringW parts[2];
  if (SplitString(value, L',', parts, 2) != 2) return;
  width = SLayoutSize::fromString(parts[0]);
  height = SLayoutSize::fromString(parts[1]);
}

}  // namespace

// Takes exactly four sizes, in the order left, top, right, bottom that GetResizeBands hands to
// CRect. Any other count is refused and leaves the former margin in force.
HRESULT SHostWndAttr::OnAttrMargin(const SStringW& value, BOOL) {
  SStringW parts[4];
  if (SplitString(value, L',', parts, 4) != 4) return E_INVALIDARG;
  for (int i = 0; i < 4; ++i) m_margin[i] = SLayoutSize::fromString(parts[i]);
  m_hasMargin = true;
  return S_FALSE;
}

// Without a margin attribute the bands follow the scale but stay at least 4 pixels wide: scale 150
// gives 6, while scale 75 would give 3 and is raised to 4.
CRect SHostWndAttr::GetResizeBands(int scale) const {
  if (!m_hasMargin) {
    const int band = std::max(4, 4 * scale / 100);
    return CRect(band, band, band, band);
  }
  return CRect(m_margin[0].toPixelSize(scale), m_margin[1].toPixelSize(scale), m_margin[2].toPixelSize(scale),
               m_margin[3].toPixelSize(scale));
}

HRESULT SHostWndAttr::OnAttrSize(const SStringW& value, BOOL) {
  ParseSizePair(value, m_width, m_height);
  return S_OK;
}

HRESULT SHostWndAttr::OnAttrMinSize(const SStringW& value, BOOL) {
  ParseSizePair(value, m_minWidth, m_minHeight);
  return S_OK;
}

// Negative sizes become 0, which OnGetMinMaxInfo reads as no minimum.
CSize SHostWndAttr::GetMinSize(int scale) const {
  return CSize(std::max(0, m_minWidth.toPixelSize(scale)), std::max(0, m_minHeight.toPixelSize(scale)));
}

void SRootWindow::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  // A new scale alters every pixel size in the tree, so the host is asked for a new layout pass.
  if (m_host) m_host->OnRelayout();
}

BOOL SRootWindow::FireEvent(EventArgs& evt) { return SWindow::FireEvent(evt); }

// --- drops on controls ---

// The host window's one drop target: hands each drag to the control under the pointer (or
// its nearest ancestor) that registered a target.
class SHostWnd::DropDispatcher final : public IDropTarget {
 public:
  explicit DropDispatcher(SHostWnd* host) : m_host(host) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  // DragOver brings no data object, so it is kept here for controls the drag enters later. The
  // pointer is held without a reference of its own and is dropped at DragLeave or Drop.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    m_data = data;
    return DragOver(keys, pt, effect);
  }
  // Turns movement within one window into enter and leave calls on the controls. Moving from
  // control A to control B sends DragLeave to A and DragEnter to B; B gets its first DragOver with
  // the next call. Where no control accepts drops, the effect is none.
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    IDropTarget* target = TargetAt(pt);
    if (target != m_current) {
      if (m_current) m_current->DragLeave();
      m_current = target;
      if (m_current) return m_current->DragEnter(m_data, keys, pt, effect);
    }
    if (!m_current) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    return m_current->DragOver(keys, pt, effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (m_current) m_current->DragLeave();
    m_current = nullptr;
    m_data = nullptr;
    return S_OK;
  }
  // The target is looked up again, since the controls may have moved since the last DragOver. A
  // target that differs from the current one is entered first, so it receives DragEnter before
  // Drop as it would from the system.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    IDropTarget* target = TargetAt(pt);
    if (target != m_current && m_current) m_current->DragLeave();
    HRESULT hr = S_OK;
    if (target) {
      if (target != m_current) target->DragEnter(data, keys, pt, effect);
      hr = target->Drop(data, keys, pt, effect);
    } else {
      *effect = DROPEFFECT_NONE;
    }
    m_current = nullptr;
    m_data = nullptr;
    return hr;
  }
  // Called when a registration is replaced or revoked during a drag, so that no further call goes
  // to the old target. It is not sent a DragLeave.
  void Forget(IDropTarget* target) {
    if (m_current == target) m_current = nullptr;
  }

 private:
  IDropTarget* TargetAt(POINTL screen) {
    POINT pt{screen.x, screen.y};
    ScreenToClient(m_host->m_hWnd, &pt);
    m_host->UpdateLayout();
    SWindow* w = SWindowMgr::GetWindow(m_host->m_root->SwndFromPoint(CPoint(pt), TRUE));
    // Climbs from the control that was hit, so a label inside a registered panel drops on the
    // panel.
    for (; w; w = w->GetParent()) {
      auto it = m_host->m_dropTargets.find(w->GetSwnd());
      if (it != m_host->m_dropTargets.end()) return it->second;
    }
    return nullptr;
  }

  SHostWnd* m_host;
  // Starts at 1 for the creator; RegisterDragDrop takes that reference over with Attach.
  ULONG m_refs = 1;
  IDropTarget* m_current = nullptr;
  IDataObject* m_data = nullptr;
};

// --- the host ---

SHostWnd::SHostWnd(const wchar_t* layoutId) : m_layoutId(layoutId) {
  // The root exists before any native window and stays the same object if the window is destroyed
  // and created again.
  m_root.Attach(new SRootWindow(this));
  m_root->SetContainer(this);
}

// The window goes first, while the root and the drop targets that its WM_DESTROY handling uses
// still exist. At this stage virtual calls reach this class's versions, not those of a derived
// class. The remaining steps also cover a host that never had a window.
SHostWnd::~SHostWnd() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  m_dropTargets.clear();
  m_dropDispatcher = nullptr;
  m_root->DestroyAllChildren();
  m_root->SetContainer(nullptr);
  m_root = nullptr;
}

HWND SHostWnd::Create(HWND parent, int x, int y, int cx, int cy) {
  return CreateEx(parent, WS_POPUP | WS_CLIPCHILDREN, 0, x, y, cx, cy);
}

// A second call while the window exists just returns its handle. The layout's host attributes are
// read before the native window is created because they add window styles and supply the size when
// cx or cy is not positive. Returns null when the named layout cannot be loaded or the window
// cannot be created.
HWND SHostWnd::CreateEx(HWND parent, DWORD style, DWORD exStyle, int x, int y, int cx, int cy, BOOL sendInit) {
  if (m_hWnd) return m_hWnd;
  SApplication* app = SApplication::getSingletonPtr();
  m_layout.reset();
  if (!m_layoutId.IsEmpty()) {
    if (!app || !app->LoadXmlDocment(m_layout, m_layoutId)) return nullptr;
  }
  pugi::xml_node top = m_layout.child("SOUI");
  if (!top) top = m_layout.first_child();
  // A fresh set keeps attributes of an earlier creation from carrying over into this one.
  m_hostAttr = SHostWndAttr();
  if (top) m_hostAttr.Init(top);
  if (m_hostAttr.m_translucent) exStyle |= WS_EX_LAYERED;
  if (m_hostAttr.m_toolWindow) exStyle |= WS_EX_TOOLWINDOW;
  if (m_hostAttr.m_appWnd) exStyle |= WS_EX_APPWINDOW;
  // A resizable frameless window still maximises (caption double-click) and minimises.
  if (m_hostAttr.m_resizable && !(style & WS_CHILD)) style |= WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
  int scale = GetScale();
  // At least one pixel, so a window sized by its content has a valid size until AutoSizeToContent
  // measures the tree.
  if (cx <= 0) cx = std::max(1, m_hostAttr.m_width.toPixelSize(scale));
  if (cy <= 0) cy = std::max(1, m_hostAttr.m_height.toPixelSize(scale));
  HWND hwnd = CreateNative(m_hostAttr.m_title.c_str(), style, exStyle, x, y, cx, cy, parent, this);
  if (!hwnd) return nullptr;
  // The tree was built during CreateNative, so it can be measured now. Doing this before
  // WM_INITDIALOG lets the handler see the final size and positions.
  AutoSizeToContent();
  UpdateLayout();
  if (sendInit) ::SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(hwnd), 0);
  // Reads the member rather than the local handle, since the WM_INITDIALOG handler may have closed
  // the window.
  return m_hWnd;
}

// Replaces the whole control tree. Without a node the old tree is still destroyed and FALSE is
// returned. The layout's skins and styles are loaded ahead of the controls, whose attributes look
// them up by name.
BOOL SHostWnd::InitFromXml(pugi::xml_node node) {
  m_root->DestroyAllChildren();
  if (!node) return FALSE;
  pugi::xml_node rootNode = node.child("root");
  // Local skins and styles of the layout.
  SApplication* app = SApplication::getSingletonPtr();
  if (app && app->GetUiDef()) {
    if (pugi::xml_node skins = node.child("skin")) app->GetUiDef()->GetSkinPool()->LoadSkins(skins);
    if (pugi::xml_node styles = node.child("style")) app->GetUiDef()->GetStylePool()->Init(styles);
  }
  m_root->SetContainer(this);
  m_root->InitFromXml(rootNode);
  // The root is sized by the host: fixed sizes from the host attributes, else its content.
  m_root->m_width = m_hostAttr.m_width.isSpecifiedSize() ? m_hostAttr.m_width : SLayoutSize(-1.0f, SLayoutSize::px);
  m_root->m_height = m_hostAttr.m_height.isSpecifiedSize() ? m_hostAttr.m_height : SLayoutSize(-1.0f, SLayoutSize::px);
  return TRUE;
}

int SHostWnd::OnCreate(LPCREATESTRUCTW) {
  pugi::xml_node top = m_layout.child("SOUI");
  if (!top) top = m_layout.first_child();
  InitFromXml(top);
  m_root->Move(GetClientRect());
  BuildTooltip();
  if (!m_hostAttr.m_smallIcon.IsEmpty() || !m_hostAttr.m_bigIcon.IsEmpty()) {
    SApplication* app = SApplication::getSingletonPtr();
    if (app) {
      // The small icon stands in for a missing big one, but not the other way round.
      const SStringW& big = m_hostAttr.m_bigIcon.IsEmpty() ? m_hostAttr.m_smallIcon : m_hostAttr.m_bigIcon;
      if (HICON icon = app->LoadIcon(big)) ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      if (!m_hostAttr.m_smallIcon.IsEmpty()) {
        if (HICON icon = app->LoadIcon(m_hostAttr.m_smallIcon))
          ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
      }
      // The desktop picks the size it shows (task bar, switcher, at any scale): it is
      // offered every size the icon file holds.
      if (QWidget* widget = WinGetWidget(m_hWnd)) {
        QIcon all;
        for (HICON h : app->LoadIconSizes(big)) {
          all.addPixmap(QPixmap::fromImage(WinIconImage(h)));
          DestroyIcon(h);
        }
        // A file that gave no usable image leaves the widget's icon as it was.
        if (!all.availableSizes().isEmpty()) widget->setWindowIcon(all);
      }
    }
  }
  return 0;
}

void SHostWnd::BuildTooltip() {
  SApplication* app = SApplication::getSingletonPtr();
  if (!app || !app->GetToolTipFactory() || m_tooltip) return;
  m_tooltip = app->GetToolTipFactory()->CreateToolTip(m_hWnd);
  // As a message filter the tooltip sees the loop's messages; OnDestroy must remove it from there
  // again.
  if (m_tooltip && GetMsgLoop()) GetMsgLoop()->AddMessageFilter(m_tooltip);
}

// Runs while the native handle is still valid. The tooltip leaves the message loop before it is
// destroyed, as the loop would otherwise call a dead filter. Controls get WM_DESTROY while the
// tree is still whole, so they can stop timers and take back lent parts, and only then are they
// removed. Clearing the handles and the back buffer lets the same object create a window again.
void SHostWnd::OnDestroy() {
  SApplication* app = SApplication::getSingletonPtr();
  if (m_tooltip) {
    if (GetMsgLoop()) GetMsgLoop()->RemoveMessageFilter(m_tooltip);
    if (app && app->GetToolTipFactory()) app->GetToolTipFactory()->DestroyToolTip(m_tooltip);
    m_tooltip = nullptr;
  }
  m_tipId = TIPID();
  m_tipText.Empty();
  m_dropTargets.clear();
  // The window's registration goes with the window; a new window registers a new one.
  m_dropDispatcher = nullptr;
  m_root->SSendMessage(WM_DESTROY);
  m_root->DestroyAllChildren();
  m_capture = m_focus = m_focusSaved = m_hover = 0;
  m_memRT = nullptr;
}

void SHostWnd::OnFinalMessage(HWND hWnd) {
  SApplication* app = SApplication::getSingletonPtr();
  // The main window gone ends the application's loop, unless the program ended it already.
  if (app && app->GetMainWnd() == hWnd && !WinQuitPending()) PostQuitMessage(0);
}

SMessageLoop* SHostWnd::GetMsgLoop() {
  SApplication* app = SApplication::getSingletonPtr();
  return app ? app->GetMsgLoop() : nullptr;
}

// The flag stops re-entry: resizing the window to its content can deliver WM_SIZE or other
// messages whose handlers ask for a layout again. m_layoutPending is cleared at the end so that
// the next OnRelayout triggers a paint.
void SHostWnd::UpdateLayout() {
  if (m_inLayout) return;
  m_inLayout = true;
  AutoSizeToContent();
  if (m_root->IsLayoutDirty()) m_root->UpdateChildrenPosition();
  m_layoutPending = false;
  m_inLayout = false;
}

// Only dimensions without a fixed size follow the content. If the content wants 180x90 and the
// minimum is 200x0, the window becomes 200x90. When both dimensions are fixed nothing is measured.
void SHostWnd::AutoSizeToContent() {
  if (!m_hWnd) return;
  if (m_hostAttr.m_width.isSpecifiedSize() && m_hostAttr.m_height.isSpecifiedSize()) return;
  CRect rc = GetClientRect();
  CSize want = m_root->GetDesiredSize(-1, -1);
  if (m_hostAttr.m_width.isSpecifiedSize()) want.cx = rc.Width();
  if (m_hostAttr.m_height.isSpecifiedSize()) want.cy = rc.Height();
  CSize minSize = m_hostAttr.GetMinSize(GetScale());
  want.cx = std::max<LONG>({want.cx, minSize.cx, 1});
  want.cy = std::max<LONG>({want.cy, minSize.cy, 1});
  // Without this test each layout pass would resize the window, even to the size it already has.
  if (want == rc.Size()) return;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, want.cx, want.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Draws the entire tree into a target supplied by the caller, independent of any WM_PAINT and of
// the back buffer.
void SHostWnd::PaintTo(IRenderTarget* rt) {
  UpdateLayout();
  CRect rc = m_root->GetWindowRect();
  rt->PushClipRect(&rc);
  rt->ClearRect(&rc, 0);
  m_root->RedrawRegion(rt, rc);
  rt->PopClip();
}

// Lays out, redraws the dirty rectangle into the back buffer and copies the same rectangle to the
// window. No path returns early, so BeginPaint is matched by EndPaint even when there is nothing
// to draw.
void SHostWnd::OnPaint(HDC) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(m_hWnd, &ps);
  UpdateLayout();
  CRect client = GetClientRect();
  SApplication* app = SApplication::getSingletonPtr();
  if (!m_memRT && app && app->GetRenderFactory()) app->GetRenderFactory()->CreateRenderTarget(&m_memRT, client.Width(), client.Height());
  // The buffer is kept between paints and follows the client size, so unchanged areas need no
  // redrawing.
  if (m_memRT && m_memRT->GetSize() != client.Size()) m_memRT->Resize(client.Size());
  CRect dirty = CRect(ps.rcPaint) & client;
  if (m_memRT && !dirty.IsRectEmpty()) {
    m_memRT->PushClipRect(&dirty);
    m_memRT->ClearRect(&dirty, 0);
    m_root->RedrawRegion(m_memRT, dirty);
    m_memRT->PopClip();
    if (QPainter* painter = WinDCPainter(dc)) {
      IBitmap* bmp = m_memRT->GetBitmap();
      // QImage only wraps the bitmap's pixels and copies nothing, so the bitmap must stay alive
      // and unresized until drawImage has finished.
      QImage image(static_cast<const uchar*>(bmp->GetPixelBits()), static_cast<int>(bmp->Width()),
                   static_cast<int>(bmp->Height()), QImage::Format_ARGB32_Premultiplied);
      painter->save();
      // Source mode replaces the pixels together with their alpha. The default mode would blend
      // translucent areas over what the window showed before.
      painter->setCompositionMode(QPainter::CompositionMode_Source);
      // The host's "alpha" fades the whole window (its back buffer keeps the alpha).
      if (m_hostAttr.m_translucent && m_hostAttr.m_alpha != 0xFF) painter->setOpacity(m_hostAttr.m_alpha / 255.0);
      QRect r(dirty.left, dirty.top, dirty.Width(), dirty.Height());
      painter->drawImage(r, image, r);
      painter->restore();
    }
  }
  EndPaint(m_hWnd, &ps);
}

void SHostWnd::OnSize(UINT, CSize size) {
  m_root->Move(0, 0, size.cx, size.cy);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void SHostWnd::OnRedraw(const CRect& rect) {
  if (m_hWnd) ::InvalidateRect(m_hWnd, &rect, FALSE);
}

// Many requests before the next paint collapse into one, because the pending flag stays set until
// UpdateLayout clears it.
void SHostWnd::OnRelayout() {
  if (m_layoutPending || !m_hWnd) return;
  m_layoutPending = true;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);  // the paint lays out first
}

// --- focus, capture, hover ---

SWND SHostWnd::OnSetSwndCapture(SWND swnd) {
  // All controls share the window's single native capture, and m_capture tells which of them holds
  // it. The previous holder is returned.
  SWND old = m_capture;
  m_capture = swnd;
  if (m_hWnd) ::SetCapture(m_hWnd);
  return old;
}

BOOL SHostWnd::OnReleaseSwndCapture() {
  // Cleared before the native release, which itself sends WM_CAPTURECHANGED. Capture held by
  // another window is left alone.
  m_capture = 0;
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  return TRUE;
}

// m_focus changes before either message is sent, so handlers that ask already see the new state.
// The old control hears of its loss first; the new one is looked up after that, so it is skipped
// if the first handler destroyed it.
void SHostWnd::OnSetSwndFocus(SWND swnd) {
  if (swnd == m_focus) return;
  SWND old = m_focus;
  m_focus = swnd;
  if (SWindow* w = SWindowMgr::GetWindow(old)) w->SSendMessage(WM_KILLFOCUS, swnd);
  if (SWindow* w = SWindowMgr::GetWindow(swnd)) w->SSendMessage(WM_SETFOCUS, old);
}

// The keyboard turns the cues on through MoveFocus and a left or right press turns them off.
// Repainting the focused control is enough, as it alone shows them.
void SHostWnd::ShowFocusCues(bool show) {
  if (m_focusCues == show) return;
  m_focusCues = show;
  if (SWindow* w = SWindowMgr::GetWindow(m_focus)) w->Invalidate();
}

// Steps through the focusable controls and wraps at both ends: with three controls, forward from
// index 2 gives 3 % 3 = 0, and backward from 0 gives (0 + 3 - 1) % 3 = 2. Adding the size before
// subtracting keeps the unsigned index from going below zero. If the focus is on none of them, it
// goes to the first or the last.
void SHostWnd::MoveFocus(BOOL forward) {
  ShowFocusCues(true);
  std::vector<SWindow*> order;
  CollectFocusable(m_root, order);
  if (order.empty()) return;
  SWindow* current = SWindowMgr::GetWindow(m_focus);
  auto it = std::find(order.begin(), order.end(), current);
  size_t index;
  if (it == order.end()) index = forward ? 0 : order.size() - 1;
  else if (forward) index = (static_cast<size_t>(it - order.begin()) + 1) % order.size();
  else index = (static_cast<size_t>(it - order.begin()) + order.size() - 1) % order.size();
  OnSetSwndFocus(order[index]->GetSwnd());
}

// Finds the control to be hovered and, on a change, sends leave to the old one before hover to the
// new one. A disabled control never hovers.
void SHostWnd::UpdateHover(CPoint pt, WPARAM keys) {
  SWND hit = m_root->SwndFromPoint(pt);
  if (SWindow* w = SWindowMgr::GetWindow(hit); w && w->IsDisabled(TRUE)) hit = 0;
  if (m_capture && hit != m_capture) hit = 0;  // while captured only the capturing control hovers
  if (hit != m_hover) {
    SWND old = m_hover;
    m_hover = hit;
    if (SWindow* w = SWindowMgr::GetWindow(old)) w->SSendMessage(WM_MOUSELEAVE);
    if (SWindow* w = SWindowMgr::GetWindow(hit)) w->SSendMessage(WM_MOUSEHOVER, keys, MAKELPARAM(pt.x, pt.y));
  }
  // Leave tracking ends with each WM_MOUSELEAVE, so it is requested again with the first movement
  // after one.
  if (!m_trackingLeave && m_hWnd) {
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
    m_trackingLeave = TrackMouseEvent(&tme) != FALSE;
  }
}

// Searches depth-first, last child first, since later siblings lie on top. A null result with
// blocked set means that a control takes the pointer there without having a tip, so callers up the
// recursion must not try the siblings beneath. A null result with blocked clear lets the search
// continue.
SWindow* SHostWnd::TipControlAt(SWindow* w, CPoint pt, SwndToolTipInfo& info, bool* blocked) {
  *blocked = false;
  if (!w || !w->IsVisible(FALSE) || !w->GetWindowRect().PtInRect(pt)) return nullptr;
  for (SWindow* child = w->GetWindow(GSW_LASTCHILD); child; child = child->GetWindow(GSW_PREVSIBLING)) {
    SWindow* found = TipControlAt(child, pt, info, blocked);
    if (found || *blocked) return found;
  }
  if (!w->IsDisabled(TRUE) && w->UpdateToolTip(pt, info)) return w;
  // The control that takes the pointer ends the search: its own tip or none, as on Windows.
  *blocked = !w->IsMsgTransparent();
  return nullptr;
}

void SHostWnd::UpdateTooltip() {
  if (!m_tooltip) return;
  SwndToolTipInfo info;
  SWindow* hover = SWindowMgr::GetWindow(m_hover);
  // The topmost control under the pointer that has a tip: message-transparent ones (images
  // used as help icons) take no input but have tips too, and a tipless one above them (a
  // transparent box of the layout) does not hide them.
  bool blocked = false;
  SWindow* under = m_capture ? nullptr : TipControlAt(m_root, m_lastMouse, info, &blocked);
  // Without capture the search result counts even when it is null. With capture only the hovering
  // control is asked, which UpdateHover limits to the capturing one.
  if (under || !m_capture) hover = under;
  else if (hover && !hover->UpdateToolTip(m_lastMouse, info)) hover = nullptr;
  if (hover) {
    TIPID id{info.swnd, info.dwCookie};
    // Mouse moves arrive constantly, so the tooltip is told only when the control, its cookie or
    // the text has changed.
    if (id != m_tipId || info.strTip != m_tipText) {
      m_tipId = id;
      m_tipText = info.strTip;
      m_tooltip->UpdateTip(id, info.rcTarget, info.strTip.c_str(), GetScale());
    }
  } else if (m_tipId.dwHi != 0 || !m_tipText.IsEmpty()) {
    m_tipId = TIPID();
    m_tipText.Empty();
    m_tooltip->ClearTip();
  }
}

LRESULT SHostWnd::OnMouseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  UpdateLayout();
  CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  if (uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN) ShowFocusCues(false);
  if (uMsg == WM_MOUSEMOVE) {
    m_lastMouse = pt;
    UpdateHover(pt, wParam);
    UpdateTooltip();
  }
  // Looked up after the hover update, whose messages may have changed the capture.
  SWND target = m_capture ? m_capture : m_root->SwndFromPoint(pt);
  SWindow* w = SWindowMgr::GetWindow(target);
  // A disabled control swallows the event rather than passing it to what lies beneath. One that
  // was disabled while holding the capture still gets its messages, so it sees the button
  // released.
  if (!w || (w->IsDisabled(TRUE) && !m_capture)) return 0;
  w->SSendMessage(uMsg, wParam, lParam);
  return 0;
}

LRESULT SHostWnd::OnMouseLeave(UINT, WPARAM, LPARAM) {
  m_trackingLeave = false;
  // During a capture the hover state is kept, because the pointer may leave the window in the
  // middle of a drag.
  if (m_capture) return 0;
  SWND old = m_hover;
  m_hover = 0;
  if (SWindow* w = SWindowMgr::GetWindow(old)) w->SSendMessage(WM_MOUSELEAVE);
  UpdateTooltip();
  return 0;
}

LRESULT SHostWnd::OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(m_hWnd, &pt);  // the wheel comes in screen coordinates
  // Unless the layout sends the wheel to the hovered control, the focused one comes first and the
  // hovered one second. If neither exists, the control at the pointer gets it.
  SWND target = m_hostAttr.m_sendWheel2Hover ? m_hover : (m_focus ? m_focus : m_hover);
  if (!target) target = m_root->SwndFromPoint(CPoint(pt));
  if (SWindow* w = SWindowMgr::GetWindow(target)) w->SSendMessage(uMsg, wParam, MAKELPARAM(pt.x, pt.y));
  return 0;
}

// A key press is offered to the accelerators first, then Tab moves the focus, and the rest goes to
// the focused control. A focused control keeps Tab for itself by answering WM_GETDLGCODE with
// SC_WANTTAB. Keys nobody handled are marked so, and default processing still takes place.
LRESULT SHostWnd::OnKeyEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_KEYDOWN || uMsg == WM_SYSKEYDOWN) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    SAccelerator acc(static_cast<UINT>(wParam), ctrl, alt, shift);
    if (m_accelerators.ProcessAccelerator(acc)) return 0;
    if (wParam == VK_TAB) {
      SWindow* focus = SWindowMgr::GetWindow(m_focus);
      UINT code = focus ? static_cast<UINT>(focus->SSendMessage(WM_GETDLGCODE)) : 0;
      if (!(code & SC_WANTTAB)) {
        MoveFocus(!shift);
        return 0;
      }
    }
  }
  SWindow* focus = SWindowMgr::GetWindow(m_focus);
  BOOL handled = FALSE;
  LRESULT result = focus ? focus->SSendMessage(uMsg, wParam, lParam, &handled) : 0;
  if (!handled) SetMsgHandled(FALSE);
  return result;
}

LRESULT SHostWnd::OnSetCursor(UINT, WPARAM, LPARAM lParam) {
  // Over borders the default handling chooses the cursor, which gives the resize arrows for the
  // bands reported by OnNcHitTest.
  if (LOWORD(lParam) != HTCLIENT) {
    SetMsgHandled(FALSE);
    return 0;
  }
  POINT pt{0, 0};
  GetCursorPos(&pt);
  ScreenToClient(m_hWnd, &pt);
  SWindow* w = SWindowMgr::GetWindow(m_capture ? m_capture : m_hover);
  if (!w || !w->OnSetCursor(CPoint(pt))) ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}

LRESULT SHostWnd::OnHostFocus(UINT uMsg, WPARAM, LPARAM) {
  if (uMsg == WM_SETFOCUS) {
    // The saved control regains the focus only if no other control was given it while the window
    // was inactive. The saved handle is dropped in either case.
    if (!m_focus && m_focusSaved) OnSetSwndFocus(m_focusSaved);
    m_focusSaved = 0;
  } else {
    if (m_focus) {
      m_focusSaved = m_focus;
      OnSetSwndFocus(0);
    }
  }
  return 0;
}

// Tells the window manager which part of the window a screen point belongs to. After the resize
// bands the control under the point decides; a caption control answers HTCAPTION, which lets the
// user drag the window. During a capture everything counts as client area, so the capturing
// control keeps its input.
LRESULT SHostWnd::OnNcHitTest(UINT, WPARAM, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(m_hWnd, &pt);
  if (m_capture) return HTCLIENT;
  CRect rc = GetClientRect();
  if (m_hostAttr.m_resizable && !IsZoomed(m_hWnd)) {
    // A frameless window is resized from a band along its edges.
    const CRect band = m_hostAttr.GetResizeBands(GetScale());
    bool left = pt.x < rc.left + band.left, right = pt.x >= rc.right - band.right;
    bool top = pt.y < rc.top + band.top, bottom = pt.y >= rc.bottom - band.bottom;
    // Corners come before edges, since a corner point also satisfies both edge tests. With bands
    // of 4 on a 200 wide window, x from 0 to 3 is left and from 196 to 199 is right.
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  UpdateLayout();
  SWindow* w = SWindowMgr::GetWindow(m_root->SwndFromPoint(CPoint(pt)));
  return w ? w->OnNcHitTest(CPoint(pt)) : HTCLIENT;
}

void SHostWnd::OnGetMinMaxInfo(LPMINMAXINFO info) {
  CSize minSize = m_hostAttr.GetMinSize(GetScale());
  // Never above the largest size the screen allows, or the window could not be maximised.
  if (info->ptMaxTrackSize.x > 0) minSize.cx = std::min<LONG>(minSize.cx, info->ptMaxTrackSize.x);
  if (info->ptMaxTrackSize.y > 0) minSize.cy = std::min<LONG>(minSize.cy, info->ptMaxTrackSize.y);
  // A minimum of 0 keeps the system's own limit.
  if (minSize.cx > 0) info->ptMinTrackSize.x = minSize.cx;
  if (minSize.cy > 0) info->ptMinTrackSize.y = minSize.cy;
  SetMsgHandled(FALSE);
}

// Takes the id built by SwndTimerId apart again and passes the low byte on to the control. Ids
// without the flag belong to the program and are left unhandled here.
void SHostWnd::OnTimer(UINT_PTR id) {
  if (!(id & kSwndTimerFlag)) {
    SetMsgHandled(FALSE);
    return;
  }
  SWND swnd = static_cast<SWND>((id & ~kSwndTimerFlag) >> 8);
  char timer = static_cast<char>(id & 0xFF);
  if (SWindow* w = SWindowMgr::GetWindow(swnd)) w->SSendMessage(WM_TIMER2, static_cast<BYTE>(timer));
  else ::KillTimer(m_hWnd, id);  // its control is gone
}

BOOL SHostWnd::SetSwndTimer(SWND swnd, char id, UINT elapse) {
  return m_hWnd && ::SetTimer(m_hWnd, SwndTimerId(swnd, id), elapse, nullptr) != 0;
}

BOOL SHostWnd::KillSwndTimer(SWND swnd, char id) { return m_hWnd && ::KillTimer(m_hWnd, SwndTimerId(swnd, id)); }

// The first registration creates the window's dispatcher; later ones only add to the map.
// Registering a control again replaces its target, and the dispatcher forgets the old one first in
// case a drag is over it.
BOOL SHostWnd::RegisterDragDrop(SWND swnd, IDropTarget* target) {
  if (!m_hWnd || !target) return FALSE;
  if (!m_dropDispatcher) {
    m_dropDispatcher.Attach(new DropDispatcher(this));
    if (::RegisterDragDrop(m_hWnd, m_dropDispatcher) != S_OK) return FALSE;
  }
  auto it = m_dropTargets.find(swnd);
  if (it != m_dropTargets.end()) m_dropDispatcher->Forget(it->second);
  m_dropTargets[swnd] = target;
  return TRUE;
}

IDropTarget* SHostWnd::GetDropDispatcher() const { return m_dropDispatcher; }

BOOL SHostWnd::RevokeDragDrop(SWND swnd) {
  auto it = m_dropTargets.find(swnd);
  if (it == m_dropTargets.end()) return FALSE;
  // Done before the entry is erased, as the iterator supplies the target to forget.
  if (m_dropDispatcher) m_dropDispatcher->Forget(it->second);
  m_dropTargets.erase(it);
  return TRUE;
}

// Maps the window messages to the handlers above. FALSE means unhandled, so processing goes on
// elsewhere; this is also the answer for any message map other than 0.
BOOL SHostWnd::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID) {
  if (dwMsgMapID != 0) return FALSE;
  if (uMsg == WM_CREATE) SOUI_RUN_HANDLER(lResult = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam)))
  MSG_WM_DESTROY(OnDestroy)
  MSG_WM_PAINT(OnPaint)
  if (uMsg == WM_ERASEBKGND) {
    // Reports the background as erased, because OnPaint covers the dirty area itself and a
    // separate erase would flicker.
    lResult = 1;
    return TRUE;
  }
  MSG_WM_SIZE(OnSize)
  MSG_WM_TIMER(OnTimer)
  MSG_WM_GETMINMAXINFO(OnGetMinMaxInfo)
  MESSAGE_RANGE_HANDLER_EX(WM_MOUSEMOVE, WM_MBUTTONDBLCLK, OnMouseEvent)
  MESSAGE_HANDLER_EX(WM_MOUSEWHEEL, OnMouseWheel)
  MESSAGE_HANDLER_EX(WM_MOUSELEAVE, OnMouseLeave)
  MESSAGE_RANGE_HANDLER_EX(WM_KEYFIRST, WM_KEYLAST, OnKeyEvent)
  MESSAGE_HANDLER_EX(WM_SETCURSOR, OnSetCursor)
  MESSAGE_HANDLER_EX(WM_NCHITTEST, OnNcHitTest)
  if (uMsg == WM_SETFOCUS || uMsg == WM_KILLFOCUS) SOUI_RUN_HANDLER(lResult = OnHostFocus(uMsg, wParam, lParam))
  if (uMsg == WM_CAPTURECHANGED) {
    // When another window takes the capture, the control that held it must lose it too, or it
    // would go on receiving all mouse input.
    if (reinterpret_cast<HWND>(lParam) != m_hWnd) m_capture = 0;
    return FALSE;
  }
  return FALSE;
}

}  // namespace SOUI
