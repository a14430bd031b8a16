#pragma once
// The registry of running modal dialogs. Registered top-level windows are disabled while any
// dialog runs; new dialogs take their owner from GetTopOwner. UI thread only, so no lock.

#include "win/windows.h"

#include <vector>

#define DLG_RET_RECALLED 100

// The registry's view of a running dialog.
class IDlgRecall {
 public:
  // Ends the dialog with DLG_RET_RECALLED and returns it.
  virtual int Recall() = 0;
  virtual HWND GetHwnd() = 0;

 protected:
  ~IDlgRecall() = default;
};

namespace SOUI {

class CMgrModalDlg {
 public:
  static CMgrModalDlg& Instance();

  void RegisterWnd(HWND hwnd);
  void UnregisterWnd(HWND hwnd);

  int Count() const { return static_cast<int>(m_openDialogs.size()); }
  bool IsEmpty() const { return m_openDialogs.empty(); }

  // Both return the codes callers compare against: 101 pushed, 100 removed.
  int Push(IDlgRecall* dialog);
  int Remove(IDlgRecall* dialog);
  int RemoveWithMode(IDlgRecall* dialog, int mode);
  // 100 when nothing is open, else recalls every dialog from the top down and returns 101.
  int CloseAll();

  HWND GetTopOwner() const;
  void EnableAll(BOOL enable);

  int GetCloseMode() const { return m_closeMode; }

 private:
  CMgrModalDlg() = default;
  void RemoveDialog(IDlgRecall* dialog);

  // 0: removing a dialog recalls the dialogs above it; 1: they stay open.
  int m_closeMode { 0 };
  std::vector<IDlgRecall*> m_openDialogs;  // bottom first; not owned
  std::vector<HWND> m_registeredWindows;
};

}  // namespace SOUI
