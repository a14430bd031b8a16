/*
 * Turns a multi-frame image into a skin of ready bitmaps and plays it in a control. Restart is the
 * common entry: it rewinds to frame 0 and arms the timer if the conditions for playing hold.
 * OnTimer then advances one frame at a time and arms the timer again with that frame's own delay.
 * Showing the control, starting it or giving it a new skin all go through Restart, while hiding
 * and stopping just end the timer.
 */
#include "soui/SGifPlayer.h"

#include "soui/SApplication.h"

namespace SOUI {

namespace {

// Gives an empty pointer when the application, render factory or decoder factory is absent; the
// loaders test for that.
SAutoRefPtr<IImgX> NewImgX() {
  SAutoRefPtr<IImgX> image;
  SApplication* app = SApplication::getSingletonPtr();
  IImgDecoderFactory* decoders = app && app->GetRenderFactory() ? app->GetRenderFactory()->GetImgDecoderFactory() : nullptr;
  if (decoders) decoders->CreateImgX(&image);
  return image;
}

}  // namespace

// Returns the number of frames kept. A frame that cannot be initialised is skipped, so later ones
// move down an index; a bitmap that cannot be created ends the loading with what was gathered so
// far.
int SSkinGif::LoadFromImgX(IImgX* image) {
  m_frames.clear();
  SApplication* app = SApplication::getSingletonPtr();
  if (!image || !app || !app->GetRenderFactory()) return 0;
  for (UINT i = 0; i < image->GetFrameCount(); ++i) {
    Frame frame;
    if (!app->GetRenderFactory()->CreateBitmap(&frame.bitmap)) break;
    if (frame.bitmap->Init2(image, static_cast<int>(i)) != S_OK) continue;
    if (IImgFrame* f = image->GetFrame(i)) frame.delay = f->GetDelay();
    m_frames.push_back(frame);
  }
  return GetStates();
}

int SSkinGif::LoadFromFile(const wchar_t* path) {
  SAutoRefPtr<IImgX> image = NewImgX();
  // A file that does not decode returns here, before the existing frames are cleared.
  if (!image || image->LoadFromFile(path) <= 0) return 0;
  return LoadFromImgX(image);
}

int SSkinGif::LoadFromMemory(const void* data, size_t size) {
  SAutoRefPtr<IImgX> image = NewImgX();
  if (!image || image->LoadFromMemory(data, size) <= 0) return 0;
  return LoadFromImgX(image);
}

HRESULT SSkinGif::SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) {
  if (name.CompareNoCase(L"src") != 0) return ISkinObj::SetAttribute(name, value, loading);
  SApplication* app = SApplication::getSingletonPtr();
  // The first colon splits the value into the two arguments of GetRawBuffer: "a:b:c" gives "a" and
  // "b:c". A value without a colon is refused.
  const int colon = value.Find(L':');
  if (!app || colon < 0) return E_INVALIDARG;
  std::vector<BYTE> data;
  if (!app->GetRawBuffer(value.Left(colon).c_str(), value.Mid(colon + 1).c_str(), data) || data.empty()) return E_FAIL;
  return LoadFromMemory(data.data(), data.size()) > 0 ? S_OK : E_FAIL;
}

// Delays under 10 are raised to 10, so a frame stored with 0 does not fire the timer continuously.
// An index outside the frames gives 100.
int SSkinGif::GetFrameDelay(int index) const {
  if (index < 0 || index >= GetStates()) return 100;
  return std::max(10, m_frames[index].delay);
}

// The first frame sets the size for the whole animation; 50 pixels wide at scale 150 gives 75.
SIZE SSkinGif::GetSkinSize() const {
  if (m_frames.empty()) return SIZE{0, 0};
  CSize size = m_frames[0].bitmap->Size();
  return SIZE{size.cx * m_scale / 100, size.cy * m_scale / 100};
}

void SSkinGif::DrawByIndex(IRenderTarget* rt, LPCRECT rect, int index, BYTE alpha) {
  if (index < 0 || index >= GetStates()) return;
  IBitmap* bitmap = m_frames[index].bitmap;
  CRect src(CPoint(0, 0), bitmap->Size());
  rt->DrawBitmapEx(rect, bitmap, src, MAKELONG(EM_STRETCH, kHigh_FilterLevel), alpha);
}

ISkinObj* SSkinGif::Scale(int scale) {
  auto* copy = new SSkinGif;
  copy->m_frames = m_frames;  // the bitmaps are shared; drawing stretches them
  copy->m_name = m_name;
  copy->m_scale = scale;
  return copy;
}

BOOL SGifPlayer::SetGifSkin(SSkinGif* skin) {
  m_pGifSkin = skin;
  Restart();
  RequestRelayout();
  return TRUE;
}

BOOL SGifPlayer::PlayGifFile(const wchar_t* path) {
  SAutoRefPtr<SSkinGif> skin;
  skin.Attach(new SSkinGif);
  if (skin->LoadFromFile(path) <= 0) return FALSE;
  // With no name stored, OnScaleChanged leaves the skin loaded from the file in place.
  m_strSkin.Empty();
  return SetGifSkin(skin);
}

void SGifPlayer::Restart() {
  KillTimer(kFrameTimer);
  m_bPlaying = false;
  m_iCurFrame = 0;
  m_nRounds = 0;
  // A repeat count of 0 shows the first frame and never plays; a negative one plays without end,
  // since OnTimer counts rounds only for positive values.
  if (m_pGifSkin && m_pGifSkin->GetStates() > 1 && IsVisible(TRUE) && (m_bAutoStart || m_bStarted) && m_nRepeat != 0) {
    SetTimer(kFrameTimer, static_cast<UINT>(m_pGifSkin->GetFrameDelay(0)));
    m_bPlaying = true;
  }
  Invalidate();
}

void SGifPlayer::Start() {
  m_bStarted = true;
  Restart();
}

// The current frame stays on screen, but a later Start begins again at frame 0.
void SGifPlayer::Stop() {
  m_bStarted = false;
  KillTimer(kFrameTimer);
  m_bPlaying = false;
}

CSize SGifPlayer::GetDesiredSize(int parentWidth, int parentHeight) {
  CSize size = SWindow::GetDesiredSize(parentWidth, parentHeight);
  CSize skin = m_pGifSkin ? CSize(m_pGifSkin->GetSkinSize()) : CSize();
  if (m_width.isWrapContent()) size.cx = skin.cx;
  if (m_height.isWrapContent()) size.cy = skin.cy;
  return size;
}

void SGifPlayer::OnPaint(IRenderTarget* rt) {
  if (m_pGifSkin) m_pGifSkin->DrawByIndex(rt, GetClientRect(), m_iCurFrame);
}

void SGifPlayer::OnTimer(char id) {
  if (id != kFrameTimer || !m_pGifSkin || m_pGifSkin->GetStates() == 0) {
    SetMsgHandled(FALSE);
    return;
  }
  // The timer is stopped and set anew for each step because every frame can have a different
  // delay.
  KillTimer(kFrameTimer);
  if (!m_bPlaying) return;
  const int next = m_iCurFrame + 1;
  // Rounds are counted only when stepping past the last frame. With 3 frames and a repeat of 2,
  // the first pass makes m_nRounds 1 and wraps to frame 0; the second makes it 2 and stops on
  // frame 2.
  if (next >= m_pGifSkin->GetStates() && m_nRepeat > 0 && ++m_nRounds >= m_nRepeat) {
    m_bPlaying = false;  // the last round ends on its last frame
    return;
  }
  m_iCurFrame = next % m_pGifSkin->GetStates();
  SetTimer(kFrameTimer, static_cast<UINT>(m_pGifSkin->GetFrameDelay(m_iCurFrame)));
  Invalidate();
}

void SGifPlayer::OnShowWindow(BOOL show, UINT status) {
  SWindow::OnShowWindow(show, status);
  if (show) {
    Restart();
  } else {
    KillTimer(kFrameTimer);
    m_bPlaying = false;
  }
}

int SGifPlayer::OnCreate(LPVOID) {
  Restart();
  return 0;
}

void SGifPlayer::OnDestroy() {
  KillTimer(kFrameTimer);
  SWindow::OnDestroy();
}

void SGifPlayer::OnScaleChanged(int scale) {
  SWindow::OnScaleChanged(scale);
  if (m_strSkin.IsEmpty()) return;
  // Only the skin is exchanged; the frame index and the timer stay, so playback continues where it
  // was.
  m_pGifSkin = dynamic_cast<SSkinGif*>(GETSKIN(m_strSkin, scale));
}

HRESULT SGifPlayer::OnAttrSkin(const SStringW& value, BOOL) {
  auto* skin = dynamic_cast<SSkinGif*>(GETSKIN(value, GetScale()));
  if (!skin) return E_INVALIDARG;  // only a "gif" skin animates
  m_strSkin = value;
  SetGifSkin(skin);
  return S_OK;
}

}  // namespace SOUI
