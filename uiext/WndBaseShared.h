#pragma once
// What the dialog base and the window base share: the message receivers, the layout's
// theme classes, the tooltip swap and the fit to a changed display.

#include <vector>

#include "soui/SHostWnd.h"
#include "soui/SStyle.h"

namespace SOUI {

// The toolkit's windowless timers ride on host timers with ids from 2^40 on; they belong to
// the toolkit and are never offered to receivers.
inline bool IsToolkitTimer(UINT_PTR id) { return (id >> 40) != 0; }

// Controls offered a window's command, timer, copy-data and user messages, in list order.
// Kept by id, so a control destroyed while still listed is skipped rather than reached.
class SReceiverList {
 public:
  void Add(SWindow* window);
  // The first occurrence; the order of the rest is kept.
  void Remove(SWindow* window);
  void Clear() { m_ids.clear(); }
  bool IsEmpty() const { return m_ids.empty(); }
  // Sends the message to each receiver until one reports it handled; true then.
  bool Offer(UINT msg, WPARAM wParam, LPARAM lParam) const;
  // Offers what the bases give their receivers: WM_COMMAND, WM_COPYDATA, WM_TIMER (not the
  // toolkit's own timers) and every message from WM_USER on. False for any other message.
  bool OfferWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) const;

 private:
  std::vector<SWND> m_ids;
};


// Empties pool (taking it off the pool stack), loads the layout's "themeStyle" block of the
// current theme into it and pushes it when it got classes.
void ApplyLayoutTheme(SStylePool* pool, pugi::xml_node layoutRoot);
// Gives the host's factory-made tooltip back and puts an SMgrTooltip for the host in its
// place, as a filter of loop.
void SwapInTooltipManager(SHostWnd* host, SMessageLoop* loop);
// Removes and deletes the host's SMgrTooltip (nothing for another kind of tooltip).
void DropTooltipManager(SHostWnd* host, SMessageLoop* loop);

// What both bases hold over their toolkit host (SHostWnd or SHostDialog): the layout's
// theme classes in a private style pool, the message receivers and the tooltip switch.
template <class Host>
class TWndBase : public Host {
 public:
  explicit TWndBase(const wchar_t* layoutId) : Host(layoutId) { m_stylePool.Attach(new SStylePool); }
  // The base above destroys its window first, while it is still whole.
  ~TWndBase() override { SStylePoolMgr::PopStylePool(m_stylePool); }

  void AddReceiver(SWindow* window) { m_receivers.Add(window); }
  void RemoveReceiver(SWindow* window) { m_receivers.Remove(window); }
  void ClearReceivers() { m_receivers.Clear(); }

  // Theme classes of the layout first, then the toolkit's build.
  BOOL InitFromXml(pugi::xml_node node) override {
    ApplyLayoutTheme(m_stylePool, node);
    return Host::InitFromXml(node);
  }

  // False: the toolkit's tooltip is kept (tooltip windows set this before creation).
  void SetTooltipEnabled(bool enabled) { m_tooltipEnabled = enabled; }
  bool IsTooltipEnabled() const { return m_tooltipEnabled; }
  SStylePool* GetStylePool() const { return m_stylePool; }

 protected:
  // WM_CREATE: the toolkit's creation, then the program's tooltip manager in place of the
  // factory's tip.
  LRESULT CreateWithTooltipManager(LPARAM lParam) {
    const LRESULT result = this->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
    if (m_tooltipEnabled) SwapInTooltipManager(this, this->GetMsgLoop());
    return result;
  }
  // WM_DESTROY: the program's tooltip manager goes.
  void DropTooltip() {
    if (m_tooltipEnabled) DropTooltipManager(this, this->GetMsgLoop());
  }

  SReceiverList m_receivers;
  SAutoRefPtr<SStylePool> m_stylePool;
  bool m_tooltipEnabled { true };
};
// WM_DISPLAYCHANGE: a window lower than its layout's minimum height grows to it, at most to
// the new screen size (lParam: width low, height high).
void FitToDisplay(SHostWnd* host, LPARAM screenSize);

// A dialog's default button: the one with id IDOK, else the one named "btn_ok"; null when it
// is missing, hidden or disabled.
SWindow* DefaultButton(SHostWnd* host);
// Enter in a dialog: a focused button takes it itself; otherwise the default button is
// pressed. TRUE when the key was used.
BOOL PressDefaultButton(SHostWnd* host);
// The band along a dialog's top edge (its title row, 48 dp with the shadow margin) where
// a press on anything but a control that takes input moves the window, as a caption does.
BOOL IsDialogCaptionPoint(SHostWnd* host, LPARAM screenPoint);

}  // namespace SOUI
