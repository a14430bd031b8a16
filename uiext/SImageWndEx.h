#pragma once
// "imgex": an image control that also shows a picture it loads itself, from an http(s)
// address or a "file:///" address ("url"), on a worker of its own (one task at a time, with
// "url_toconn"/"url_torecv" time-outs and "url_retries" attempts). "shape" "circle" cuts
// pictures into the inscribed ellipse when they load; "wndShapeChange" also clips the whole
// control to its ellipse; "keepSkinRatio" draws the skin in its own proportions, centred.
//
// The loader posts UM_IMAGE_LOADED to the host window; the host hands it to the control
// (SSendMessage), which repaints. Destroying the control stops its loader: a transfer in
// progress is aborted, not waited for to its time-outs.

#include <memory>

#include "conversion/CTaskPool.h"
#include "soui/SImageWnd.h"
#include "uiext/CASyncBitmap.h"
#include "uiext/CLoadFile.h"

namespace SOUI {

class SImageWndEx : public SImageWnd {
  SOUI_CLASS_NAME(SImageWndEx, SImageWnd, L"imgex")

 public:
  SImageWndEx();
  ~SImageWndEx() override;

  // Starts loading the address (an empty one drops the picture). With "url_changeLoad" an
  // address equal to the current one loads nothing.
  void SetUrl(const SStringW& url);
  SStringW GetUrl() const { return m_strUrl; }

  // The rectangle a skin frame of that size takes in client with "keepSkinRatio".
  static CRect KeepRatioRect(const CRect& client, CSize frame);

  std::shared_ptr<CASyncBitmap> GetHolder() const { return m_holder; }
  // True while the loader has a task queued or running.
  bool IsLoading() const { return m_pool.HasWorkers(); }

  HRESULT SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) override;
  using SImageWnd::SetAttribute;

 protected:
  void OnPaint(IRenderTarget* rt);
  void OnScaleChanged(int scale) override;
  LRESULT OnImageLoaded(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void OnDestroy();

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MESSAGE_HANDLER_EX(UM_IMAGE_LOADED, OnImageLoaded)
    MSG_WM_DESTROY(OnDestroy)
  SOUI_MSG_MAP_END()

  BOOL m_bKeepSkinRatio { FALSE };
  BOOL m_bWndShapeChange { FALSE };
  std::shared_ptr<CASyncBitmap> m_holder;
  CTaskPool m_pool;  // one worker; destroyed (stopping its tasks) before the holder is released
  SStringW m_strUrl;
  BOOL m_bNoShape { TRUE };  // FALSE: circle
  BOOL m_bUrlChangeLoad { FALSE };
  int m_nConnectMs { 30000 };
  int m_nSendMs { 30000 };  // the Windows build's second way only; kept for the layouts
  int m_nReceiveMs { 30000 };
  int m_nRetries { 3 };
};

}  // namespace SOUI
