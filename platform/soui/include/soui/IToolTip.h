#pragma once
// The tooltip contract between a host window and its tooltip object: the host gets the tip
// from the application's factory at creation and adds it as a filter of its loop; on mouse
// moves it calls UpdateTip when the control (id) or the text under the cursor changes and
// ClearTip when there is none; at destroy it gives the tip back to the factory.

#include "soui/ObjRef.h"
#include "soui/SMessageLoop.h"
#include "soui/SRect.h"

namespace SOUI {

// First value: the control's window id; second: a sub-item id.
struct TIPID {
  DWORD dwHi = 0;
  DWORD dwLow = 0;
  bool operator==(const TIPID& other) const = default;
};

struct IToolTip : public IMessageFilter {
  // rect: the control's rectangle in host client coordinates.
  virtual void UpdateTip(const TIPID& id, CRect rect, const wchar_t* tip, int scale) = 0;
  virtual void ClearTip() = 0;
  virtual void RelayEvent(const MSG* msg) = 0;
  virtual ~IToolTip() = default;
};

struct IToolTipFactory : public IObjRef {
  virtual IToolTip* CreateToolTip(HWND host) = 0;
  virtual void DestroyToolTip(IToolTip* tip) = 0;
};

}  // namespace SOUI
