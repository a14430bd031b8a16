/*
 * Keeps a stack of running dialogs and a list of registered windows, and switches those windows
 * off and on as the stack fills and empties. Push disables them; both removal calls go through
 * RemoveDialog, which enables them once the stack is empty. In close mode 0 a removal also recalls
 * the dialogs above the removed one.
 */
#include "uiext/MgrModalDlg.h"

#include <algorithm>

namespace SOUI {

CMgrModalDlg& CMgrModalDlg::Instance() {
  static CMgrModalDlg instance;
  return instance;
}

void CMgrModalDlg::RegisterWnd(HWND hwnd) {
  if (std::find(m_registeredWindows.begin(), m_registeredWindows.end(), hwnd) != m_registeredWindows.end())
    return;
  m_registeredWindows.push_back(hwnd);
  // Push has already made its pass over the list, so a window that registers while a dialog runs
  // must be disabled here.
  if (!m_openDialogs.empty()) EnableWindow(hwnd, FALSE);
}

void CMgrModalDlg::UnregisterWnd(HWND hwnd) {
  auto it = std::find(m_registeredWindows.rbegin(), m_registeredWindows.rend(), hwnd);
  if (it == m_registeredWindows.rend()) return;
  EnableWindow(hwnd, TRUE);
  // The base of a reverse iterator lies one past its element, so it is advanced once to get the
  // forward iterator of the entry found.
  m_registeredWindows.erase(std::next(it).base());
}

int CMgrModalDlg::Push(IDlgRecall* dialog) {
  // A null dialog adds nothing, but the windows are still disabled again when other dialogs are
  // open.
  if (dialog) m_openDialogs.push_back(dialog);
  if (!m_openDialogs.empty()) EnableAll(FALSE);
  return 101;
}

int CMgrModalDlg::Remove(IDlgRecall* dialog) {
  RemoveDialog(dialog);
  return 100;
}

int CMgrModalDlg::RemoveWithMode(IDlgRecall* dialog, int mode) {
  // The mode holds for this removal and for those nested in it, then the earlier one returns.
  int previous = m_closeMode;
  m_closeMode = mode;
  RemoveDialog(dialog);
  m_closeMode = previous;
  return 100;
}

void CMgrModalDlg::RemoveDialog(IDlgRecall* dialog) {
  if (!dialog) return;
  auto pos = std::find(m_openDialogs.begin(), m_openDialogs.end(), dialog);
  if (pos == m_openDialogs.end()) return;

  // Recalled dialogs run their own removal, which changes the stack: work from a copy.
  std::vector<IDlgRecall*> above(pos + 1, m_openDialogs.end());
  if (m_closeMode == 0) {
    // The stack is cut before the recalls, so the removal a recalled dialog runs finds nothing and
    // returns early. With A, B and C open, removing A empties the stack, then recalls C and B.
    m_openDialogs.erase(pos, m_openDialogs.end());
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
      if (IsWindow((*it)->GetHwnd())) (*it)->Recall();
    }
  } else if (m_closeMode == 1) {
    m_openDialogs.erase(pos);
  }
  if (m_openDialogs.empty()) EnableAll(TRUE);
}

int CMgrModalDlg::CloseAll() {
  if (m_openDialogs.empty()) return 100;
  // A recall removes the dialog (and in mode 0 the ones above it) from the live stack, so the
  // walk goes over a copy and skips entries that have already left.
  std::vector<IDlgRecall*> snapshot = m_openDialogs;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (std::find(m_openDialogs.begin(), m_openDialogs.end(), *it) == m_openDialogs.end()) continue;
    (*it)->Recall();
  }
  return 101;
}

HWND CMgrModalDlg::GetTopOwner() const {
  auto usable = [](HWND hwnd) { return IsWindowVisible(hwnd) && !IsIconic(hwnd); };
  // The newest usable dialog wins, then the window registered last; the desktop is the last
  // resort.
  for (auto it = m_openDialogs.rbegin(); it != m_openDialogs.rend(); ++it) {
    HWND hwnd = (*it)->GetHwnd();
    if (usable(hwnd)) return hwnd;
  }
  for (auto it = m_registeredWindows.rbegin(); it != m_registeredWindows.rend(); ++it) {
    if (usable(*it)) return *it;
  }
  return GetDesktopWindow();
}

void CMgrModalDlg::EnableAll(BOOL enable) {
  for (HWND hwnd : m_registeredWindows) EnableWindow(hwnd, enable);
}

}  // namespace SOUI
