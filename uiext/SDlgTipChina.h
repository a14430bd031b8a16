#pragma once
// The message and confirmation dialog (layout "LAYOUT:XML_NEW_TIP"): a title, text lines, an
// optional icon and optional OK and cancel buttons. Its body is built when it is initialised:
// one line control per text inside the scroll view "wnd_tip", every line measured, and the
// body and the dialog sized from the measurements (up to a width limit and, optionally, a
// number of visible lines). Ends with 1 (OK), 2 (cancel), 8 (close button) or 100 (closed by
// the registry). Texts are shown as given.

#include <functional>
#include <vector>

#include "uiext/SDlgBase.h"

namespace SOUI {

class SDlgTipChina : public SDlgBase {
 public:
  using Callback = std::function<bool()>;

  // Both lines are appended as given (an empty one makes no line).
  SDlgTipChina(const SStringW& title, const SStringW& text1, const SStringW& text2, const SStringW& icon,
               const SStringW& okText, const SStringW& cancelText);
  SDlgTipChina(const SStringW& title, const SStringW& okText, const SStringW& cancelText);
  SDlgTipChina();
  ~SDlgTipChina() override;

  // Setters for use before DoModal; each returns the dialog for chaining.
  SDlgTipChina& AddText(const SStringW& text);
  SDlgTipChina& SetTitle(const SStringW& text);
  SDlgTipChina& SetIcon(const SStringW& skin);
  SDlgTipChina& SetOkText(const SStringW& text);
  SDlgTipChina& SetCancelText(const SStringW& text);
  SDlgTipChina& SetMask(bool enabled);
  SDlgTipChina& SetVisibleLines(int count);
  // Asked before the dialog ends with 1 (or 2); false keeps it open.
  SDlgTipChina& SetOkCallback(Callback callback);
  SDlgTipChina& SetCancelCallback(Callback callback);
  // Lines as read-only edits (selectable), else plain windows.
  SDlgTipChina& SetEditableText(bool editable);
  SDlgTipChina& SetCenter();
  SDlgTipChina& SetTopmost(bool topmost);

  bool IsTopmost() const { return m_topmost; }
  const std::vector<SStringW>& Lines() const { return m_lines; }
  bool IsEditableText() const { return m_editableText; }
  void ResetSize();
  // Builds the body again from the current members (after initialisation).
  void Relayout();
  // Text and tooltip; size "-1,-1" with a text, "0,0" without.
  void SetButtonText(SWindow* button, const SStringW& text);
  // Text and tooltip; visible exactly when there is a text.
  void ShowButtonText(SWindow* button, const SStringW& text);

  // Centres the dialog on its parent and, when topmost, brings it to the front on top.
  virtual void BringToFront();

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

  // For tests and callers that look at the built body.
  SWindow* GetBody() const { return SWindowMgr::GetWindow(m_wndTip); }
  int GetLineCount() const { return static_cast<int>(m_lineWindows.size()); }

 protected:
  // A dialog of the same kind on another layout.
  explicit SDlgTipChina(const wchar_t* layoutId) : SDlgBase(layoutId) {}

  BOOL _HandleEvent(EventArgs* evt) override;
  void OnInitDialog();
  void FindChildren();
  void LayoutContent();
  SWindow* CreateTextLine(const SStringW& text);
  void FitWidth();
  void FreezeSize();
  void RemoveLines();

  bool m_topmost { false };
  SStringW m_title;
  SStringW m_iconSkin;
  SStringW m_okText;
  SStringW m_cancelText;
  std::vector<SStringW> m_lines;
  Callback m_okCallback;
  Callback m_cancelCallback;
  int m_visibleLines { -1 };
  int m_widthLimit { 800 };
  int m_minWidth { 320 };
  bool m_centred { false };
  bool m_initialised { false };
  bool m_editableText { true };
  // The layout's children, by id: a layout that lacks one gives a dialog without that part.
  SWND m_imgTip { 0 }, m_wndTip { 0 }, m_titleName { 0 }, m_wndBkgnd { 0 }, m_btnOk { 0 }, m_btnNo { 0 },
      m_btnClose { 0 };
  std::vector<SWND> m_lineWindows;  // the lines this dialog created
};

}  // namespace SOUI
