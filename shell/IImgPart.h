#pragma once
// The page interface: the business controller reaches the home and conversion pages only
// through it. Each page is the handler of its part control; it never reports a message
// handled, so the main window keeps offering each message to later receivers.

#include "uiext/SCtrlPart.h"
#include "win/windows.h"

class SMsgMain;
struct ImgParam;
class CIAdapterList;

class IImgPart : public SOUI::ISCtrlPartHandler {
 public:
  IImgPart(SMsgMain* main, SOUI::SCtrlPart* part);
  ~IImgPart() override = default;

  virtual void RefreshView() = 0;
  // Attaches the task list adapter (the conversion page).
  virtual void BindList(CIAdapterList* adapter) = 0;
  virtual void SetParam(ImgParam* param) {}
  virtual void SetConverting(bool converting) {}
  virtual void RefreshProgress() {}

  void PostShowMask();
  void PostHideMask();
  void PostClose();
  SOUI::SCtrlPart* GetPartWindow() const;
  HWND GetHostWindow() const { return m_hostWnd; }

 protected:
  HWND m_hostWnd { nullptr };     // the main window, taken at construction
  ImgParam* m_param { nullptr };  // working settings, not owned (the conversion page sets it)
};
