#pragma once
// A drop-down: a popup host owned by an ISDropDownOwner, laid out from the owner's
// "dropdownStyle" node. It watches the thread's messages as a filter of the running loop: a
// button press outside it or Esc closes it. The owner hears of the creation (to fill it) and
// of the destruction (to take its controls back) through OnCreateDropDown/OnDestroyDropDown.
// The window deletes itself when it is gone.

#include "soui/SHostWnd.h"
#include "soui/SMessageLoop.h"

namespace SOUI {

class SDropDownWnd;

struct ISDropDownOwner {
  virtual ~ISDropDownOwner() = default;
  virtual SWindow* GetDropDownOwner() = 0;
  virtual void OnCreateDropDown(SDropDownWnd* dropDown) = 0;
  virtual void OnDestroyDropDown(SDropDownWnd* dropDown) = 0;
};

// Posted to the drop-down to close it from inside its own message handling.
#define UM_DROPDOWN_END (WM_USER + 0x5C)

class SDropDownWnd : public SHostWnd, public IMessageFilter {
 public:
  explicit SDropDownWnd(ISDropDownOwner* owner);
  ~SDropDownWnd() override;

  // Before Create: the window opens over timeMs, growing out of the owner's edge (downward
  // when below it, upward otherwise) while its content stays where it ends; 0 opens at once.
  void SetOpenAnimation(int timeMs, BOOL below) {
    m_animTime = timeMs > 0 ? timeMs : 0;
    m_animBelow = below;
  }
  BOOL IsAnimating() const { return m_animating; }
  // A popup at rc (screen coordinates) owned by the owner's host, shown without activation.
  virtual BOOL Create(LPCRECT rc, LPVOID param);
  // Closes at once; the owner's OnDestroyDropDown runs before the window goes.
  void EndDropDown(UINT code = IDCANCEL);
  // Closes once the current message is done (safe from the drop-down's own handlers).
  void PostEndDropDown(UINT code = IDCANCEL);
  UINT GetExitCode() const { return m_exitCode; }
  ISDropDownOwner* GetDropDownOwner() const { return m_owner; }

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

 protected:
  int OnCreate(LPCREATESTRUCTW cs) override;
  void OnDestroy() override;
  void OnFinalMessage(HWND hWnd) override;

  ISDropDownOwner* m_owner;
  UINT m_exitCode = IDCANCEL;
  bool m_told = false;  // the owner heard of the destruction
  SAutoRefPtr<SMessageLoop> m_filterLoop;  // the loop whose filters hold m_loopFilter
  pugi::xml_document m_style;

 private:
  // One step of the opening: the part of the final rectangle shown by now.
  void StepAnimation();
  // The root keeps the final size; above the owner its top is off the growing window.
  void PlaceRoot(int shownHeight);

  int m_animTime = 0;
  BOOL m_animBelow = TRUE;
  bool m_animating = false;
  bool m_placing = false;  // the opening itself sizes the window
  CRect m_finalRect;
  ULONGLONG m_animStart = 0;

  // What the loop calls: PreTranslateMessage may close the drop-down (and delete it), so the
  // window stays alive until the override, whatever it does after closing, has returned.
  struct LoopFilter : IMessageFilter {
    explicit LoopFilter(SDropDownWnd* wnd) : m_wnd(wnd) {}
    BOOL PreTranslateMessage(MSG* msg) override {
      KeepAlive alive(m_wnd);
      return m_wnd->PreTranslateMessage(msg);
    }
    SDropDownWnd* m_wnd;
  };
  LoopFilter m_loopFilter{this};
};

// The drop-down of a combo box: arrow keys and Enter reach the list while it is open.
class SComboBase;
class SDropDownWnd_ComboBox : public SDropDownWnd {
 public:
  explicit SDropDownWnd_ComboBox(SComboBase* owner);
  BOOL PreTranslateMessage(MSG* msg) override;
};

}  // namespace SOUI
