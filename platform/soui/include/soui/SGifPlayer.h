#pragma once
// Animated GIFs: the skin "gif" holds every frame of a GIF resource ("src" TYPE:NAME) with
// its delay, and the control "gifplayer" shows its skin's frames in turn on a windowless
// timer while it is visible: at once ("autoStart", 1 by default) or from Start(), for
// "repeat" rounds (-1, the default: without end), then it stays on the last frame. Neither is registered by default: the program registers both
// with its own controls at start-up.

#include <vector>

#include "soui/SWnd.h"

namespace SOUI {

class SSkinGif : public TObjRefImpl<ISkinObj> {
  SOUI_CLASS_NAME_EX(SSkinGif, ISkinObj, L"gif", Skin)

 public:
  SSkinGif() = default;

  void DrawByIndex(IRenderTarget* rt, LPCRECT rect, int index, BYTE alpha = 0xFF) override;
  SIZE GetSkinSize() const override;
  int GetStates() const override { return static_cast<int>(m_frames.size()); }
  BOOL IgnoreState() const override { return TRUE; }
  ISkinObj* Scale(int scale) override;
  HRESULT SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) override;
  using SObject::SetAttribute;

  // Frames from a decoded image; the count loaded.
  int LoadFromImgX(IImgX* image);
  int LoadFromFile(const wchar_t* path);
  int LoadFromMemory(const void* data, size_t size);
  // Milliseconds frame index stays (at least 10; GIFs often say 0).
  int GetFrameDelay(int index) const;

 protected:
  struct Frame {
    SAutoRefPtr<IBitmap> bitmap;
    int delay = 100;
  };
  std::vector<Frame> m_frames;
};

class SGifPlayer : public SWindow {
  SOUI_CLASS_NAME(SGifPlayer, SWindow, L"gifplayer")

 public:
  SGifPlayer() { m_bMsgTransparent = TRUE; }
  ~SGifPlayer() override = default;

  // Plays another skin (a "gif" skin; null stops).
  BOOL SetGifSkin(SSkinGif* skin);
  SSkinGif* GetGifSkin() const { return m_pGifSkin; }
  BOOL PlayGifFile(const wchar_t* path);
  int GetCurFrame() const { return m_iCurFrame; }
  // Plays from the first frame (also with "autoStart" 0); Stop keeps the frame shown.
  void Start();
  void Stop();
  BOOL IsPlaying() const { return m_bPlaying; }

  CSize GetDesiredSize(int parentWidth, int parentHeight) override;

 protected:
  void OnPaint(IRenderTarget* rt);
  void OnTimer(char id);
  void OnShowWindow(BOOL show, UINT status);
  int OnCreate(LPVOID param);
  void OnDestroy();
  void OnScaleChanged(int scale) override;
  HRESULT OnAttrSkin(const SStringW& value, BOOL loading);
  void Restart();

  SOUI_MSG_MAP_BEGIN()
    MSG_WM_PAINT_EX(OnPaint)
    MSG_WM_TIMER_EX(OnTimer)
    MSG_WM_SHOWWINDOW(OnShowWindow)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_DESTROY(OnDestroy)
  SOUI_MSG_MAP_END()

  SOUI_ATTRS_BEGIN()
    ATTR_CUSTOM(L"skin", OnAttrSkin)
    ATTR_BOOL(L"autoStart", m_bAutoStart, FALSE)
    ATTR_INT(L"repeat", m_nRepeat, FALSE)
  SOUI_ATTRS_END()

  static constexpr char kFrameTimer = 1;
  SStringW m_strSkin;
  SAutoRefPtr<SSkinGif> m_pGifSkin;  // from the pools, or owned when played from a file
  int m_iCurFrame = 0;
  BOOL m_bAutoStart = TRUE;
  int m_nRepeat = -1;
  int m_nRounds = 0;         // rounds ended since the start
  bool m_bStarted = false;   // Start() was called
  bool m_bPlaying = false;   // the frame timer runs
};

}  // namespace SOUI
