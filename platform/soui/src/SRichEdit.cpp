/*
 * Implements a text field whose state is a string, a caret and an anchor; the selection is the
 * range between the last two. Typing, deleting and pasting meet in ReplaceSel, which filters and
 * limits the new text, edits the string and calls OnTextChanged to scroll, repaint and send
 * EN_CHANGE. Mouse and arrow keys go through MoveCaret instead. Caret placement, hit testing,
 * scrolling and single-line painting share TextWidth, so they agree on where a character lies.
 * Multi-line text is drawn without caret, selection or scrolling. SEdit adds a cue text for the
 * empty field.
 */
#include "soui/SRichEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QString>
#include <QWidget>

#include "soui/SApplication.h"
#include "soui/SEvents.h"
#include "win/window.h"

namespace SOUI {

namespace {

constexpr int kCaretWidth = 1;
// Ctrl with a letter arrives in OnChar as the letter's position in the alphabet: A is 1, C is 3, V
// is 22 and X is 24.
constexpr UINT kCtrlA = 0x01, kCtrlC = 0x03, kCtrlV = 0x16, kCtrlX = 0x18;

// The high bit means the key is held down; the low bit is only the toggle state and must be masked
// off.
bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

QClipboard* Clipboard() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

SRichEdit::SRichEdit() {
  m_bFocusable = TRUE;
  m_evtSet.addEvent(EventRENotify::EventID, EventRENotify::EventName());
}

// Null counts as empty text. Caret, anchor and scroll position are reset before OnTextChanged,
// which measures up to the caret and would otherwise use a position from the old text. Subscribers
// receive EN_CHANGE for this call too.
void SRichEdit::SetWindowText(const wchar_t* text) {
  m_text = text ? text : L"";
  if (static_cast<int>(m_text.size()) > m_nMaxBuf) m_text.resize(static_cast<size_t>(std::max(0, m_nMaxBuf)));
  m_caret = m_anchor = 0;
  m_scrollX = 0;
  OnTextChanged();
}

// Unlike SetWindowText this sends no EN_CHANGE, and it does not apply m_nMaxBuf.
HRESULT SRichEdit::OnAttrText(const SStringW& value, BOOL loading) {
  SStringW text = ResolveNamedString(value);
  m_text = text.c_str();
  m_caret = m_anchor = 0;
  if (!loading) Invalidate();
  return S_OK;
}

// An unknown word is rejected and leaves the alignment as it was. m_align and the style are set
// together to keep them equal.
HRESULT SRichEdit::OnAttrAlign(const SStringW& value, BOOL) {
  if (value.CompareNoCase(L"center") == 0) m_align = DT_CENTER;
  else if (value.CompareNoCase(L"right") == 0) m_align = DT_RIGHT;
  else if (value.CompareNoCase(L"left") == 0) m_align = DT_LEFT;
  else return E_INVALIDARG;
  m_style.SetAlign(m_align);
  return S_OK;
}

void SRichEdit::SetDefaultTextColor(COLORREF cr) {
  m_crText = cr;
  Invalidate();
}

// The caret goes to end and the anchor to start, so start may be the larger one. With 10
// characters, (4, 50) selects from 4 to 10 and (0, -1) selects everything.
void SRichEdit::SetSel(int start, int end, BOOL noScroll) {
  const int len = GetWindowTextLength();
  if (start < 0) {
    // A negative start removes the selection and keeps the caret where it is.
    m_anchor = m_caret;
  } else {
    if (end < 0 || end > len) end = len;
    m_anchor = std::min(start, len);
    m_caret = end;
  }
  if (!noScroll) ScrollToCaret();
  Invalidate();
}

// The caret lies before the anchor after selecting backwards, so the two are put in order here.
// The end is exclusive, and either pointer may be null.
void SRichEdit::GetSel(int* start, int* end) const {
  if (start) *start = std::min(m_caret, m_anchor);
  if (end) *end = std::max(m_caret, m_anchor);
}

SStringW SRichEdit::GetSelText() const {
  int s, e;
  GetSel(&s, &e);
  return SStringW(m_text.substr(static_cast<size_t>(s), static_cast<size_t>(e - s)).c_str());
}

// Only edits the string and collapses the selection. ReplaceSel sends the one notification for the
// whole replacement afterwards.
void SRichEdit::DeleteSelection() {
  int s, e;
  GetSel(&s, &e);
  m_text.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
  m_caret = m_anchor = s;
}

// Does not look at m_bReadOnly: the key, character and paste handlers test it before calling. An
// empty text with a selection is a plain delete, which is how Delete, Backspace and cut work.
void SRichEdit::ReplaceSel(const wchar_t* text, BOOL) {
  std::wstring insert = text ? text : L"";
  if (!m_bMultiLines) {
    // A single line takes no line breaks.
    std::erase_if(insert, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
  }
  if (m_bNumber) std::erase_if(insert, [](wchar_t c) { return c < L'0' || c > L'9'; });
  int s, e;
  GetSel(&s, &e);
  // The selected characters are about to go, so they count as free. With a limit of 10, 8
  // characters and 3 of them selected, 10 - (8 - 3) leaves room for 5.
  const int room = m_nMaxBuf - (GetWindowTextLength() - (e - s));
  // Text set by OnAttrText may already exceed the limit and make room negative; as a size_t that
  // would become a huge length.
  if (room < static_cast<int>(insert.size())) insert.resize(static_cast<size_t>(std::max(0, room)));
  // Nothing to insert and nothing to delete: return before a change that did not happen is
  // announced.
  if (insert.empty() && s == e) return;
  DeleteSelection();
  m_text.insert(static_cast<size_t>(m_caret), insert);
  m_caret = m_anchor = m_caret + static_cast<int>(insert.size());
  OnTextChanged();
}

// Expects m_text and m_caret to be final. The event comes last, so a subscriber sees the finished
// state.
void SRichEdit::OnTextChanged() {
  ScrollToCaret();
  Invalidate();
  if (!m_bNotifyChange) return;
  EventRENotify evt(this);
  evt.iNotify = EN_CHANGE;
  FireEvent(evt);
}

CRect SRichEdit::TextRect() const { return GetChildrenLayoutRect(); }

// Returns the width of the characters from "from" up to, but not including, "to". The 1 by 1
// render target is created on first use and kept for measuring outside of painting; if it cannot
// be created, every width is 0.
int SRichEdit::TextWidth(int from, int to) {
  if (to <= from) return 0;
  if (!m_measureRT) {
    SApplication* app = SApplication::getSingletonPtr();
    IRenderFactory* factory = app ? app->GetRenderFactory() : nullptr;
    if (!factory || !factory->CreateRenderTarget(&m_measureRT, 1, 1)) return 0;
  }
  IRenderTarget* rt = m_measureRT;
  BeforePaintEx(rt);
  // Password characters are measured as the asterisks that OnPaint draws, otherwise the caret
  // would drift away from the visible text.
  std::wstring part = m_bPassword ? std::wstring(static_cast<size_t>(to - from), L'*')
                                  : m_text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  SIZE size{0, 0};
  rt->MeasureText(part.c_str(), static_cast<int>(part.size()), &size);
  return size.cx;
}

// Measures each prefix and takes the nearest boundary. With boundaries at 0, 8 and 16, x = 11 is 3
// away from 8 and 5 away from 16, so the result is 1. A tie keeps the earlier position.
int SRichEdit::PosFromPoint(CPoint pt) {
  CRect rc = TextRect();
  const int x = pt.x - rc.left + m_scrollX;
  int best = 0, bestDist = std::abs(x);
  for (int i = 1; i <= GetWindowTextLength(); ++i) {
    const int dist = std::abs(TextWidth(0, i) - x);
    if (dist < bestDist) {
      best = i;
      bestDist = dist;
    }
  }
  return best;
}

void SRichEdit::ScrollToCaret() {
  if (m_bMultiLines) return;
  CRect rc = TextRect();
  const int caretX = TextWidth(0, m_caret);
  // Scrolls just far enough to show the caret in the last column: box width 100 and caret at 130
  // give 130 - 100 + 1 = 31, which puts it at 99.
  if (caretX - m_scrollX > rc.Width() - kCaretWidth) m_scrollX = caretX - rc.Width() + kCaretWidth;
  if (caretX < m_scrollX) m_scrollX = caretX;
  m_scrollX = std::max(0, m_scrollX);
}

void SRichEdit::MoveCaret(int pos, bool extend) {
  // The clamp lets the arrow keys pass one position before the start or after the end without
  // checking.
  m_caret = std::clamp(pos, 0, GetWindowTextLength());
  if (!extend) m_anchor = m_caret;
  ScrollToCaret();
  Invalidate();
}

void SRichEdit::CopySelection() {
  // A password never reaches the clipboard through here.
  if (!HasSel() || m_bPassword) return;
  if (QClipboard* clip = Clipboard()) clip->setText(QString::fromWCharArray(GetSelText().c_str()));
}

void SRichEdit::Paste() {
  QClipboard* clip = Clipboard();
  if (!clip || m_bReadOnly) return;
  const std::wstring text = clip->text().toStdWString();
  ReplaceSel(text.c_str());
}

void SRichEdit::OnPaint(IRenderTarget* rt) {
  SPainter painter;
  BeforePaint(rt, painter);
  if (m_crText != CR_INVALID && !IsDisabled(TRUE)) rt->SetTextColor(m_crText);
  CRect rc = TextRect();
  rt->PushClipRect(&rc);
  std::wstring shown = m_bPassword ? std::wstring(m_text.size(), L'*') : m_text;
  // Multi-line text is laid out by DrawText alone; m_scrollX plays no part in it.
  if (m_bMultiLines) {
    UINT format = m_align | DT_NOPREFIX | (m_bWordWrap ? DT_WORDBREAK : 0);
    if (m_style.m_bDotted) format |= DT_END_ELLIPSIS;
    CRect text = rc;
    DrawText(rt, shown.c_str(), static_cast<int>(shown.size()), text, format);
  } else {
    int s, e;
    GetSel(&s, &e);
    const int full = TextWidth(0, GetWindowTextLength());
    int left = rc.left - m_scrollX;
    // Alignment applies only while the text fits; wider text starts at the left edge less the
    // scroll offset. In a box of 100, text of 40 is centred with 30 on each side.
    if (full < rc.Width()) {
      if (m_align == DT_CENTER) left = rc.left + (rc.Width() - full) / 2;
      else if (m_align == DT_RIGHT) left = rc.right - full;
    }
    // Filled before the text is drawn, so the characters stay visible on top of the highlight.
    if (s != e && IsFocused()) {
      CRect sel(left + TextWidth(0, s), rc.top + 2, left + TextWidth(0, e), rc.bottom - 2);
      rt->FillSolidRect(sel, RGBA(173, 205, 255, 255));
    }
    // A "dotted" line that is too wide and not being edited ends with an ellipsis at the box's
    // edge; while it has the focus it scrolls, so every character can be reached.
    const bool ellipsis = m_style.m_bDotted && full > rc.Width() && !(IsFocused() && (s != e || !m_bReadOnly));
    // The ellipsis needs the box itself as its limit. Otherwise the rectangle spans the full text,
    // shifted by the scroll offset, and the clip cuts it off.
    CRect text = ellipsis ? rc : CRect(left, rc.top, left + full + 4, rc.bottom);
    DrawText(rt, shown.c_str(), static_cast<int>(shown.size()), text,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | (ellipsis ? DT_END_ELLIPSIS : 0));
    if (IsFocused() && !m_bReadOnly) {
      const int x = left + TextWidth(0, m_caret);
      // The alpha byte is forced to opaque, so the caret shows whatever alpha the text colour
      // carries.
      rt->FillSolidRect(CRect(x, rc.top + 3, x + kCaretWidth, rc.bottom - 3), rt->GetTextColor() | 0xFF000000);
      // The input method opens its candidates at the caret.
      SetCaretPos(x, rc.top + 3);
    }
  }
  rt->PopClip();
  AfterPaint(rt, painter);
}

CSize SRichEdit::MeasureContent(int wid) {
  if (m_text.empty()) return CSize();
  return CSize(TextWidth(0, GetWindowTextLength()), SWindow::MeasureContent(wid).cy);
}

void SRichEdit::OnLButtonDown(UINT flags, CPoint pt) {
  // Focus comes before the caret: if OnSetFocus selects everything during this call, MoveCaret
  // then replaces that selection with the clicked position.
  SetFocus();
  SetCapture();
  if (m_bMultiLines) return;
  MoveCaret(PosFromPoint(pt), ShiftDown());
  m_mouseSelecting = true;
}

void SRichEdit::OnMouseMove(UINT, CPoint pt) {
  if (!m_mouseSelecting) return;
  // Always extends, so the anchor stays where the button went down.
  MoveCaret(PosFromPoint(pt), true);
}

void SRichEdit::OnLButtonUp(UINT, CPoint) {
  m_mouseSelecting = false;
  ReleaseCapture();
}

void SRichEdit::OnRButtonDown(UINT, CPoint pt) {
  SetFocus();
  // A subscriber may cancel; the toolkit has no edit menu of its own to show otherwise.
  FireCtxMenu(pt);
}

void SRichEdit::OnKeyDown(UINT nChar, UINT, UINT) {
  const bool shift = ShiftDown();
  switch (nChar) {
    case VK_LEFT:
      // With a selection and no Shift, the arrow collapses it to the near end without a further
      // step.
      if (HasSel() && !shift) MoveCaret(std::min(m_caret, m_anchor), false);
      else MoveCaret(m_caret - 1, shift);
      return;
    case VK_RIGHT:
      if (HasSel() && !shift) MoveCaret(std::max(m_caret, m_anchor), false);
      else MoveCaret(m_caret + 1, shift);
      return;
    case VK_HOME: MoveCaret(0, shift); return;
    case VK_END: MoveCaret(GetWindowTextLength(), shift); return;
    case VK_DELETE:
      if (m_bReadOnly) return;
      if (!HasSel()) {
        if (m_caret >= GetWindowTextLength()) return;
        // Selects the character after the caret and lets ReplaceSel remove it. At the end of the
        // text there is none, hence the return above.
        m_anchor = m_caret + 1;
      }
      ReplaceSel(L"");
      return;
    default: SetMsgHandled(FALSE);
  }
}

void SRichEdit::OnChar(UINT nChar, UINT, UINT) {
  switch (nChar) {
    case kCtrlA: SetSel(0, -1); return;
    case kCtrlC: CopySelection(); return;
    case kCtrlX:
      CopySelection();
      // In a read-only field cut only copies; in a password field it does nothing.
      if (!m_bReadOnly && !m_bPassword) ReplaceSel(L"");
      return;
    case kCtrlV: Paste(); return;
    case VK_BACK:
      if (m_bReadOnly) return;
      if (!HasSel()) {
        if (m_caret == 0) return;
        m_anchor = m_caret - 1;
      }
      ReplaceSel(L"");
      return;
    default: break;
  }
  // Control codes such as Enter and Tab are not inserted, not even in a multi-line field.
  if (m_bReadOnly || nChar < 0x20 || nChar == 0x7F) return;
  const wchar_t text[2] = {static_cast<wchar_t>(nChar), 0};
  ReplaceSel(text);
}

// The attribute belongs to the host widget, not to this one field, so a field that turns it off
// has to turn it on again when it loses the focus. If nothing changes, Qt is not asked to update.
void SRichEdit::SetHostInputMethod(bool enabled) {
  QWidget* widget = m_pContainer ? WinGetWidget(m_pContainer->GetHostHwnd()) : nullptr;
  if (!widget || widget->testAttribute(Qt::WA_InputMethodEnabled) == enabled) return;
  widget->setAttribute(Qt::WA_InputMethodEnabled, enabled);
  if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImEnabled);
}

void SRichEdit::OnSetFocus(SWND old) {
  SWindow::OnSetFocus(old);
  if (m_bAutoSel) SetSel(0, -1);
  // The height matches the caret bar in OnPaint, which leaves 3 pixels free above and below.
  CreateCaret(kCaretWidth, TextRect().Height() - 6);
  // Without an input method the keys arrive as they are (a number field takes no composition).
  if (!m_bEnableIme) SetHostInputMethod(false);
}

void SRichEdit::OnKillFocus(SWND focus) {
  SWindow::OnKillFocus(focus);
  // Ends a drag that loses the focus before the button is released, so later mouse moves do not go
  // on selecting.
  m_mouseSelecting = false;
  DestroyCaret();
  if (!m_bEnableIme) SetHostInputMethod(true);
}

LRESULT SRichEdit::OnExGetSel(UINT, WPARAM, LPARAM lParam) {
  auto* range = reinterpret_cast<CHARRANGE*>(lParam);
  if (!range) return 0;
  int s, e;
  GetSel(&s, &e);
  range->cpMin = s;
  range->cpMax = e;
  return 0;
}

LRESULT SRichEdit::OnExSetSel(UINT, WPARAM, LPARAM lParam) {
  const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
  if (!range) return 0;
  // (0, -1) selects everything; a negative start only drops the selection.
  SetSel(range->cpMin, range->cpMax);
  // The result is the end of the selection after clamping, which may be less than the requested
  // cpMax.
  return std::max(m_caret, m_anchor);
}

BOOL SRichEdit::OnSetCursor(const CPoint&) {
  SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
  return TRUE;
}

void SEdit::OnPaint(IRenderTarget* rt) {
  // The cue appears only when there is no text, no focus and a cue to show; in every other case
  // the normal painting runs.
  if (!m_text.empty() || IsFocused() || GetCueText().IsEmpty()) {
    SRichEdit::OnPaint(rt);
    return;
  }
  SPainter painter;
  BeforePaint(rt, painter);
  rt->SetTextColor(m_crCue);
  SStringW cue = GetCueText();
  CRect rc = TextRect();
  DrawText(rt, cue.c_str(), cue.GetLength(), rc, m_align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  AfterPaint(rt, painter);
}

}  // namespace SOUI
