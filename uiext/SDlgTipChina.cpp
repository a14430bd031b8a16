/*
 * Fills and runs a dialog with a title, text lines, an icon and two answer buttons. The setters
 * store values; the controls are filled when WM_INITDIALOG arrives, in a fixed order: lookup, body
 * layout, the base's own initialisation, minimum width, placement, size freeze. Child controls are
 * held as window ids, looked up again at each use and checked for null, so a layout may lack them.
 * The body layout can run repeatedly, because it first removes the lines of the previous pass.
 * Button events end the dialog, for OK and cancel after an optional callback has agreed.
 */
#include "uiext/SDlgTipChina.h"

#include <algorithm>

#include "foundation/WindowHelpers.h"
#include "soui/SButton.h"
#include "soui/SImageWnd.h"
#include "soui/SPanel.h"
#include "uiext/TextFit.h"

namespace SOUI {
namespace {

constexpr const wchar_t* kLayout = L"LAYOUT:XML_NEW_TIP";

SWindow* Get(SWND id) { return SWindowMgr::GetWindow(id); }

SWND IdOf(SWindow* window) { return window ? window->GetSwnd() : 0; }

// Sizes in px: the default unit (dp) would scale measured pixels a second time.
SStringW PxSize(int value) {
  // -1 is the layout's wrap-content value, not a measure, so it goes out without a unit; 800
  // becomes "800px".
  if (value < 0) return SStringW(L"-1");
  SStringW text;
  text.Format(L"%dpx", value);
  return text;
}

}  // namespace

SDlgTipChina::SDlgTipChina(const SStringW& title, const SStringW& text1, const SStringW& text2, const SStringW& icon,
                           const SStringW& okText, const SStringW& cancelText)
    : SDlgBase(kLayout), m_title(title), m_iconSkin(icon), m_okText(okText), m_cancelText(cancelText) {
  AddText(text1);
  AddText(text2);
}

SDlgTipChina::SDlgTipChina(const SStringW& title, const SStringW& okText, const SStringW& cancelText)
    : SDlgBase(kLayout), m_title(title), m_okText(okText), m_cancelText(cancelText) {}

SDlgTipChina::SDlgTipChina() : SDlgBase(kLayout) {}

SDlgTipChina::~SDlgTipChina() = default;

SDlgTipChina& SDlgTipChina::AddText(const SStringW& text) {
  // Empty texts are stored too, so Lines() reports them, but CreateTextLine makes no control for
  // them.
  m_lines.push_back(text);
  return *this;
}
SDlgTipChina& SDlgTipChina::SetTitle(const SStringW& text) {
  m_title = text;
  return *this;
}
SDlgTipChina& SDlgTipChina::SetIcon(const SStringW& skin) {
  m_iconSkin = skin;
  return *this;
}
SDlgTipChina& SDlgTipChina::SetOkText(const SStringW& text) {
  m_okText = text;
  return *this;
}
SDlgTipChina& SDlgTipChina::SetCancelText(const SStringW& text) {
  m_cancelText = text;
  return *this;
}
SDlgTipChina& SDlgTipChina::SetMask(bool enabled) {
  m_maskEnabled = enabled;
  return *this;
}
SDlgTipChina& SDlgTipChina::SetVisibleLines(int count) {
  m_visibleLines = count;
  return *this;
}
SDlgTipChina& SDlgTipChina::SetOkCallback(Callback callback) {
  m_okCallback = std::move(callback);
  return *this;
}
SDlgTipChina& SDlgTipChina::SetCancelCallback(Callback callback) {
  m_cancelCallback = std::move(callback);
  return *this;
}
SDlgTipChina& SDlgTipChina::SetEditableText(bool editable) {
  m_editableText = editable;
  return *this;
}
SDlgTipChina& SDlgTipChina::SetCenter() {
  m_centred = true;
  return *this;
}
SDlgTipChina& SDlgTipChina::SetTopmost(bool topmost) {
  m_topmost = topmost;
  return *this;
}

void SDlgTipChina::ResetSize() {
  m_minWidth = 320;
  m_widthLimit = 800;
}

void SDlgTipChina::Relayout() {
  // Values set before the dialog runs need no rebuild here: OnInitDialog reads them in its own
  // LayoutContent call.
  if (m_initialised) LayoutContent();
}

void SDlgTipChina::SetButtonText(SWindow* button, const SStringW& text) {
  if (!button) return;
  button->SetWindowText(text.c_str());
  button->SetToolTipText(text.c_str());
  // An empty button is collapsed through its size and its visibility is left alone; ShowButtonText
  // does the reverse.
  button->SetAttribute(SStringW(L"size"), SStringW(text.IsEmpty() ? L"0,0" : L"-1,-1"), FALSE);
}

void SDlgTipChina::ShowButtonText(SWindow* button, const SStringW& text) {
  if (!button) return;
  button->SetWindowText(text.c_str());
  button->SetToolTipText(text.c_str());
  button->RequestRelayout();
  button->SetVisible(!text.IsEmpty(), TRUE);
}

BOOL SDlgTipChina::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                        DWORD dwMsgMapID) {
  if (dwMsgMapID == 0 && uMsg == WM_INITDIALOG) {
    // OnInitDialog hands this message to the base itself, with both parameters 0. Falling through
    // to the base here as well would run its initialisation twice.
    OnInitDialog();
    lResult = 0;
    return TRUE;
  }
  return SDlgBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

void SDlgTipChina::FindChildren() {
  m_titleName = IdOf(FindChildByName(L"title_name"));
  m_btnOk = IdOf(FindChildByName2<SButton>(L"btn_ok"));
  m_btnNo = IdOf(FindChildByName2<SButton>(L"btn_no"));
  m_btnClose = IdOf(FindChildByName2<SButton>(L"btn_close"));
  m_imgTip = IdOf(FindChildByName2<SImageWnd>(L"img_tip"));
  m_wndBkgnd = IdOf(FindChildByName(L"wnd_bkgnd"));
  m_wndTip = IdOf(FindChildByName2<SScrollView>(L"wnd_tip"));
}

void SDlgTipChina::OnInitDialog() {
  FindChildren();
  // The lines are created before the base sees the message, so any scaling it does reaches
  // controls that already exist.
  LayoutContent();
  const int scale = GetScale();
  LRESULT ignored = 0;
  SDlgBase::ProcessWindowMessage(m_hWnd, WM_INITDIALOG, 0, 0, ignored, 0);
  // The base may have scaled the window to its monitor: the lines are measured again there.
  if (GetScale() != scale) LayoutContent();
  // Widening keeps the left edge, so centring has to follow it. FreezeSize goes last because it
  // records the final rectangle.
  FitWidth();
  BringToFront();
  m_initialised = true;
  FreezeSize();
}

void SDlgTipChina::RemoveLines() {
  SWindow* body = Get(m_wndTip);
  for (SWND id : m_lineWindows) {
    SWindow* line = Get(id);
    // A line is destroyed only if its id still resolves and it still sits in the body; other ids
    // are simply forgotten.
    if (line && body && line->GetParent() == body) body->DestroyChild(line);
  }
  m_lineWindows.clear();
}

void SDlgTipChina::LayoutContent() {
  if (SWindow* title = Get(m_titleName)) title->SetWindowText(m_title.c_str());
  ::SetWindowTextW(m_hWnd, m_title.c_str());
  if (SWindow* icon = Get(m_imgTip)) {
    icon->SetAttribute(SStringW(L"skin"), m_iconSkin, FALSE);
    // Without an icon the outer spacing goes too, so the empty control leaves no gap.
    if (m_iconSkin.IsEmpty()) icon->SetAttribute(SStringW(L"extend"), SStringW(L"0,0,0,0"), FALSE);
  }
  RemoveLines();
  SWindow* body = Get(m_wndTip);
  if (body) {
    if (m_centred) body->SetAttribute(SStringW(L"gravity"), SStringW(L"center"), FALSE);
    // Drops a fixed size set by an earlier pass, so the body can follow its new content.
    body->SetAttribute(SStringW(L"size"), SStringW(L"-1,-1"), FALSE);
    const int n = static_cast<int>(m_lines.size());
    // -1 means no limit, and a limit that is not below the number of stored texts has no effect.
    // With five lines of 20 px including padding and a limit of 3, the first three are summed, the
    // height becomes 60 px and the other two are reached by scrolling.
    const bool limited = m_visibleLines != -1 && m_visibleLines < n;
    int left = m_visibleLines > 0 ? m_visibleLines : n;
    int sum = 0, widest = 0;
    for (const SStringW& text : m_lines) {
      SWindow* line = CreateTextLine(text);
      if (!line) continue;
      const CRect padding = line->GetPadding();
      const SIZE measured = MeasureWindowText(line, text);
      if (left > 0) {
        sum += measured.cy + padding.top + padding.bottom;
        --left;
      }
      // Taken outside the count check: lines that start out of view count for the width too, as
      // they can be scrolled into it.
      widest = std::max<int>(widest, padding.left + padding.right + measured.cx);
    }
    int width = 0, height = 0;
    bool sized = false;
    if (limited) {
      // With a width limit of 800, a widest line of 950 gives 800, and one of 500 gives -1,
      // leaving the width to the content.
      width = widest > m_widthLimit ? m_widthLimit : -1;
      height = sum;
      sized = true;
    } else if (widest > m_widthLimit) {
      width = m_widthLimit;
      height = -1;
      sized = true;
    }
    if (sized) {
      body->SetAttribute(SStringW(L"size"), PxSize(width) + L"," + PxSize(height), FALSE);
      // The scrolled area takes the body's width and gets its height from the lines, so it can be
      // taller than the body.
      body->SetAttribute(SStringW(L"viewSize"), SStringW(L"-2,-1"), FALSE);
    }
    // No line at all: a blank one keeps the body a line high.
    if (body->GetChildrenCount() == 0) CreateTextLine(SStringW(L' ', 28));
    body->RequestRelayout();
  }
  ShowButtonText(Get(m_btnOk), m_okText);
  ShowButtonText(Get(m_btnNo), m_cancelText);
}

SWindow* SDlgTipChina::CreateTextLine(const SStringW& text) {
  SWindow* body = Get(m_wndTip);
  // The filler line that LayoutContent adds to an empty body is made of spaces because an empty
  // string would be refused here.
  if (text.IsEmpty() || !body) return nullptr;
  SStringW snippet;
  snippet.Format(m_editableText ? L"<edit class=\"cls_tip_txt\" %s/>" : L"<window class=\"cls_tip_txt\" %s/>",
                 m_centred ? L"align=\"center\"" : L"align=\"left\"");
  SWindow* line = body->CreateChildren(snippet.c_str());
  if (!line) return nullptr;
  // The text is set on the finished control, not written into the snippet, so quotes, "<" or "&"
  // in it cannot break the XML.
  line->SetWindowText(text.c_str());
  line->SetToolTipText(text.c_str());
  m_lineWindows.push_back(line->GetSwnd());
  return line;
}

void SDlgTipChina::FitWidth() {
  SWindow* root = GetRoot();
  root->RequestRelayout();
  // The layout must be brought up to date first, or the rectangle read below would not reflect the
  // new lines.
  UpdateLayout();
  const CRect padding = root->GetPadding();
  // The minimum is scaled and rounded, while the root's padding is added as it is: 320 at scale
  // 150 gives 480, and with 20 px of padding on each side 520.
  const int required =
      static_cast<int>(m_minWidth * GetScale() / 100.0 + 0.5) + padding.left + padding.right;
  const CRect rc = GetWindowRect();
  if (rc.Width() >= required) return;
  // Content and body switch to filling their parent; otherwise they would keep their own narrower
  // width inside the widened window.
  if (SWindow* content = FindChildByName(L"wnd_content")) content->SetAttribute(SStringW(L"width"), SStringW(L"-2"), FALSE);
  if (SWindow* body = Get(m_wndTip)) body->SetAttribute(SStringW(L"width"), SStringW(L"-2"), FALSE);
  MoveWindow(rc.left, rc.top, required, rc.Height(), TRUE);
}

void SDlgTipChina::FreezeSize() {
  const CRect rc = GetWindowRect();
  // The rectangle is already in device pixels, hence the explicit px unit. A later Relayout
  // rebuilds the body but does not set these two values again.
  GetHostAttr().SetWidth(SLayoutSize(static_cast<float>(rc.Width()), SLayoutSize::px));
  GetHostAttr().SetHeight(SLayoutSize(static_cast<float>(rc.Height()), SLayoutSize::px));
  if (SWindow* background = Get(m_wndBkgnd)) background->SetAttribute(SStringW(L"size"), SStringW(L"-2,-2"), FALSE);
  GetRoot()->RequestRelayout();
}

void SDlgTipChina::BringToFront() {
  // While a mask is shown the dialog is centred on it, otherwise on its owner window.
  HWND parent = GetMaskWnd() ? GetMaskWnd()->GetHwnd() : ::GetWindow(m_hWnd, GW_OWNER);
  CenterWindow(parent);
  if (!m_topmost) return;
  BringWindowToFront(m_hWnd);
  SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL SDlgTipChina::_HandleEvent(EventArgs* evt) {
  if (evt->GetID() == EVT_CMD) {
    if (evt->nameFrom == L"btn_close") {
      EndDialog(IDCLOSE);
      return TRUE;
    }
    if (evt->nameFrom == L"btn_no") {
      // No callback counts as consent. The event is reported handled even when the callback
      // refuses and the dialog stays open. The close button above asks neither callback.
      if (!m_cancelCallback || m_cancelCallback()) EndDialog(IDCANCEL);
      return TRUE;
    }
    if (evt->nameFrom == L"btn_ok") {
      if (!m_okCallback || m_okCallback()) EndDialog(IDOK);
      return TRUE;
    }
  }
  return SDlgBase::_HandleEvent(evt);
}

}  // namespace SOUI
