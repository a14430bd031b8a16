#pragma once
// "part": a caption-like control whose children come from a layout resource of their own
// ("src"), with a handler object holding the part's logic. The window bases offer a part
// their command, timer, copy-data and user messages (it is one of their receivers); the part
// hands them to its handler.
//
// Handled flag: the part lowers its flag before it calls the handler; a handler that consumes
// the message raises it (ISCtrlPartHandler::SetMsgHandled(TRUE)). A message left unhandled goes
// on to the caption's handling, and the window base offers it to its next receiver.

#include <vector>

#include "soui/SHostWnd.h"
#include "uiext/SCaptionEx.h"

namespace SOUI {

class SCtrlPart;

class ISCtrlPartHandler {
 public:
  ISCtrlPartHandler(SHostWnd* host, SCtrlPart* part) : m_host(host), m_part(part) {}
  virtual ~ISCtrlPartHandler() = default;

  virtual void OnInitDialog() = 0;
  virtual void OnCommand(WORD notifyCode, WORD id, LPARAM lParam) = 0;
  virtual LRESULT OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual void OnCopyData(WPARAM wParam, LPARAM lParam) = 0;
  // By default the timer is not this part's.
  virtual void OnTimer(UINT_PTR id);

  SWindow* FindChildByName(const wchar_t* name);
  SWindow* FindChildByID(int id, int depth = -1);
  SHostWnd* GetHost() const { return m_host; }
  SCtrlPart* GetPart() const { return m_part; }
  void Invalidate();

 protected:
  // Marks the message being handed over as consumed (TRUE) or not (FALSE) on the part.
  void SetMsgHandled(BOOL handled);

  SHostWnd* m_host;
  SCtrlPart* m_part;
};

class SCtrlPart : public SCaptionEx {
  SOUI_CLASS_NAME(SCtrlPart, SCaptionEx, L"part")

 public:
  SCtrlPart() = default;

  // Stores the handler and sends the part WM_INITDIALOG, so its OnInitDialog runs now.
  void SetHandler(ISCtrlPartHandler* handler);
  ISCtrlPartHandler* GetHandler() const { return m_handler; }
  // Loads "TYPE:NAME" (a bare name is a "LAYOUT") as the part's children, in place of the
  // children of the previous load. 0 for an empty text, else E_NOTIMPL.
  HRESULT LoadSrc(const SStringW& src);
  const SStringW& GetSrc() const { return m_src; }

  HRESULT SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) override;
  using SCaptionEx::SetAttribute;

 protected:
  BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

  SStringW m_src;
  ISCtrlPartHandler* m_handler { nullptr };  // not owned
  std::vector<SWND> m_loaded;                // the children of the last load
};

}  // namespace SOUI
