#pragma once
// "richedit": a windowless plain-text editor of the toolkit's own (no rich formatting, no
// undo). Single-line editing with a caret, selection by mouse and keys (Shift with the
// arrows, Home, End), the clipboard (Ctrl+A, C, X, V as their control characters), and input
// method commits, which arrive as characters. "multiLines" with "readOnly" shows wrapped
// text ("wordWrap") with the style's end ellipsis ("dotted"). "maxBuf" limits the length,
// "number" takes digits only, "autoSel" selects all on focus, "notifyChange" fires
// EventRENotify (16000) with EN_CHANGE on every change. EM_EXGETSEL/EM_EXSETSEL work on
// CHARRANGE. A right click fires the context-menu event (10001); no menu of its own follows.
// "enableIme" 0 (or "imedisable" 1) turns the host window's input method off while focused.

#include "soui/SWnd.h"

#ifndef EM_EXGETSEL
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXSETSEL (WM_USER + 55)
#define EN_CHANGE 0x0300
typedef struct _charrange {
  LONG cpMin;
  LONG cpMax;
} CHARRANGE;
#endif

namespace SOUI {

class SRichEdit : public SWindow {
  SOUI_CLASS_NAME(SRichEdit, SWindow, L"richedit")

 public:
  SRichEdit();

  void SetWindowText(const wchar_t* text) override;
  SStringW GetWindowText(BOOL raw = FALSE) const override { return SStringW(m_text.c_str()); }
  int GetWindowTextLength() const { return static_cast<int>(m_text.size()); }

  // Selection as character positions; end -1 (or past the end) is the end of the text.
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int* start, int* end) const;
  SStringW GetSelText() const;
  // Replaces the selection (or inserts at the caret), within "maxBuf" and "number".
  void ReplaceSel(const wchar_t* text, BOOL canUndo = FALSE);
  void SetReadOnly(BOOL readOnly) { m_bReadOnly = readOnly; }
  BOOL GetReadOnly() const { return m_bReadOnly; }
  void SetMaxLength(int maxChars) { m_nMaxBuf = maxChars; }
  COLORREF GetDefaultTextColor() const { return m_crText; }
  void SetDefaultTextColor(COLORREF cr);
  int GetCaretPos() const { return m_caret; }

 protected:
  // The position nearest to a point (host coordinates).
  int PosFromPoint(CPoint pt);
  int TextWidth(int from, int to);
  CRect TextRect() const;
  void ScrollToCaret();
  void OnTextChanged();
  void MoveCaret(int pos, bool extend);
  void DeleteSelection();
  bool HasSel() const { return m_caret != m_anchor; }
  void CopySelection();
  void Paste();

  void OnPaint(IRenderTarget* rt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnRButtonDown(UINT flags, CPoint pt);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnSetFocus(SWND old);
  void SetHostInputMethod(bool enabled);
  HRESULT OnAttrImeDisable(const SStringW& value, BOOL) {
    m_bEnableIme = !ParseBool(value);
    return S_FALSE;
  }
  void OnKillFocus(SWND focus);
  LRESULT OnExGetSel(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnExSetSel(UINT uMsg, WPARAM wParam, LPARAM lParam);
  UINT OnGetDlgCode() const override { return SC_WANTCHARS | SC_WANTARROWS; }
  BOOL OnSetCursor(const CPoint& pt) override;
  HRESULT OnAttrText(const SStringW& value, BOOL loading);
  HRESULT OnAttrAlign(const SStringW& value, BOOL loading);
  CSize MeasureContent(int wid) override;

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MSG_WM_LBUTTONUP(OnLButtonUp)
    MSG_WM_MOUSEMOVE(OnMouseMove)
    MSG_WM_RBUTTONDOWN(OnRButtonDown)
    MSG_WM_KEYDOWN(OnKeyDown)
    MSG_WM_CHAR(OnChar)
    MSG_WM_SETFOCUS_EX(OnSetFocus)
    MSG_WM_KILLFOCUS_EX(OnKillFocus)
    MESSAGE_HANDLER_EX(EM_EXGETSEL, OnExGetSel)
    MESSAGE_HANDLER_EX(EM_EXSETSEL, OnExSetSel)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"text", OnAttrText)
    ATTR_CUSTOM(L"align", OnAttrAlign)
    ATTR_INT(L"maxBuf", m_nMaxBuf, FALSE)
    ATTR_BOOL(L"number", m_bNumber, FALSE)
    ATTR_BOOL(L"readOnly", m_bReadOnly, TRUE)
    ATTR_BOOL(L"autoSel", m_bAutoSel, FALSE)
    ATTR_BOOL(L"multiLines", m_bMultiLines, TRUE)
    ATTR_BOOL(L"wordWrap", m_bWordWrap, TRUE)
    ATTR_BOOL(L"notifyChange", m_bNotifyChange, FALSE)
    ATTR_BOOL(L"transparent", m_bTransparent, TRUE)
    ATTR_BOOL(L"password", m_bPassword, TRUE)
    ATTR_BOOL(L"enableIme", m_bEnableIme, FALSE)
    ATTR_CUSTOM(L"imedisable", OnAttrImeDisable)
    ATTR_IGNORE(L"rich")
    ATTR_IGNORE(L"vscrollBar")
    ATTR_IGNORE(L"hscrollBar")
    ATTR_IGNORE(L"autoHscroll")
    ATTR_IGNORE(L"autoVscroll")
    ATTR_IGNORE(L"wantReturn")
  SOUI_ATTRS_END()

  std::wstring m_text;
  int m_caret = 0;   // the moving end of the selection
  int m_anchor = 0;  // the fixed end
  int m_scrollX = 0;  // pixels of text scrolled out at the left (single line)
  bool m_mouseSelecting = false;
  int m_nMaxBuf = 0x7FFFFFFF;
  BOOL m_bNumber = FALSE;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bEnableIme = TRUE;  // the host's input method while focused
  BOOL m_bAutoSel = FALSE;
  BOOL m_bMultiLines = FALSE;
  BOOL m_bWordWrap = FALSE;
  BOOL m_bNotifyChange = FALSE;
  BOOL m_bTransparent = FALSE;
  BOOL m_bPassword = FALSE;
  UINT m_align = DT_LEFT;
  COLORREF m_crText = CR_INVALID;  // default text colour; the style's when unset
  SAutoRefPtr<IRenderTarget> m_measureRT;  // for text widths outside painting
};

// "edit": the single-line edit, with a cue text shown while it is empty and unfocused.
class SEdit : public SRichEdit {
  SOUI_CLASS_NAME(SEdit, SRichEdit, L"edit")

 public:
  SEdit() = default;
  SStringW GetCueText(BOOL raw = FALSE) const { return m_strCue.GetText(raw); }
  COLORREF GetCueColor() const { return m_crCue; }

 protected:
  void OnPaint(IRenderTarget* rt);

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"cueText", OnAttrCueText)
    ATTR_COLOR(L"cueColor", m_crCue, TRUE)
  SOUI_ATTRS_END()

  HRESULT OnAttrCueText(const SStringW& value, BOOL) {
    m_strCue.SetText(ResolveNamedString(value));
    return S_OK;
  }

  STrText m_strCue{this};
  COLORREF m_crCue = RGBA(0x80, 0x80, 0x80, 0xFF);
};

}  // namespace SOUI
