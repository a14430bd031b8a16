#pragma once
// The tooltip of a host window: a map from control ids to tooltip objects, so that chosen
// controls can have a tip window of their own (SetChildrenTip) while every other control
// shares the default tip under key 0, a common tooltip window the manager owns.

#include <map>
#include <vector>

#include "soui/IToolTip.h"
#include "soui/SWnd.h"

namespace SOUI {

class SMgrTooltip : public IToolTip {
 public:
  // host: the window whose messages the manager acts on (null: every message).
  explicit SMgrTooltip(HWND host = nullptr);
  ~SMgrTooltip() override;
  SMgrTooltip(const SMgrTooltip&) = delete;
  SMgrTooltip& operator=(const SMgrTooltip&) = delete;

  // Offers the message to each tip once; TRUE as soon as one eats it.
  BOOL PreTranslateMessage(MSG* msg) override;
  // To the tip registered for the control (id.dwHi), else to the default tip.
  void UpdateTip(const TIPID& id, CRect rect, const wchar_t* tip, int scale) override;
  void ClearTip() override;
  void RelayEvent(const MSG* msg) override;

  // Registers tip for the control and every descendant (children before their parent).
  void SetChildrenTip(SWindow* control, IToolTip* tip);
  // The previous tip of the id (null when none). Key 0 is the default tip: refused, null.
  IToolTip* SetTip(SWND id, IToolTip* tip);
  void RemoveTip(SWND id);
  IToolTip* GetTip(SWND id) const;
  IToolTip* GetDefaultTip() const { return GetTip(0); }
  HWND GetHost() const { return m_host; }
  void SetHost(HWND host) { m_host = host; }

  // A tip that dies calls this: every live manager drops its entries, so none keeps a
  // dangling pointer.
  static void ForgetTipEverywhere(IToolTip* tip);

 private:
  // Each distinct non-null tip once, in ascending key order.
  std::vector<IToolTip*> DistinctTips() const;
  bool ForMe(const MSG* msg) const { return msg && (!m_host || msg->hwnd == m_host); }

  HWND m_host;
  std::map<SWND, IToolTip*> m_tips;
};

// A hidden common tooltip window made as the manager makes its default tip.
IToolTip* CreateCommonTooltip();
// Destroys the window of a common tooltip (the object then deletes itself) and nulls *tip.
void DestroyCommonTooltip(IToolTip** tip);

}  // namespace SOUI
