#pragma once
// The base of every top-level window that is not a modal dialog (the main window, masks,
// tooltip windows): the layout's theme classes in a private style pool, the program's
// tooltip manager, message receivers, the fit to a changed display, DPI scaling, and the
// UI-thread end of the main-thread dispatcher (UM_MAIN_THREAD_TASK).

#include "soui/SHostWnd.h"
#include "uiext/SDpiHandler.h"
#include "uiext/WndBaseShared.h"

namespace SOUI {

class SDlgBaseWnd : public SHostWnd, public SDpiHandler<SDlgBaseWnd> {
 public:
  explicit SDlgBaseWnd(const wchar_t* layoutId);
  ~SDlgBaseWnd() override;

  void AddReceiver(SWindow* window) { m_receivers.Add(window); }
  void RemoveReceiver(SWindow* window) { m_receivers.Remove(window); }
  void ClearReceivers() { m_receivers.Clear(); }

  // Theme classes of the layout first, then the toolkit's build.
  BOOL InitFromXml(pugi::xml_node node) override;
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

  // False: the toolkit's tooltip is kept (tooltip windows set this before creation).
  void SetTooltipEnabled(bool enabled) { m_tooltipEnabled = enabled; }
  bool IsTooltipEnabled() const { return m_tooltipEnabled; }
  SStylePool* GetStylePool() const { return m_stylePool; }

 protected:
  SReceiverList m_receivers;
  SAutoRefPtr<SStylePool> m_stylePool;
  bool m_tooltipEnabled { true };
};

}  // namespace SOUI
