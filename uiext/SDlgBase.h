#pragma once
// The base of every modal dialog: a dimming mask over the owner while it runs, membership in
// the modal registry, the layout's theme classes, message receivers, the program's tooltip
// manager, DPI scaling and the fit to a changed display.

#include <functional>
#include <map>
#include <memory>

#include "soui/SHostDialog.h"
#include "uiext/MgrModalDlg.h"
#include "uiext/SDlgBaseWnd.h"
#include "uiext/SDpiHandler.h"
#include "uiext/WndBaseShared.h"

// Sent to the owner each time the mask rectangle is computed. wParam: BYTE* exactRect (0
// before the call; the owner sets 1 to get its rectangle unchanged); lParam: MaskQueryReply*.
#define UM_DLG_QUERY_MASK (WM_USER + 151)
#define DLG_MASK_TIMER_ID 2022072717
#define DLG_MASK_TIMER_MS 500

struct MaskQueryReply {
  int32_t radiusX { -1 };  // both -1: no rounding
  int32_t radiusY { -1 };
  uint8_t useMargins { 0 };  // 1: grow the owner's rectangle by the margins
  int32_t marginLeft { 0 };
  int32_t marginTop { 0 };
  int32_t marginRight { 0 };
  int32_t marginBottom { 0 };
};

namespace SOUI {

class SDlgBase : public TWndBase<SHostDialog>, public IDlgRecall, public SDpiHandler<SDlgBase> {
 public:
  using InitHandler = std::function<void(SDlgBase*, WPARAM, LPARAM)>;

  // layoutId: "TYPE:NAME" of the dialog's layout.
  explicit SDlgBase(const wchar_t* layoutId);
  ~SDlgBase() override;

  SMessageLoop* GetMsgLoop() override;
  // Pushes the dialog on the registry, lays the mask over a visible owner and runs.
  INT_PTR DoModal(HWND owner = nullptr) override;
  // Leaves the registry (recalling the dialogs above by its close mode) and ends the run.
  void EndDialog(INT_PTR code) override;
  // Runs with the registry's top owner.
  virtual INT_PTR DoModalDefaultOwner();

  // Only the handler of WM_INITDIALOG is ever called.
  void RegisterMsgHandler(UINT msg, InitHandler handler) { m_msgHandlers[msg] = std::move(handler); }

  // The mask rectangle over owner in screen coordinates, and its corner radii.
  void GetMaskRect(CRect& rect, CPoint& radii) const;

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

  // --- IDlgRecall ---
  int Recall() override;
  HWND GetHwnd() override { return m_hWnd; }

  void SetMaskEnabled(bool enabled) { m_maskEnabled = enabled; }
  bool IsMaskEnabled() const { return m_maskEnabled; }
  // The mask while the dialog runs over one (null otherwise).
  SDlgBaseWnd* GetMaskWnd() const { return m_maskWnd.get(); }

 protected:
  // Keeps the mask over the owner (timer tick).
  void AlignMask();
  // The mask's place in the owner's client coordinates (and its corner radii).
  CRect MaskPlacement(CPoint* radii = nullptr) const;
  bool ShowMask(HWND owner);
  void HideMask(bool ownerHadFocus);

  std::shared_ptr<SDlgBaseWnd> m_maskWnd;
  std::map<UINT, InitHandler> m_msgHandlers;
  bool m_maskEnabled { true };
  HWND m_owner { nullptr };
  bool m_modal { false };
};

}  // namespace SOUI
