/*
 * Keeps one invitation window per process and moves it along with another window by hooking that
 * window's procedure. Follow() installs the hook, and its callback calls MoveToCorner() on
 * position changes. The callback captures this object, so the hook is removed on closing, on
 * WM_DESTROY and in the destructor.
 */
#include "shell/SDlgTkPtInviteComment.h"

#include "foundation/WindowHelpers.h"
#include "soui/SApplication.h"
#include "uiext/SStarsRating.h"
#include "uiext/TextFit.h"

using namespace SOUI;

namespace {

SDlgTkPtInviteComment* g_instance = nullptr;
bool g_closedForGood = false;

}  // namespace

SDlgTkPtInviteComment* SDlgTkPtInviteComment::Instance() {
  if (g_closedForGood) {
    g_instance = nullptr;
    return nullptr;
  }
  if (!g_instance) g_instance = new SDlgTkPtInviteComment;
  return g_instance;
}

void SDlgTkPtInviteComment::ResetForTests() { g_closedForGood = false; }

SDlgTkPtInviteComment::SDlgTkPtInviteComment() : SHostWnd(kLayout) {
  if (SApplication* app = SApplication::getSingletonPtr()) app->TplRegisterFactory<SStarsRating>(FALSE);
}

SDlgTkPtInviteComment::~SDlgTkPtInviteComment() {
  m_hook.Unhook();
  // The comparison keeps a different, newer instance registered.
  if (g_instance == this) g_instance = nullptr;
}

int SDlgTkPtInviteComment::Follow(HWND target) {
  if (!target) {
    m_hook.Unhook();
    return 0;
  }
  // There is one hook at a time: to follow another window, call Follow() with null first.
  if (!::IsWindow(target) || m_hook.GetHookedWnd()) return -1;
  return m_hook.Hook(
      target,
      [this](HWND hwnd, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_WINDOWPOSCHANGED) MoveToCorner(hwnd);
        return 1;  // let the message go on
      },
      [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
}

void SDlgTkPtInviteComment::MoveToCorner(HWND target) {
  if (!target || !m_hWnd || !::IsWindow(target) || !::IsWindow(m_hWnd)) return;
  RECT t {}, r {};
  ::GetWindowRect(target, &t);
  ::GetWindowRect(m_hWnd, &r);
  // The size is kept and only the position changes. With the target's right edge at 1000 and
  // bottom at 800, a 300 by 200 window goes to left 678, top 550.
  const int width = r.right - r.left, height = r.bottom - r.top;
  ::MoveWindow(m_hWnd, t.right - width - kCornerRight, t.bottom - height - kCornerBottom, width, height, TRUE);
}

void SDlgTkPtInviteComment::CloseForGood() {
  // The flag is set before the window goes, so Instance() cannot make a replacement. DestroyWindow
  // can lead to OnFinalMessage(), which deletes this object, so no member may be used after it.
  g_closedForGood = true;
  m_hook.Unhook();
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

void SDlgTkPtInviteComment::OnInit() {
  ::SetWindowTextW(m_hWnd, m_productName.c_str());
  m_tip = FindChildByName(L"txt_tip1");
  if (!m_tip) return;
  const SIZE size = MeasureWindowText(m_tip, SStringW(m_productName.c_str()));
  if (size.cx >= kBaseLabelWidth) {
    RECT r {};
    ::GetWindowRect(m_hWnd, &r);
    // The window grows to the left and its right edge stays. A name 245 wide exceeds the base
    // label by 50, so the left edge moves 50 to the left.
    r.left -= size.cx - kBaseLabelWidth;
    ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  m_tip->SetWindowText(m_productName.c_str());
  BringWindowToFrontTop(m_hWnd);
}

BOOL SDlgTkPtInviteComment::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                                 LRESULT& lResult, DWORD dwMsgMapID) {
  if (dwMsgMapID == 0) {
    if (uMsg == WM_INITDIALOG) OnInit();
    if (uMsg == WM_DESTROY) m_hook.Unhook();
    // The DPI handler's return value is ignored, so the base still gets both messages.
    if (uMsg == WM_INITDIALOG || uMsg == WM_DPICHANGED)
      SDpiHandler<SDlgTkPtInviteComment>::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
  }
  return SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

BOOL SDlgTkPtInviteComment::_HandleEvent(EventArgs* evt) {
  if (evt->GetID() != EventCmd::EventID) return FALSE;
  if (evt->idFrom == IDOK) {
    evt->bubbleUp = FALSE;
    return TRUE;
  }
  if (evt->idFrom == IDCLOSE) {
    evt->bubbleUp = FALSE;
    CloseForGood();
    return TRUE;
  }
  return FALSE;
}

void SDlgTkPtInviteComment::OnFinalMessage(HWND hWnd) {
  SHostWnd::OnFinalMessage(hWnd);
  if (g_instance == this) g_instance = nullptr;
  // Deletion comes last, because the base call above still needs the object.
  delete this;
}
