#include "uiext/WndBaseShared.h"

#include <algorithm>

#include "soui/SApplication.h"
#include "uiext/SMgrTooltip.h"
#include "uiext/ThemeStyle.h"

namespace SOUI {

void SReceiverList::Add(SWindow* window) {
  // Duplicates are kept: a control added twice is offered each message twice and needs two
  // removals.
  if (window) m_ids.push_back(window->GetSwnd());
}

void SReceiverList::Remove(SWindow* window) {
  if (!window) return;
  auto it = std::find(m_ids.begin(), m_ids.end(), window->GetSwnd());
  if (it != m_ids.end()) m_ids.erase(it);
}

bool SReceiverList::Offer(UINT msg, WPARAM wParam, LPARAM lParam) const {
  // A receiver may change the list while it handles the message.
  const std::vector<SWND> ids = m_ids;
  // Going through the copy, a receiver removed during the round still gets this message, and one
  // added waits for the next.
  for (SWND id : ids) {
    SWindow* receiver = SWindowMgr::GetWindow(id);
    if (!receiver) continue;
    BOOL handled = FALSE;
    receiver->SSendMessage(msg, wParam, lParam, &handled);
    if (handled) return true;
  }
  return false;
}

bool SReceiverList::OfferWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
  const bool offered = msg == WM_COMMAND || msg == WM_COPYDATA || (msg == WM_TIMER && !IsToolkitTimer(wParam)) ||
                       msg >= WM_USER;
  return offered && Offer(msg, wParam, lParam);
}

void ApplyLayoutTheme(SStylePool* pool, pugi::xml_node layoutRoot) {
  if (!pool) return;
  // Only a pool with classes was pushed, so only such a pool has to be popped before loading
  // again.
  if (!pool->IsEmpty()) {
    pool->RemoveAll();
    SStylePoolMgr::PopStylePool(pool);
  }
  ApplyThemeStyle(layoutRoot.child("themeStyle"), pool);
  if (!pool->IsEmpty()) SStylePoolMgr::PushStylePool(pool);
}

void SwapInTooltipManager(SHostWnd* host, SMessageLoop* loop) {
  IToolTip* made = host->GetToolTip();
  if (!made) return;
  // The loop holds a plain pointer to its filter, so the filter goes before the object is
  // destroyed.
  if (loop) loop->RemoveMessageFilter(made);
  SApplication* app = SApplication::getSingletonPtr();
  if (app && app->GetToolTipFactory()) app->GetToolTipFactory()->DestroyToolTip(made);
  auto* manager = new SMgrTooltip(host->GetHwnd());
  host->SetToolTip(manager);
  if (loop) loop->AddMessageFilter(manager);
}

void DropTooltipManager(SHostWnd* host, SMessageLoop* loop) {
  auto* manager = dynamic_cast<SMgrTooltip*>(host->GetToolTip());
  if (!manager) return;
  if (loop) loop->RemoveMessageFilter(manager);
  // Cleared before the delete, so the host is not left with a pointer to a deleted manager.
  host->SetToolTip(nullptr);
  delete manager;
}

SWindow* DefaultButton(SHostWnd* host) {
  SWindow* root = host->GetRoot();
  if (!root) return nullptr;
  SWindow* button = root->FindChildByID(IDOK);
  if (!button) button = root->FindChildByName(L"btn_ok");
  return button && button->IsVisible(TRUE) && !button->IsDisabled(TRUE) ? button : nullptr;
}

BOOL PressDefaultButton(SHostWnd* host) {
  SWindow* focus = SWindowMgr::GetWindow(host->GetFocus());
  if (focus && focus->IsClass(L"button")) return FALSE;  // Enter presses the focused button
  SWindow* button = DefaultButton(host);
  if (!button) return FALSE;
  button->FireCommand();
  return TRUE;
}

BOOL IsDialogCaptionPoint(SHostWnd* host, LPARAM screenPoint) {
  POINT pt{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  ::ScreenToClient(host->GetHwnd(), &pt);
  if (pt.y < 0 || pt.y >= 48 * host->GetScale() / 100 || !host->GetRoot()) return FALSE;
  SWindow* w = SWindowMgr::GetWindow(host->GetRoot()->SwndFromPoint(CPoint(pt)));
  if (!w) return FALSE;
  for (const wchar_t* takesInput : {L"button", L"edit", L"richedit", L"combobase", L"listbox", L"scrollview",
                                    L"sliderbar", L"check", L"wkeWebkit"}) {
    if (w->IsClass(takesInput)) return FALSE;
  }
  return TRUE;
}

void FitToDisplay(SHostWnd* host, LPARAM screenSize) {
  const CSize minSize = host->GetHostAttr().GetMinSize(host->GetScale());
  if (minSize.cx == 0 || minSize.cy == 0) return;
  const CRect rc = host->GetWindowRect();
  // Only a lack of height triggers a resize. With a minimum of 800 x 600 on a 1024 x 560 screen, a
  // 700 x 500 window becomes 800 x 560.
  if (rc.Height() >= minSize.cy) return;
  const int screenWidth = LOWORD(screenSize), screenHeight = HIWORD(screenSize);
  const int height = std::min<int>(minSize.cy, screenHeight);
  const int width = rc.Width() < minSize.cx ? std::min<int>(minSize.cx, screenWidth) : rc.Width();
  host->MoveWindow(rc.left, rc.top, width, height, TRUE);
}

}  // namespace SOUI
